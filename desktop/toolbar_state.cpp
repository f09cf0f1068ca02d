#include "desktop/toolbar_state.h"

namespace carvemontrix {

ToolbarState ToolbarAfter(ToolbarEvent event, const WindowState& window) {
  ToolbarState next = window.toolbar;
  ToolbarButtons& buttons = next.buttons;
  const bool idle = !window.runInProgress;
  switch (event) {
    case ToolbarEvent::RowChanged:
      buttons.deleteSelected = window.selectedCount > 0;
      break;
    case ToolbarEvent::DeletingSelection:
      // Only a deletion that empties the list moves them; an empty list counts.
      if (window.selectedCount != window.rowCount) break;
      buttons.deleteSelected = false;
      if (idle) buttons.start = buttons.stop = false;
      break;
    case ToolbarEvent::FilesAdded:
      if (window.rowCount == 0) buttons.deleteSelected = false;
      if (idle) {
        buttons.start = window.rowCount > 0;
        buttons.stop = false;
      }
      break;
    case ToolbarEvent::RunStarting:
      // The delete button starts off; from the first row change on it follows the selection.
      next.deleteAtRunStart = buttons.deleteSelected;
      buttons = {.stop = true};
      break;
    case ToolbarEvent::RunRowsDone:
      buttons.start = buttons.stop = false;
      break;
    case ToolbarEvent::RunEnded:
      // Start comes back even over a list the run found or left empty.
      buttons = {.add = true, .deleteSelected = next.deleteAtRunStart, .start = true};
      break;
  }
  return next;
}

}  // namespace carvemontrix
