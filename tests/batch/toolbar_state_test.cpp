// Which toolbar buttons are enabled in each state the window can be in.
#include "batch/toolbar_state.h"

#include <gtest/gtest.h>

namespace carvemontrix::test {
namespace {

// The phase outranks the rows. Two rows with one selected give add, delete and start before a run,
// stop alone during it, and nothing under the closing message. Stop stays enabled even when the
// list is emptied during a run, because there is still a run to end.
TEST(ToolbarState, EnabledButtonsForEachState) {
  const struct {
    const char* name;
    WindowState state;
    EnabledButtons enabled;
  } cases[] = {
      {"empty list", {}, {.add = true}},
      {"rows, none selected", {.rowCount = 2}, {.add = true, .start = true}},
      {"rows, one selected",
       {.rowCount = 2, .selectedCount = 1},
       {.add = true, .deleteSelected = true, .start = true}},
      {"running", {.rowCount = 2, .phase = RunPhase::Running}, {.stop = true}},
      {"running, a row selected",
       {.rowCount = 2, .selectedCount = 1, .phase = RunPhase::Running},
       {.stop = true}},
      {"running, every row deleted", {.phase = RunPhase::Running}, {.stop = true}},
      {"closing message up", {.rowCount = 2, .selectedCount = 1, .phase = RunPhase::Ending}, {}},
  };
  // Four separate comparisons let a failure name both the button and the state.
  for (const auto& c : cases) {
    const EnabledButtons enabled = EnabledButtonsFor(c.state);
    EXPECT_EQ(enabled.add, c.enabled.add) << c.name;
    EXPECT_EQ(enabled.deleteSelected, c.enabled.deleteSelected) << c.name;
    EXPECT_EQ(enabled.start, c.enabled.start) << c.name;
    EXPECT_EQ(enabled.stop, c.enabled.stop) << c.name;
  }
}

}  // namespace
}  // namespace carvemontrix::test
