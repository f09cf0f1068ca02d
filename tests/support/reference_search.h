// The plain search that the block searches and the buffers must agree with: letters A-Z match
// in either case, every other byte only itself.
#pragma once

#include <cstddef>
#include <string_view>

namespace carvemontrix::test {

// Offset of the first (with `last`, the last) occurrence of `needle` lying wholly inside
// `text`, or npos.
inline std::size_t ReferenceFind(std::string_view text, std::string_view needle, bool last) {
  const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  std::size_t found = std::string_view::npos;
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
    bool equal = true;
    for (std::size_t j = 0; j < needle.size() && equal; ++j)
      equal = fold(text[i + j]) == fold(needle[j]);
    if (equal) {
      found = i;
      if (!last) break;
    }
  }
  return found;
}

}  // namespace carvemontrix::test
