// ProgramFolder from the executable's path.
#include "ui/program_folder.h"

namespace carvemontrix::ui {

// Cuts after the last backslash and keeps it; an empty path or one without a backslash gives just
// "\".
std::string ProgramFolderOf(const std::string& modulePath) {
  std::string::size_type slash = modulePath.rfind('\\');
  std::string folder = slash == std::string::npos ? std::string() : modulePath.substr(0, slash + 1);
  if (folder.empty() || folder.back() != '\\') folder.push_back('\\');
  return folder;
}

}  // namespace carvemontrix::ui
