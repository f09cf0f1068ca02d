// What the fuzz targets share: the check that stops a run when a property breaks, the cleaning
// options drawn from an input's first byte, a cleaning run over MemoryEditBuffer with the model
// buffer beside it, and the small text measures the properties are stated in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cleaning.h"

namespace carvemontrix::fuzzing {

// Prints the broken property and where it is stated, then traps, so libFuzzer keeps the input.
[[noreturn]] void PropertyBroken(const char* property, const char* file, int line);

#define FUZZ_CHECK(condition)                                                                  \
  do {                                                                                         \
    if (!(condition)) ::carvemontrix::fuzzing::PropertyBroken(#condition, __FILE__, __LINE__); \
  } while (false)

// Bit 0 remove iframes, bit 1 remove "http://", bit 2 remove scripts, bit 3 allow repeated
// processing; the other bits are free for the input.
CleaningOptions OptionsFromByte(unsigned char byte);

// One text a cleaner removed fragments from, as the fragment observer was told of it.
struct ObservedText {
  CleanedText kind;
  std::string before;  // the buffer's text when the cleaner said it began
  std::string after;   // that text with every reported fragment deleted
};

struct CleaningRun {
  std::string text;  // the buffer's text afterwards
  FileOutcome outcome;
  std::vector<int> progress;      // every value the cleaner set, in order
  std::vector<std::string> sets;  // every text the cleaner put into the buffer with SetText
  std::vector<ObservedText> observed;
};

using Cleaner = void (*)(const CleaningContext&);

// Runs `cleaner` over `input` in a MemoryEditBuffer and in the model buffer and checks that the
// two agree on the text, the outcome and the progress. A difference is a fault of the piece list.
// The run over MemoryEditBuffer has a fragment observer, which checks every fragment it is told
// of: it lies inside the text, and it is a fragment of its kind (it begins with a start tag of
// that kind; "http://" is exactly that); the numbers of fragments told agree with the outcome's
// counts.
CleaningRun RunCleaner(Cleaner cleaner, std::string_view input, const CleaningOptions& options);

// The cleaner over what a first run gave, without repeated processing: what a later run of the
// program meets.
CleaningRun RunAgain(Cleaner cleaner, std::string_view cleaned, const CleaningOptions& options);

// A fuzz input as the cleaning targets read it: its first byte gives the options
// (OptionsFromByte), the rest is the text `check` is run over. An empty input says nothing.
using TextCheck = void (*)(std::string_view text, const CleaningOptions& options);
void CheckInput(const std::uint8_t* data, std::size_t size, TextCheck check);

// Whether the bytes of `part` occur in `whole` in the same order (not necessarily together).
bool IsSubsequence(std::string_view part, std::string_view whole);
// Occurrences of `part` in `text`, exact case, overlapping ones counted.
std::size_t Occurrences(std::string_view text, std::string_view part);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);
// Whether `text` begins with a start tag named `name` (in lower case; the text's letters in any
// case): an element that its removal pass run over `text` must find.
bool BeginsWithStartTag(std::string_view text, std::string_view name);
bool EndsWith(std::string_view text, std::string_view suffix);
// The text with every empty line deleted: each CR LF that another CR LF follows goes.
std::string WithoutEmptyLines(std::string_view text);
// How often each byte value occurs.
std::vector<std::size_t> ByteCounts(std::string_view text);

}  // namespace carvemontrix::fuzzing
