// The program's name and version as the user sees it: the main window's caption, the title of
// its message boxes and the About window's title.
#pragma once

#include <string_view>

namespace carvemontrix::ui {

inline constexpr std::string_view kProgramTitle = "Carvemontrix v2.2";

}  // namespace carvemontrix::ui
