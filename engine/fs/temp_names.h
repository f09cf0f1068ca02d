// The names of the temporary files the file systems make beside the files they replace: with an
// extension no page has, so that no scan takes one for a page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace carvemontrix {

inline constexpr std::string_view kTempMark = ".carvemontrix-";
#ifdef _WIN32
// NAME.carvemontrix- and eight hexadecimal digits, beside NAME.
inline constexpr bool kTempNameHoldsThePage = true;
inline constexpr std::size_t kTempSuffixLength = 8;
#else
// .carvemontrix- and six letters or digits: hidden, and of one length whatever the page's
// name, so that a page with the longest name a folder takes can be replaced too.
inline constexpr bool kTempNameHoldsThePage = false;
inline constexpr std::size_t kTempSuffixLength = 6;
#endif

// The name as the documents show it: ".carvemontrix-XXXXXX", or "NAME.carvemontrix-XXXXXXXX".
inline std::string TempNamePattern() {
  return std::string(kTempNameHoldsThePage ? "NAME" : "") + std::string(kTempMark) +
         std::string(kTempSuffixLength, 'X');
}

}  // namespace carvemontrix
