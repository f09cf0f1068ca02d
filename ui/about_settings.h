// The About window's settings: where the maker's other programs are, how to write to the maker,
// and what the program is built with. One place to change them.
#pragma once

#include <string_view>

namespace carvemontrix::ui::about {

inline constexpr std::string_view kYears = "2003-2005 г.";
inline constexpr std::string_view kSitesCaption = "Другие программы ищите на сайтах:";
inline constexpr std::string_view kEmailCaption = "E-mail:";
inline constexpr std::string_view kFreeware = "freeware";

// Each link shows exactly the target it hands the shell.
inline constexpr std::string_view kMakerPage = "http://example.com";
inline constexpr std::string_view kMakerEmail = "carvemontrix@example.com";
inline constexpr std::string_view kMakerSecondPage = "http://example.org";

// The credit and the page it introduces: the program is written in C++ directly on the Win32 API.
inline constexpr std::string_view kCredit =
    "Программа написана на языке C++ прямо на Win32 API корпорации Microsoft:";
inline constexpr std::string_view kToolkitPage = "http://msdn.com";

}  // namespace carvemontrix::ui::about
