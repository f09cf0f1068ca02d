/*
 * Translates between single menu items or toolbar slots and the plain structs that the run and
 * ToolbarAfter work with. Nothing is cached here: each call asks the window again, so an option
 * ticked while a run handles messages counts from the next file on.
 */
#include "desktop/main_window_operations.h"

namespace carvemontrix {

CleaningOptions ReadCleaningOptions(MainWindowOperations& window) {
  CleaningOptions options;
  options.removeIframes = window.IsMenuItemChecked(MenuItem::RemoveIframes);
  options.removeHttp = window.IsMenuItemChecked(MenuItem::RemoveHttp);
  options.removeScripts = window.IsMenuItemChecked(MenuItem::RemoveScripts);
  options.keepOldFile = window.IsMenuItemChecked(MenuItem::KeepOldFile);
  options.allowRepeatedProcessing = window.IsMenuItemChecked(MenuItem::AllowRepeatedProcessing);
  return options;
}

ToolbarButtons ShownButtons(MainWindowOperations& window) {
  // One slot stands for all three adding buttons, which holds as long as they are switched
  // together, as ShowButtons does.
  return {.add = window.IsToolbarSlotEnabled(ToolbarSlot::AddFiles),
          .deleteSelected = window.IsToolbarSlotEnabled(ToolbarSlot::Delete),
          .start = window.IsToolbarSlotEnabled(ToolbarSlot::Start),
          .stop = window.IsToolbarSlotEnabled(ToolbarSlot::Stop)};
}

void ShowButtons(MainWindowOperations& window, const ToolbarButtons& buttons) {
  window.EnableToolbarSlot(ToolbarSlot::Start, buttons.start);
  window.EnableToolbarSlot(ToolbarSlot::Stop, buttons.stop);
  for (ToolbarSlot slot :
       {ToolbarSlot::AddFiles, ToolbarSlot::AddFolder, ToolbarSlot::AddFolderWithSubfolders}) {
    window.EnableToolbarSlot(slot, buttons.add);
  }
  window.EnableToolbarSlot(ToolbarSlot::Delete, buttons.deleteSelected);
}

}  // namespace carvemontrix
