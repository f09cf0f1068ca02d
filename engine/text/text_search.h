// Substring search over a block of bytes, ignoring the case of the letters A-Z, or exact.
//
// Every text the cleaners look for is ASCII, so folding A-Z is all the case-insensitivity they
// need; every other byte (Cyrillic letters in code page 1251 included) must match exactly.
#pragma once

#include <cstddef>
#include <span>
#include <string>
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
// A text this long is listed in parts side by side, on other processors too (on Linux): one
// processor reads memory at well under the rate the memory gives it, and the listing is a large
// part of the time a large page takes.
inline constexpr std::size_t kListedInPartsFrom = std::size_t{32} << 20;
// Lists every occurrence of each needle (none empty) in `haystack`, ignoring case, in one read
// of it: for a long text that is several searches for the price of about one. A haystack of
// `inPartsFrom` bytes or more is read in parts side by side.
void ListOccurrencesIgnoringCase(std::string_view haystack, std::span<NeedleOccurrences> needles,
                                 std::size_t limit, std::size_t inPartsFrom = kListedInPartsFrom);

// Exact searches through one text that share what each has read. A search that read far notes
// where its needle does not start; a later search for a needle that holds that one as a part does
// not read where the part is known not to start, since the whole cannot start there either. So two
// readers of one text, each with its own needles, read the stretch between them once.
class SharedExactSearch {
 public:
  // A stretch shorter than this is read again sooner than it is looked up.
  static constexpr std::size_t kLeastNotedBytes = 4096;

  // `leastNoted`: the fewest bytes of a stretch that a search notes its needle absent from.
  explicit SharedExactSearch(std::string_view text, std::size_t leastNoted = kLeastNotedBytes)
      : text_(text), leastNoted_(leastNoted) {}

  std::string_view text() const { return text_; }
  // The first occurrence of `needle` (not empty) at or after `from` that ends at or before
  // `to`, or npos: FindExactly(text().substr(from, to - from), needle) + from.
  std::size_t Find(std::string_view needle, std::size_t from, std::size_t to);

 private:
  // No occurrence of `needle` starts in [from, to).
  struct Absence {
    std::string needle;
    std::size_t from;
    std::size_t to;
    // Where `needle` first stands in the needle last searched for with its help, or npos.
    std::string holder;
    std::size_t offsetInHolder;
  };
  // Where `absence.needle` first stands in `needle`, or npos.
  static std::size_t OffsetIn(Absence& absence, std::string_view needle);
  void Note(std::string_view needle, std::size_t from, std::size_t to);
  // The first occurrence of `needle` starting in [first, end), read, or npos.
  std::size_t FindStartingIn(std::string_view needle, std::size_t first, std::size_t end) const;

  std::string_view text_;
  std::size_t leastNoted_;
  std::vector<Absence> absences_;  // the last one of each needle
};

// Whether the two texts of equal length are equal when A-Z are folded to a-z.
bool EqualIgnoringCase(const char* a, const char* b, std::size_t length);

}  // namespace carvemontrix
