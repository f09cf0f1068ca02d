// The loops of the text search, one set for each vector width this build has: one byte at a
// time everywhere, sixteen positions a compare with SSE2 and sixty-four with AVX2 on x86-64.
// The search runs the widest the processor has, chosen once at its first call; each set gives
// the same results, so a test runs every one the processor can.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "engine/text/text_search.h"

namespace carvemontrix {

// One width's loops, as the search functions of text_search.h call them.
struct TextSearchKernels {
  std::string_view width;  // "bytes", "SSE2", "AVX2"
  std::size_t (*findIgnoringCase)(std::string_view haystack, std::string_view needle);
  std::size_t (*findExactly)(std::string_view haystack, std::string_view needle);
  std::size_t (*findLastIgnoringCase)(std::string_view haystack, std::string_view needle);
  void (*listOccurrencesIgnoringCase)(std::string_view haystack,
                                      std::span<NeedleOccurrences> needles, std::size_t limit);
};

// Every width this build has, narrowest first.
std::span<const TextSearchKernels> TextSearchWidths();
// Whether this processor can run `kernels`.
bool ProcessorRuns(const TextSearchKernels& kernels);

}  // namespace carvemontrix
