// Fragment removal: the two passes that strip injected code from the text in an EditBuffer.
//
// RemoveRanges deletes every range from an opening text to the first closing text after it (or
// every occurrence of the opening alone when there is no closing); RemoveScriptBlocks deletes
// every "<script" block up to the "</script>" that balances the openings nested inside it. Both
// find fragments by case-insensitive search and know nothing else of HTML.
#pragma once

#include <cstddef>
#include <string_view>

namespace carvemontrix {

class EditBuffer;

inline constexpr std::string_view kIframeOpening = "<iframe";
inline constexpr std::string_view kIframeClosing = "</iframe>";
inline constexpr std::string_view kNoscriptOpening = "<noscript";
inline constexpr std::string_view kNoscriptClosing = "</noscript>";
inline constexpr std::string_view kHttp = "http://";
inline constexpr std::string_view kScriptOpening = "<script";
inline constexpr std::string_view kScriptClosing = "</script>";

// Returns the number of fragments removed.
std::size_t RemoveRanges(EditBuffer& buffer, std::string_view opening, std::string_view closing);
std::size_t RemoveScriptBlocks(EditBuffer& buffer);

}  // namespace carvemontrix
