// ProgramFolder: the folder of the executable, always ending in "\".
#pragma once

#include <string>

namespace carvemontrix::ui {

// The module path cut after its last "\", with a "\" appended when it does not end in one:
// "C:\Tools\carvemontrix.exe" gives "C:\Tools\", "C:\carvemontrix.exe" gives "C:\".
std::string ProgramFolderOf(const std::string& modulePath);

}  // namespace carvemontrix::ui
