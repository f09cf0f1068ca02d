// Search with a two-byte filter: a block of 16 positions (64 with AVX2) is tested at once for the
// needle's first and last byte (each compared case-folded when it is a letter), and only the rare
// positions where both match are compared in full. This keeps a search near memory speed even in
// texts full of "<", where a search keyed on the first byte alone would stop at every tag.
#include "engine/text/text_search.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "engine/text/internal/text_search_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The parts of a listing are read side by side on Linux. On Windows they are read one after the
// other: the desktop program starts no thread, and the thread library linked in for one slowed
// its rich edit control by a fifth (1 MB with a link every 100 bytes: 0.93 s, 1.13 s with it).
#if defined(__linux__)
#define CARVEMONTRIX_LISTING_THREADS 1
#include <system_error>
#include <thread>
#endif
// 32 positions a compare where the processor has AVX2, asked at run time.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CARVEMONTRIX_AVX2_BLOCKS 1
#include <immintrin.h>
#endif

namespace carvemontrix {
namespace {

constexpr std::size_t npos = std::string_view::npos;

inline unsigned char FoldByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c | 0x20) : c;
}

inline bool IsLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

enum class Letters { IgnoreCase, Exact };

// How one needle byte is compared: (byte | orMask) == value.
struct BytePattern {
  unsigned char orMask;
  unsigned char value;

  BytePattern(char needleByte, Letters letters) {
    const auto c = static_cast<unsigned char>(needleByte);
    orMask = letters == Letters::IgnoreCase && IsLetter(c) ? 0x20 : 0x00;
    value = static_cast<unsigned char>(c | orMask);
  }
  bool Matches(char c) const {
    return static_cast<unsigned char>(static_cast<unsigned char>(c) | orMask) == value;
  }
};

#if defined(__SSE2__)
// How far ahead of the search its bytes are asked for. The processor fetches ahead by itself only
// within a page, and a mapped file comes in pages of 4 KiB: asked a page ahead, the next page is
// on its way when the search gets there (a fifth less time through a mapped page).
constexpr std::size_t kPrefetchDistance = 4096;

// Asks for the bytes `offset` from `at` (wrapping, so that a negative offset is one far back).
// Counted in an integer, since the place may lie outside the text; a prefetch never faults.
inline void Prefetch(const char* at, std::size_t offset) {
  __builtin_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(at) + offset));
}

struct BlockPattern {
  __m128i orMask;
  __m128i value;
  explicit BlockPattern(const BytePattern& p)
      : orMask(_mm_set1_epi8(static_cast<char>(p.orMask))),
        value(_mm_set1_epi8(static_cast<char>(p.value))) {}
  __m128i Matches(const char* at) const {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return _mm_cmpeq_epi8(_mm_or_si128(bytes, orMask), value);
  }
};

// Bit i of the result is set when an occurrence may start at at + i.
inline unsigned CandidateMask(const BlockPattern& first, const BlockPattern& last, const char* at,
                              std::size_t lastOffset) {
  const __m128i both = _mm_and_si128(first.Matches(at), last.Matches(at + lastOffset));
  return static_cast<unsigned>(_mm_movemask_epi8(both));
}
#endif

#if defined(CARVEMONTRIX_AVX2_BLOCKS)
// Positions tested by one wide block: two compares of 32, joined before the one branch that
// most blocks take, which in a text with few candidates is most of the loop's cost.
constexpr std::size_t kWideBlock = 64;

// BlockPattern's test for 32 bytes at a time.
struct WideBytePattern {
  __m256i orMask;
  __m256i value;
  __attribute__((target("avx2"))) explicit WideBytePattern(const BytePattern& p)
      : orMask(_mm256_set1_epi8(static_cast<char>(p.orMask))),
        value(_mm256_set1_epi8(static_cast<char>(p.value))) {}
  __attribute__((target("avx2"))) __m256i Matches(const char* at) const {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    return _mm256_cmpeq_epi8(_mm256_or_si256(bytes, orMask), value);
  }
};

// Bit i of the result is set when an occurrence may start at at + i, for 32 starts.
__attribute__((target("avx2"))) inline unsigned HalfBlockCandidates(const WideBytePattern& first,
                                                                    const WideBytePattern& last,
                                                                    const char* at,
                                                                    std::size_t lastOffset) {
  return static_cast<unsigned>(
      _mm256_movemask_epi8(_mm256_and_si256(first.Matches(at), last.Matches(at + lastOffset))));
}

// The same for the kWideBlock starts from `at`.
__attribute__((target("avx2"))) inline std::uint64_t WideCandidateMask(const WideBytePattern& first,
                                                                       const WideBytePattern& last,
                                                                       const char* at,
                                                                       std::size_t lastOffset) {
  const unsigned low = HalfBlockCandidates(first, last, at, lastOffset);
  const unsigned high = HalfBlockCandidates(first, last, at + 32, lastOffset);
  return low | std::uint64_t{high} << 32;
}

// The forward block loop kWideBlock positions at a time, from `i` while a whole block of starts
// fits below `starts`: the first verified occurrence, or npos with `i` where the blocks ended.
template <typename Verify>
__attribute__((target("avx2"))) std::size_t FirstInWideBlocks(const char* text, std::size_t starts,
                                                              std::size_t lastOffset,
                                                              const BytePattern& first,
                                                              const BytePattern& last,
                                                              std::size_t& i, Verify verify) {
  const WideBytePattern firstWide(first);
  const WideBytePattern lastWide(last);
  for (; i + kWideBlock <= starts; i += kWideBlock) {
    Prefetch(text + i, kPrefetchDistance);
    for (std::uint64_t mask = WideCandidateMask(firstWide, lastWide, text + i, lastOffset);
         mask != 0; mask &= mask - 1) {
      const std::size_t at = i + static_cast<unsigned>(__builtin_ctzll(mask));
      if (verify(at)) return at;
    }
  }
  return npos;
}

// The same backward: candidate starts below `end`, the highest first.
template <typename Verify>
__attribute__((target("avx2"))) std::size_t LastInWideBlocks(const char* text,
                                                             std::size_t lastOffset,
                                                             const BytePattern& first,
                                                             const BytePattern& last,
                                                             std::size_t& end, Verify verify) {
  const WideBytePattern firstWide(first);
  const WideBytePattern lastWide(last);
  for (; end >= kWideBlock; end -= kWideBlock) {
    const std::size_t base = end - kWideBlock;
    Prefetch(text + base, 0 - kPrefetchDistance);
    for (std::uint64_t mask = WideCandidateMask(firstWide, lastWide, text + base, lastOffset);
         mask != 0;) {
      const unsigned bit = 63u - static_cast<unsigned>(__builtin_clzll(mask));
      if (verify(base + bit)) return base + bit;
      mask &= ~(std::uint64_t{1} << bit);
    }
  }
  return npos;
}
#endif

}  // namespace

bool EqualIgnoringCase(const char* a, const char* b, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (FoldByte(static_cast<unsigned char>(a[i])) != FoldByte(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

namespace {

// The loops a width runs: its own blocks, then the narrower ones over what is left.
enum class Width { Bytes, Sse2, Avx2 };

template <Width W>
std::size_t FindFirst(std::string_view haystack, std::string_view needle, Letters letters) {
  const std::size_t m = needle.size();
  if (m == 0 || m > haystack.size()) return m == 0 ? 0 : npos;
  const char* text = haystack.data();
  const std::size_t lastStart = haystack.size() - m;  // last offset where an occurrence fits
  const BytePattern first(needle.front(), letters);
  const BytePattern last(needle.back(), letters);
  auto verify = [&](std::size_t i) {
    return letters == Letters::Exact ? std::memcmp(text + i, needle.data(), m) == 0
                                     : EqualIgnoringCase(text + i, needle.data(), m);
  };

  std::size_t i = 0;
#if defined(CARVEMONTRIX_AVX2_BLOCKS)
  if constexpr (W == Width::Avx2) {
    const std::size_t found = FirstInWideBlocks(text, lastStart + 1, m - 1, first, last, i, verify);
    if (found != npos) return found;
  }
#endif
#if defined(__SSE2__)
  if constexpr (W != Width::Bytes) {
    const BlockPattern firstBlock(first);
    const BlockPattern lastBlock(last);
    for (; i + 16 <= lastStart + 1; i += 16) {
      Prefetch(text + i, kPrefetchDistance);
      unsigned mask = CandidateMask(firstBlock, lastBlock, text + i, m - 1);
      while (mask != 0) {
        const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
        if (verify(i + bit)) return i + bit;
        mask &= mask - 1;
      }
    }
  }
#endif
  for (; i <= lastStart; ++i) {
    if (first.Matches(text[i]) && last.Matches(text[i + m - 1]) && verify(i)) return i;
  }
  return npos;
}

template <Width W>
std::size_t FindLast(std::string_view haystack, std::string_view needle) {
  const std::size_t m = needle.size();
  if (m == 0 || m > haystack.size()) return m == 0 ? haystack.size() : npos;
  const char* text = haystack.data();
  const BytePattern first(needle.front(), Letters::IgnoreCase);
  const BytePattern last(needle.back(), Letters::IgnoreCase);
  auto verify = [&](std::size_t i) { return EqualIgnoringCase(text + i, needle.data(), m); };

  // Candidate starts are 0 .. end - 1, tried from the top down.
  std::size_t end = haystack.size() - m + 1;
#if defined(CARVEMONTRIX_AVX2_BLOCKS)
  if constexpr (W == Width::Avx2) {
    const std::size_t found = LastInWideBlocks(text, m - 1, first, last, end, verify);
    if (found != npos) return found;
  }
#endif
#if defined(__SSE2__)
  if constexpr (W != Width::Bytes) {
    const BlockPattern firstBlock(first);
    const BlockPattern lastBlock(last);
    for (; end >= 16; end -= 16) {
      const std::size_t base = end - 16;
      Prefetch(text + base, 0 - kPrefetchDistance);
      unsigned mask = CandidateMask(firstBlock, lastBlock, text + base, m - 1);
      while (mask != 0) {
        const unsigned bit = 31u - static_cast<unsigned>(__builtin_clz(mask));
        if (verify(base + bit)) return base + bit;
        mask &= ~(1u << bit);
      }
    }
  }
#endif
  while (end > 0) {
    const std::size_t i = --end;
    if (first.Matches(text[i]) && last.Matches(text[i + m - 1]) && verify(i)) return i;
  }
  return npos;
}

}  // namespace

std::size_t SharedExactSearch::OffsetIn(Absence& absence, std::string_view needle) {
  if (absence.holder != needle) {
    absence.holder = needle;
    absence.offsetInHolder = FindExactly(needle, absence.needle);
  }
  return absence.offsetInHolder;
}

void SharedExactSearch::Note(std::string_view needle, std::size_t from, std::size_t to) {
  for (Absence& absence : absences_) {
    if (absence.needle == needle) {
      absence.from = from;
      absence.to = to;
      return;
    }
  }
  absences_.push_back({std::string(needle), from, to, {}, npos});
}

std::size_t SharedExactSearch::FindStartingIn(std::string_view needle, std::size_t first,
                                              std::size_t end) const {
  if (end <= first) return npos;
  const std::size_t found =
      FindExactly(text_.substr(first, end + needle.size() - 1 - first), needle);
  return found == npos ? npos : first + found;
}

// A needle that holds an absent one at k cannot start in [from - k, to - k). The starts between
// such stretches are read, each run with the needle's length less one behind its last start.
std::size_t SharedExactSearch::Find(std::string_view needle, std::size_t from, std::size_t to) {
  const std::size_t m = needle.size();
  to = std::min(to, text_.size());
  if (from > to || to - from < m) return npos;
  const std::size_t startsEnd = to - m + 1;
  // The starts near `from` are read first, so that a needle found there costs no more than a
  // search apart.
  std::size_t at = std::min(from + leastNoted_, startsEnd);
  std::size_t found = FindStartingIn(needle, from, at);
  while (found == npos && at < startsEnd) {
    // The nearest stretch of starts let go that reaches past `at`.
    std::size_t skipFrom = startsEnd;
    std::size_t skipTo = startsEnd;
    for (Absence& absence : absences_) {
      if (absence.to <= at) continue;  // behind: whatever k, no start at or after `at` is let go
      const std::size_t k = OffsetIn(absence, needle);
      if (k == npos || absence.to <= at + k || absence.from >= absence.to) continue;
      const std::size_t first = absence.from > k ? absence.from - k : 0;
      if (first < skipFrom) {
        skipFrom = first;
        skipTo = std::min(absence.to - k, startsEnd);
      }
    }
    found = FindStartingIn(needle, at, skipFrom);
    at = std::max(at, skipTo);
  }
  const std::size_t absentTo = found == npos ? startsEnd : found;
  if (absentTo - from >= leastNoted_) Note(needle, from, absentTo);
  return found;
}

namespace {

// One needle of a listing: its two-byte filter and where its occurrences go.
struct ListedNeedle {
  NeedleOccurrences* out;
  BytePattern first;
  BytePattern last;
  std::size_t lastOffset;
  bool listing = true;

  explicit ListedNeedle(NeedleOccurrences& occurrences)
      : out(&occurrences),
        first(occurrences.needle.front(), Letters::IgnoreCase),
        last(occurrences.needle.back(), Letters::IgnoreCase),
        lastOffset(occurrences.needle.size() - 1) {}
};

// Records an occurrence of the needle at `at` if there is one; gives the needle up past `limit`.
inline void ListIfFound(ListedNeedle& listed, const char* text, std::size_t at, std::size_t limit) {
  const std::string_view needle = listed.out->needle;
  if (!listed.first.Matches(text[at]) || !listed.last.Matches(text[at + listed.lastOffset]) ||
      !EqualIgnoringCase(text + at, needle.data(), needle.size()))
    return;
  if (listed.out->offsets.size() == limit) {
    listed.listing = false;
    listed.out->complete = false;
    std::vector<std::size_t>().swap(listed.out->offsets);
    return;
  }
  listed.out->offsets.push_back(at);
}

#if defined(CARVEMONTRIX_AVX2_BLOCKS)
constexpr std::size_t kMostWideNeedles = 8;

// The listing 32 starts at a time for `N` needles still listed (`listing`), from `i` while every
// needle fits behind a whole block of starts below `size`; leaves `i` where the blocks ended, or
// behind the block in which a needle was given up. Each needle's two bytes are tested with bit 5
// set (the fold of A-Z, and a few more bytes that the full test then turns down), so that the
// tests of all needles stay in registers; their candidates are joined in one mask, so that a
// block where none may start costs one branch.
template <std::size_t N>
__attribute__((target("avx2"))) void ListBlocksOf(const char* text, std::size_t size,
                                                  ListedNeedle* const* listing, std::size_t longest,
                                                  std::size_t limit, std::size_t& i) {
  const __m256i fold = _mm256_set1_epi8(0x20);
  __m256i firstValue[N];
  __m256i lastValue[N];
  std::size_t lastOffset[N];
  for (std::size_t n = 0; n < N; ++n) {
    const std::string_view needle = listing[n]->out->needle;
    firstValue[n] = _mm256_set1_epi8(static_cast<char>(needle.front() | 0x20));
    lastValue[n] = _mm256_set1_epi8(static_cast<char>(needle.back() | 0x20));
    lastOffset[n] = listing[n]->lastOffset;
  }
  for (; i + 32 + longest - 1 <= size;) {
    Prefetch(text + i, kPrefetchDistance);
    const __m256i head =
        _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i)), fold);
    __m256i any = _mm256_setzero_si256();
#pragma GCC unroll 8
    for (std::size_t n = 0; n < N; ++n) {
      const __m256i tail = _mm256_or_si256(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + lastOffset[n])), fold);
      any = _mm256_or_si256(any, _mm256_and_si256(_mm256_cmpeq_epi8(head, firstValue[n]),
                                                  _mm256_cmpeq_epi8(tail, lastValue[n])));
    }
    unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(any));
    const std::size_t block = i;
    i += 32;
    if (mask == 0) continue;
    bool givenUp = false;
    for (; mask != 0; mask &= mask - 1) {
      const std::size_t at = block + static_cast<unsigned>(__builtin_ctz(mask));
      for (std::size_t n = 0; n < N; ++n) {
        if (!listing[n]->listing) continue;
        ListIfFound(*listing[n], text, at, limit);
        givenUp = givenUp || !listing[n]->listing;
      }
    }
    if (givenUp) return;  // the needles left go on with a test of their own
  }
}

// ListBlocksOf for each count of needles, the count less one its index.
template <std::size_t... Less>
constexpr auto ListBlocksByCount(std::index_sequence<Less...>) {
  return std::array{&ListBlocksOf<Less + 1>...};
}
constexpr auto kListBlocksOf = ListBlocksByCount(std::make_index_sequence<kMostWideNeedles>());

// The listing in wide blocks while at most kMostWideNeedles needles are listed.
__attribute__((target("avx2"))) void ListInWideBlocks(const char* text, std::size_t size,
                                                      std::span<ListedNeedle> needles,
                                                      std::size_t longest, std::size_t limit,
                                                      std::size_t& i) {
  if (needles.size() > kMostWideNeedles) return;  // more needles than one block test holds
  for (;;) {
    ListedNeedle* listing[kMostWideNeedles];
    std::size_t count = 0;
    for (ListedNeedle& listed : needles)
      if (listed.listing) listing[count++] = &listed;
    if (count == 0) return;
    kListBlocksOf[count - 1](text, size, listing, longest, limit, i);
    if (i + 32 + longest - 1 > size) return;
  }
}
#endif

template <Width W>
void ListOccurrences(std::string_view haystack, std::span<NeedleOccurrences> needles,
                     std::size_t limit) {
  std::vector<ListedNeedle> listed;
  std::size_t longest = 1;
  for (NeedleOccurrences& occurrences : needles) {
    occurrences.offsets.clear();
    occurrences.complete = true;
    listed.emplace_back(occurrences);
    longest = std::max(longest, occurrences.needle.size());
  }
  const char* text = haystack.data();
  const std::size_t size = haystack.size();
  std::size_t i = 0;
#if defined(CARVEMONTRIX_AVX2_BLOCKS)
  if constexpr (W == Width::Avx2) ListInWideBlocks(text, size, listed, longest, limit, i);
#endif
#if defined(__SSE2__)
  if constexpr (W != Width::Bytes) {
    for (; i + 16 + longest - 1 <= size; i += 16) {
      Prefetch(text + i, kPrefetchDistance);
      for (ListedNeedle& needle : listed) {
        if (!needle.listing) continue;
        for (unsigned mask = CandidateMask(BlockPattern(needle.first), BlockPattern(needle.last),
                                           text + i, needle.lastOffset);
             mask != 0 && needle.listing; mask &= mask - 1)
          ListIfFound(needle, text, i + static_cast<unsigned>(__builtin_ctz(mask)), limit);
      }
    }
  }
#endif
  for (; i < size; ++i) {
    for (ListedNeedle& needle : listed) {
      if (needle.listing && i + needle.lastOffset < size && needle.first.Matches(text[i]) &&
          needle.last.Matches(text[i + needle.lastOffset]))
        ListIfFound(needle, text, i, limit);
    }
  }
}

template <Width W>
constexpr TextSearchKernels KernelsOf(std::string_view name) {
  return {
      name,
      [](std::string_view haystack, std::string_view needle) {
        return FindFirst<W>(haystack, needle, Letters::IgnoreCase);
      },
      [](std::string_view haystack, std::string_view needle) {
        return FindFirst<W>(haystack, needle, Letters::Exact);
      },
      FindLast<W>,
      ListOccurrences<W>,
  };
}

constexpr TextSearchKernels kWidths[] = {
    KernelsOf<Width::Bytes>("bytes"),
#if defined(__SSE2__)
    KernelsOf<Width::Sse2>("SSE2"),
#endif
#if defined(CARVEMONTRIX_AVX2_BLOCKS)
    KernelsOf<Width::Avx2>("AVX2"),
#endif
};

// The widest loops the processor runs.
const TextSearchKernels& ChosenKernels() {
  static const TextSearchKernels& chosen = [] {
    for (std::size_t i = std::size(kWidths); i-- > 1;)
      if (ProcessorRuns(kWidths[i])) return std::cref(kWidths[i]);
    return std::cref(kWidths[0]);
  }();
  return chosen;
}

constexpr unsigned kMostParts = 4;

}  // namespace

std::span<const TextSearchKernels> TextSearchWidths() { return kWidths; }

bool ProcessorRuns(const TextSearchKernels& kernels) {
#if defined(CARVEMONTRIX_AVX2_BLOCKS)
  if (kernels.width == "AVX2") return __builtin_cpu_supports("avx2");
#endif
  static_cast<void>(kernels);
  return true;  // the narrower widths are those this build's processor has by definition
}

std::size_t FindIgnoringCase(std::string_view haystack, std::string_view needle) {
  return ChosenKernels().findIgnoringCase(haystack, needle);
}

std::size_t FindExactly(std::string_view haystack, std::string_view needle) {
  return ChosenKernels().findExactly(haystack, needle);
}

std::size_t FindLastIgnoringCase(std::string_view haystack, std::string_view needle) {
  return ChosenKernels().findLastIgnoringCase(haystack, needle);
}

void ListOccurrencesIgnoringCase(std::string_view haystack, std::span<NeedleOccurrences> needles,
                                 std::size_t limit, std::size_t inPartsFrom) {
  const TextSearchKernels& kernels = ChosenKernels();
#if defined(CARVEMONTRIX_LISTING_THREADS)
  const unsigned processors = std::clamp(std::thread::hardware_concurrency(), 1u, kMostParts);
#else
  const unsigned processors = kMostParts;
#endif
  const unsigned parts = haystack.size() < inPartsFrom ? 1 : processors;
  if (parts == 1) return kernels.listOccurrencesIgnoringCase(haystack, needles, limit);
  std::size_t longest = 1;
  for (const NeedleOccurrences& occurrences : needles)
    longest = std::max(longest, occurrences.needle.size());
  // Each part lists the occurrences that start in its share of the text, reading on past it as
  // far as the longest needle reaches.
  std::vector<std::vector<NeedleOccurrences>> listed(parts);
  const auto listPart = [&](unsigned part) {
    const std::size_t from = haystack.size() / parts * part;
    const std::size_t to =
        part + 1 == parts ? haystack.size() : haystack.size() / parts * (part + 1);
    for (const NeedleOccurrences& occurrences : needles)
      listed[part].push_back({occurrences.needle, {}, true});
    kernels.listOccurrencesIgnoringCase(
        haystack.substr(from, std::min(haystack.size(), to + longest - 1) - from), listed[part],
        limit);
    for (NeedleOccurrences& occurrences : listed[part]) {
      std::vector<std::size_t>& offsets = occurrences.offsets;
      offsets.erase(std::lower_bound(offsets.begin(), offsets.end(), to - from), offsets.end());
      for (std::size_t& offset : offsets) offset += from;
    }
  };
#if defined(CARVEMONTRIX_LISTING_THREADS)
  std::vector<std::thread> threads;
  for (unsigned part = 1; part < parts; ++part) {
    try {
      threads.emplace_back(listPart, part);
    } catch (const std::system_error&) {
      listPart(part);  // no thread to be had: this one lists the part itself
    }
  }
  listPart(0);
  for (std::thread& thread : threads) thread.join();
#else
  for (unsigned part = 0; part < parts; ++part) listPart(part);
#endif
  for (std::size_t n = 0; n < needles.size(); ++n) {
    NeedleOccurrences& out = needles[n];
    out.offsets.clear();
    out.complete = true;
    for (const std::vector<NeedleOccurrences>& part : listed) {
      const NeedleOccurrences& found = part[n];
      if (!found.complete || out.offsets.size() + found.offsets.size() > limit) {
        out.complete = false;
        std::vector<std::size_t>().swap(out.offsets);
        break;
      }
      out.offsets.insert(out.offsets.end(), found.offsets.begin(), found.offsets.end());
    }
  }
}

}  // namespace carvemontrix
