// ModalDialogs: the open-files dialog and the folder dialog, behind one seam so that tests can
// answer them from a script.
#pragma once

#include <optional>
#include <string>

namespace carvemontrix {

class ModalDialogs {
 public:
  virtual ~ModalDialogs() = default;

  // OpenFilesDialog in open mode, several files at once, opening in `initialFolder` with the
  // one `filter` entry ("description|patterns"). Nothing when the user cancels; otherwise one
  // full path, or the folder followed by the picked names, each piece separated from the next
  // by a CR.
  virtual std::optional<std::string> AskForFiles(const std::string& initialFolder,
                                                 const std::string& filter) = 0;
  // FolderDialog (file-system folders only): the chosen folder's path, empty when cancelled.
  virtual std::string AskForFolder() = 0;
};

}  // namespace carvemontrix
