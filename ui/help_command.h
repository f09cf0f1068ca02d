// HelpFile: the compiled help "carvemont.chm" beside the executable, opened by the shell's
// viewer for such files (menu item "Помощь").
#pragma once

#include <string>
#include <string_view>

#include "desktop/main_window_operations.h"
#include "desktop/shell.h"
#include "engine/fs/file_system.h"

namespace carvemontrix::ui {

inline constexpr std::string_view kHelpFileName = "carvemont.chm";
inline constexpr std::string_view kHelpFileMissing = "Файл \"carvemont.chm\" не найден!";

// Hands ProgramFolder + "carvemont.chm" to the shell when it is a file; otherwise (missing, or a
// folder of that name) the window's information box says it was not found.
void OpenHelpFile(const std::string& programFolder, FileSystem& files, Shell& shell,
                  MainWindowOperations& window);

}  // namespace carvemontrix::ui
