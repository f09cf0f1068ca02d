// Which toolbar buttons may be pressed after each thing that moves them: the row changes, the
// deletions and additions, idle and during a run, and the run's own steps.
#include "desktop/toolbar_state.h"

#include <gtest/gtest.h>

#include <ostream>

namespace carvemontrix {

// Failures name the buttons that are on.
void PrintTo(const ToolbarButtons& buttons, std::ostream* out) {
  *out << "{" << (buttons.add ? " add" : "") << (buttons.deleteSelected ? " delete" : "")
       << (buttons.start ? " start" : "") << (buttons.stop ? " stop" : "") << " }";
}

// GoogleTest finds this overload by argument-dependent lookup, so it has to stand in the namespace
// of the type it prints, outside the anonymous one below. A state with only stop on and the
// remembered flag set prints as "{ stop } delete at run start".
void PrintTo(const ToolbarState& state, std::ostream* out) {
  // The buttons go through the overload above, so both types print them alike. The flag follows
  // outside the braces because it is a remembered value and not a button that is on.
  PrintTo(state.buttons, out);
  *out << (state.deleteAtRunStart ? " delete at run start" : "");
}

namespace test {
namespace {

// Expected when idle with no rows left to run: after deleting every row, or after an addition that
// leaves the list empty. Members not named in these constants keep their defaults, which the table
// reads as off.
constexpr ToolbarButtons kAddOnly{.add = true};
constexpr ToolbarButtons kReady{.add = true, .start = true};
// Delete is on here independently of the selection: the run's end restores this set from the
// remembered flag even with selectedCount 0.
constexpr ToolbarButtons kReadySelected{.add = true, .deleteSelected = true, .start = true};
// Add and start are both off while a run goes on, and delete can still join stop when a row is
// selected.
constexpr ToolbarButtons kRunning{.stop = true};
constexpr ToolbarButtons kRunningSelected{.deleteSelected = true, .stop = true};
// The stretch between the last row and the run's end, when nothing was selected: stop is already
// off and start is not back yet.
constexpr ToolbarButtons kNone{};

// Each row stands alone: its full starting state is given, so no row relies on the one before it
// and rows can be added or moved freely. The counts are taken at different moments. For
// DeletingSelection they are those before the rows go, so 2 selected of 2 means the list will be
// empty, and 0 of 0 counts as deleting everything too. For FilesAdded, rowCount is the count after
// the addition, so 0 means that nothing was left in the list.
TEST(ToolbarAfter, Table) {
  const struct {
    // Shown when the row fails, so it should tell the rule apart from its neighbours, as several
    // rows share an event and differ only in counts or flags.
    const char* what;
    ToolbarEvent event;
    // A row that leaves out runInProgress is an idle one. RunStarting rows set it already, while
    // RunEnded rows leave it out: the run counts as in progress before its first event is handled
    // and as over before its last.
    WindowState before;
    // The whole state is compared, so deleteAtRunStart must be written out wherever it should
    // still be true. RunEnded reads the flag without clearing it, and RunStarting overwrites it: a
    // flag left true with delete off comes out false.
    ToolbarState after;
  } cases[] = {
      {.what = "a selected row turns delete on",
       .event = ToolbarEvent::RowChanged,
       .before = {.toolbar = {.buttons = kReady}, .rowCount = 2, .selectedCount = 1},
       .after = {.buttons = kReadySelected}},
      {.what = "no selected row turns delete off",
       .event = ToolbarEvent::RowChanged,
       .before = {.toolbar = {.buttons = kReadySelected}, .rowCount = 2, .selectedCount = 0},
       .after = {.buttons = kReady}},
      {.what = "during a run delete follows the selection",
       .event = ToolbarEvent::RowChanged,
       .before = {.toolbar = {.buttons = kRunning},
                  .runInProgress = true,
                  .rowCount = 2,
                  .selectedCount = 1},
       .after = {.buttons = kRunningSelected}},
      {.what = "during a run delete goes off with the selection, what the run keeps stays",
       .event = ToolbarEvent::RowChanged,
       .before = {.toolbar = {.buttons = kRunningSelected, .deleteAtRunStart = true},
                  .runInProgress = true,
                  .rowCount = 2,
                  .selectedCount = 0},
       .after = {.buttons = kRunning, .deleteAtRunStart = true}},

      {.what = "deleting every row turns delete, start and stop off",
       .event = ToolbarEvent::DeletingSelection,
       .before = {.toolbar = {.buttons = kReadySelected}, .rowCount = 2, .selectedCount = 2},
       .after = {.buttons = kAddOnly}},
      {.what = "the Delete key over an empty list turns start off",
       .event = ToolbarEvent::DeletingSelection,
       .before = {.toolbar = {.buttons = kReady}, .rowCount = 0, .selectedCount = 0},
       .after = {.buttons = kAddOnly}},
      {.what = "deleting some rows leaves the buttons",
       .event = ToolbarEvent::DeletingSelection,
       .before = {.toolbar = {.buttons = kReadySelected}, .rowCount = 3, .selectedCount = 1},
       .after = {.buttons = kReadySelected}},
      {.what = "deleting with nothing selected leaves the buttons",
       .event = ToolbarEvent::DeletingSelection,
       .before = {.toolbar = {.buttons = kReady}, .rowCount = 3, .selectedCount = 0},
       .after = {.buttons = kReady}},
      {.what = "deleting every row during a run leaves start and stop to the run",
       .event = ToolbarEvent::DeletingSelection,
       .before = {.toolbar = {.buttons = kRunningSelected, .deleteAtRunStart = true},
                  .runInProgress = true,
                  .rowCount = 1,
                  .selectedCount = 1},
       .after = {.buttons = kRunning, .deleteAtRunStart = true}},

      {.what = "an addition turns start on and stop off",
       .event = ToolbarEvent::FilesAdded,
       .before = {.toolbar = {.buttons = kAddOnly}, .rowCount = 2},
       .after = {.buttons = kReady}},
      {.what = "an addition leaves delete as it was",
       .event = ToolbarEvent::FilesAdded,
       .before = {.toolbar = {.buttons = kReadySelected}, .rowCount = 3, .selectedCount = 1},
       .after = {.buttons = kReadySelected}},
      {.what = "an addition that leaves the list empty turns delete and start off",
       .event = ToolbarEvent::FilesAdded,
       .before = {.toolbar = {.buttons = kReadySelected}, .rowCount = 0},
       .after = {.buttons = kAddOnly}},
      {.what = "an addition during a run leaves start and stop to the run",
       .event = ToolbarEvent::FilesAdded,
       .before = {.toolbar = {.buttons = kRunning}, .runInProgress = true, .rowCount = 3},
       .after = {.buttons = kRunning}},
      {.what = "an addition during a run that leaves the list empty turns delete off",
       .event = ToolbarEvent::FilesAdded,
       .before = {.toolbar = {.buttons = kRunningSelected}, .runInProgress = true, .rowCount = 0},
       .after = {.buttons = kRunning}},

      {.what = "a run starts with stop alone and remembers delete on",
       .event = ToolbarEvent::RunStarting,
       .before = {.toolbar = {.buttons = kReadySelected},
                  .runInProgress = true,
                  .rowCount = 2,
                  .selectedCount = 1},
       .after = {.buttons = kRunning, .deleteAtRunStart = true}},
      {.what = "a run remembers delete as it stood, not the selection",
       .event = ToolbarEvent::RunStarting,
       .before = {.toolbar = {.buttons = kReady, .deleteAtRunStart = true},
                  .runInProgress = true,
                  .rowCount = 2,
                  .selectedCount = 1},
       .after = {.buttons = kRunning}},
      {.what = "past the last row start and stop go off, delete still follows",
       .event = ToolbarEvent::RunRowsDone,
       .before = {.toolbar = {.buttons = kRunningSelected},
                  .runInProgress = true,
                  .rowCount = 2,
                  .selectedCount = 1},
       .after = {.buttons = {.deleteSelected = true}}},
      {.what = "the run's end gives delete back on though nothing is selected now",
       .event = ToolbarEvent::RunEnded,
       .before = {.toolbar = {.buttons = kNone, .deleteAtRunStart = true},
                  .rowCount = 2,
                  .selectedCount = 0},
       .after = {.buttons = kReadySelected, .deleteAtRunStart = true}},
      {.what = "the run's end gives delete back off though a row is selected now",
       .event = ToolbarEvent::RunEnded,
       .before = {.toolbar = {.buttons = {.deleteSelected = true}},
                  .rowCount = 2,
                  .selectedCount = 1},
       .after = {.buttons = kReady}},
      {.what = "the run's end turns start on over an empty list too",
       .event = ToolbarEvent::RunEnded,
       .before = {.toolbar = {.buttons = kNone}, .rowCount = 0},
       .after = {.buttons = kReady}},
  };
  // EXPECT_EQ lets the remaining rows run after a failure, so one run shows every rule that broke.
  // For example, RunEnded with no button on and the flag set must give add, delete and start,
  // although selectedCount is 0.
  for (const auto& c : cases) EXPECT_EQ(ToolbarAfter(c.event, c.before), c.after) << c.what;
}

}  // namespace
}  // namespace test
}  // namespace carvemontrix
