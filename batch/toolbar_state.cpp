/*
 * Looks at the phase first and at the counts only when idle; while ending, every button is off.
 */
#include "batch/toolbar_state.h"

namespace carvemontrix {

EnabledButtons EnabledButtonsFor(const WindowState& state) {
  if (state.phase != RunPhase::Idle) return {.stop = state.phase == RunPhase::Running};
  return {.add = true, .deleteSelected = state.selectedCount > 0, .start = state.rowCount > 0};
}

}  // namespace carvemontrix
