// HelpFile: existence test, then the shell or the not-found message.
#include "ui/help_command.h"

namespace carvemontrix::ui {

void OpenHelpFile(const std::string& programFolder, FileSystem& files, Shell& shell,
                  MainWindowOperations& window) {
  std::string path = programFolder + std::string(kHelpFileName);
  if (files.Status(path).isFile) {
    shell.Open(path);
    return;
  }
  window.ShowInformation(std::string(kHelpFileMissing));
}

}  // namespace carvemontrix::ui
