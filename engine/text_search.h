// Substring search over a block of bytes, ignoring the case of the letters A-Z, or exact.
//
// Every text the cleaners look for is ASCII, so folding A-Z is all the case-insensitivity they
// need; every other byte (Cyrillic letters in code page 1251 included) must match exactly.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace carvemontrix {

// Offset of the first occurrence of `needle` lying wholly inside `haystack`, or npos.
std::size_t FindIgnoringCase(std::string_view haystack, std::string_view needle);
// The same, matching every byte exactly: for the case-sensitive searches inside strings.
std::size_t FindExactly(std::string_view haystack, std::string_view needle);
// Offset of the last occurrence of `needle` lying wholly inside `haystack`, or npos.
std::size_t FindLastIgnoringCase(std::string_view haystack, std::string_view needle);

// Where one needle occurs in a text, in rising order. A needle found more than the limit times
// is given up: its list is emptied and `complete` is false.
struct NeedleOccurrences {
  std::string_view needle;
  std::vector<std::size_t> offsets;
  bool complete = true;
};
// Lists every occurrence of each needle (none empty) in `haystack`, ignoring case, in one read
// of it: for a long text that is several searches for the price of about one.
void ListOccurrencesIgnoringCase(std::string_view haystack, std::span<NeedleOccurrences> needles,
                                 std::size_t limit);

// Whether the two texts of equal length are equal when A-Z are folded to a-z.
bool EqualIgnoringCase(const char* a, const char* b, std::size_t length);

}  // namespace carvemontrix
