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

}  // namespace carvemontrix
