// Both body loops work on whole groups and write into an output sized in advance: on x86-64
// with SSSE3 (checked at run time) sixteen characters at a time, elsewhere (the 32-bit Windows
// build) one group at a time through lookup tables. The rare groups that hold "=" (or the short
// last group) go through the same quad functions that the callers see. A body in lines is read
// where it stands: its characters between the line breaks are gathered a block at a time into
// a small buffer in the cache and coded from there.
#include "engine/archive/internal/base64_body_codec.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#if defined(__x86_64__) && defined(__GNUC__)
#include <emmintrin.h>

#include "engine/archive/internal/base64_vector_blocks.h"
#define CARVEMONTRIX_VECTOR_BASE64 1
#endif

#include "engine/cleaning.h"
#include "engine/text/text_search.h"

namespace carvemontrix {
namespace {

// The characters of a body in lines are gathered this many at a time (a multiple of 4).
constexpr std::size_t kJoinedBlock = 4096;
// A body is decoded this many characters at a time, so that a caller can let go of what has been
// read as it goes.
constexpr std::size_t kReadThroughStretch = std::size_t{1} << 20;
constexpr unsigned kGroupsPerProgressUpdate = 20;
constexpr int kEncodingProgressOffset = 67;  // encoding fills the progress from here on

// kPlaced[i][c] is the value of character c put where the i-th character of a group goes in
// the group's 24-bit number. "=" has the value 0 and carries kPadMark; every character outside
// the alphabet has the value 63, six one-bits. One OR of four entries decodes a whole group.
constexpr std::uint32_t kPadMark = 1u << 31;
constexpr std::uint32_t kForeignValue = 63;

using PlacedTables = std::array<std::array<std::uint32_t, 256>, 4>;
constexpr PlacedTables MakePlacedTables() {
  PlacedTables tables{};
  for (int i = 0; i < 4; ++i) {
    const int shift = 18 - 6 * i;
    for (std::uint32_t& entry : tables[i]) entry = kForeignValue << shift;
    for (std::size_t c = 0; c < kBase64Alphabet.size(); ++c)
      tables[i][static_cast<unsigned char>(kBase64Alphabet[c])] = static_cast<std::uint32_t>(c)
                                                                  << shift;
    tables[i][static_cast<unsigned char>(kBase64Pad)] = kPadMark;
  }
  return tables;
}
constexpr PlacedTables kPlaced = MakePlacedTables();

inline std::uint32_t Placed(int index, char c) {
  return kPlaced[index][static_cast<unsigned char>(c)];
}

// kInAlphabet[c] is whether character c is one of the alphabet's.
using CharacterSet = std::array<bool, 256>;
constexpr CharacterSet MakeAlphabetSet() {
  CharacterSet set{};
  for (const char c : kBase64Alphabet) set[static_cast<unsigned char>(c)] = true;
  return set;
}
constexpr CharacterSet kInAlphabet = MakeAlphabetSet();

std::size_t CountOutsideAlphabet(std::string_view chars) {
  std::size_t count = 0;
  for (const char c : chars) count += !kInAlphabet[static_cast<unsigned char>(c)];
  return count;
}

// kPairs[v] is the two characters of the 12-bit value v.
using PairTable = std::array<std::array<char, 2>, 4096>;
constexpr PairTable MakePairTable() {
  PairTable pairs{};
  for (std::size_t v = 0; v < pairs.size(); ++v)
    pairs[v] = {kBase64Alphabet[v >> 6], kBase64Alphabet[v & 63]};
  return pairs;
}
constexpr PairTable kPairs = MakePairTable();

// Writes the four characters of the 24-bit number `bits` to `out`; a count below 3 turns the
// last 3 - count of them into "=".
inline void EncodeBits(std::uint32_t bits, unsigned count, char* out) {
  std::memcpy(out, kPairs[bits >> 12].data(), 2);
  std::memcpy(out + 2, kPairs[bits & 4095].data(), 2);
  for (unsigned i = count; i < 3; ++i) out[i + 1] = kBase64Pad;
}

inline std::uint32_t BitsOf(unsigned char first, unsigned char second, unsigned char third) {
  return static_cast<std::uint32_t>(first) << 16 | static_cast<std::uint32_t>(second) << 8 | third;
}

// Decodes the first min(available, 4) characters at `chars`; missing ones count as "=".
GroupValue DecodeGroup(const char* chars, std::size_t available) {
  std::uint32_t bits = 0;
  bool pad[4];
  for (std::size_t i = 0; i < 4; ++i) {
    const std::uint32_t entry = i < available ? Placed(static_cast<int>(i), chars[i]) : kPadMark;
    pad[i] = (entry & kPadMark) != 0;
    bits |= entry & ~kPadMark;
  }
  // A byte is completed by the second, third and fourth character in turn; "=" there makes it 0.
  const auto byte = [&](int index) {
    return pad[index + 1] ? 0 : static_cast<unsigned char>(bits >> (16 - 8 * index));
  };
  const unsigned count = !pad[3] ? 3 : !pad[2] ? 2 : !pad[1] ? 1 : 0;
  return MakeGroupValue(byte(0), byte(1), byte(2), count);
}

// Decodes one whole group at `in` into three bytes at `out`; returns the end of what it wrote.
inline char* DecodeWholeGroup(const char* in, char* out) {
  std::uint32_t bits = Placed(0, in[0]) | Placed(1, in[1]) | Placed(2, in[2]) | Placed(3, in[3]);
  if ((bits & kPadMark) != 0) {
    const GroupValue group = DecodeGroup(in, 4);
    bits = BitsOf(GroupByte(group, 0), GroupByte(group, 1), GroupByte(group, 2));
  }
  out[0] = static_cast<char>(bits >> 16);
  out[1] = static_cast<char>(bits >> 8);
  out[2] = static_cast<char>(bits);
  return out + 3;
}

#if defined(CARVEMONTRIX_VECTOR_BASE64)
bool HasVectorCodec() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

// The widest loops the processor has, where it has SSSE3.
const Base64VectorLoops& VectorLoops() {
  static const Base64VectorLoops& loops = __builtin_cpu_supports("avx2") ? kAvx2Loops : kSsse3Loops;
  return loops;
}

// Decodes `blocks` blocks of sixteen characters (four groups) at `in`, twelve bytes each,
// storing sixteen bytes per block; stops before the first block that holds "=" and returns the
// blocks done. A character outside the alphabet becomes 63, as in kPlaced.
std::size_t DecodeVectorBlocks(const char* in, std::size_t blocks, char* out) {
  return VectorLoops().decodeBlocks(in, blocks, out);
}

// Encodes `blocks` blocks of twelve bytes (four groups) at `in`, sixteen characters each,
// reading sixteen bytes per block.
void EncodeVectorBlocks(const unsigned char* in, std::size_t blocks, char* out) {
  VectorLoops().encodeBlocks(in, blocks, out);
}
#endif

// Decodes `groups` whole groups at `in` into three bytes each at `out` and returns the end of
// what it wrote, which is all it writes. `out` may lie at or before `in`: every block is read
// before anything is written over it.
char* DecodeGroups(const char* in, std::size_t groups, char* out) {
#if defined(CARVEMONTRIX_VECTOR_BASE64)
  if (HasVectorCodec()) {
    const char* const firstIn = in;
    char* const firstOut = out;
    // A block stores four bytes past its twelve: the two to five groups left behind the last
    // one write over them.
    while (groups >= 6) {
      const std::size_t blocks = (groups - 2) / 4;
      const std::size_t done = DecodeVectorBlocks(in, blocks, out);
      in += 16 * done;
      out += 12 * done;
      groups -= 4 * done;
      if (done == blocks) break;
      for (int i = 0; i < 4; ++i, in += 4) out = DecodeWholeGroup(in, out);  // it holds "="
      groups -= 4;
    }
    if (groups == 5) {
      out = DecodeWholeGroup(in, out);
      in += 4;
      --groups;
    }
    // The last one to four groups as the end of one more block, which begins inside the groups
    // just decoded when they are fewer than four, decoded aside and copied: a line of 76
    // characters is four blocks and three groups. Those groups' characters must still be there.
    const std::size_t back = 4 * (4 - groups);
    const auto address = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    if (groups > 0 && back <= static_cast<std::size_t>(in - firstIn) &&
        !(address(in) - back < address(out + 4) && address(firstOut) < address(in) - back + 16)) {
      char bytes[16];
      if (DecodeVectorBlocks(in - back, 1, bytes) == 1) {
        std::memcpy(out, bytes + 3 * (4 - groups), 3 * groups);
        return out + 3 * groups;
      }
    }
  }
#endif
  for (; groups > 0; --groups, in += 4) out = DecodeWholeGroup(in, out);
  return out;
}

// Encodes `groups` whole groups at `in` into four characters each at `out` and returns the end
// of what it wrote, which is all it writes. Bytes may be read up to `readable`, past the groups.
// `in` may lie inside the room written when the characters written never pass the group still
// to be read.
char* EncodeGroups(const unsigned char* in, std::size_t groups, const unsigned char* readable,
                   char* out) {
#if defined(CARVEMONTRIX_VECTOR_BASE64)
  if (HasVectorCodec() && groups >= 4) {
    // A block reads four bytes past its twelve.
    const std::size_t blocks =
        std::min(groups / 4, (static_cast<std::size_t>(readable - in) - 4) / 12);
    EncodeVectorBlocks(in, blocks, out);
    in += 12 * blocks;
    out += 16 * blocks;
    groups -= 4 * blocks;
    // The last one to three groups go as the end of one more block that begins inside the
    // groups just encoded, writing them again with the same characters, when their bytes are
    // still there: the characters written so far end before them.
    const std::size_t back = 4 - groups;
    const auto address = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    if (groups > 0 && groups < 4 && blocks > 0 &&
        static_cast<std::size_t>(readable - in) >= 3 * groups + 4 &&
        address(out) <= address(in - 3 * back)) {
      EncodeVectorBlocks(in - 3 * back, 1, out - 4 * back);
      return out + 4 * groups;
    }
  }
#endif
  static_cast<void>(readable);
  for (; groups > 0; --groups, in += 3, out += 4) EncodeBits(BitsOf(in[0], in[1], in[2]), 3, out);
  return out;
}

// The running progress of one body, set before every 20th group on the decoded body's scale.
class GroupProgress {
 public:
  GroupProgress(ProgressIndicator& indicator, std::size_t encodedLength, std::size_t step,
                int offset)
      : indicator_(indicator),
        encodedLength_(static_cast<long long>(encodedLength)),
        step_(static_cast<long long>(step)),
        offset_(offset) {}

  // Called before each group with the number of characters not yet taken.
  void BeforeGroup(std::size_t remaining) {
    if (++groups_ < kGroupsPerProgressUpdate) return;
    groups_ = 0;
    // A body too short for a step of 1 shows no running value rather than divide by zero.
    if (step_ == 0) return;
    // The encoded text may be longer than the decoded body, so the value can fall below the
    // offset or pass 100; it is shown as computed.
    const long long taken = encodedLength_ - static_cast<long long>(remaining);
    indicator_.SetProgress(static_cast<int>(taken / step_) + offset_);
  }

  // The same for `groups` groups of `width` characters in a row, the first of them taken with
  // `remaining` characters not yet taken.
  void BeforeGroups(std::size_t groups, std::size_t remaining, std::size_t width) {
    while (groups > 0) {
      const std::size_t quiet = kGroupsPerProgressUpdate - 1 - groups_;  // none of them sets it
      if (groups <= quiet) {
        groups_ += static_cast<unsigned>(groups);
        return;
      }
      groups_ += static_cast<unsigned>(quiet);
      remaining -= quiet * width;
      BeforeGroup(remaining);
      remaining -= width;
      groups -= quiet + 1;
    }
  }

 private:
  ProgressIndicator& indicator_;
  long long encodedLength_;
  long long step_;
  int offset_;
  unsigned groups_ = 0;
};

// Decodes the characters of a body without line breaks, handed in one piece after another, into
// `out` (or onto the end of a string that grows as it is written), with `remaining` of them left
// before the first. Whole groups only, but for the last piece (fewer than four characters left
// then).
class JoinedDecoder {
 public:
  JoinedDecoder(GroupProgress& running, std::size_t remaining, char* out)
      : running_(running), remaining_(remaining), out_(out) {}
  // Onto the end of `grown`, made longer only just ahead of what is written into it, so that
  // fresh memory is first touched a stretch at a time; Finish leaves it ending with the last
  // byte written.
  JoinedDecoder(GroupProgress& running, std::size_t remaining, std::string& grown)
      : running_(running), remaining_(remaining), grown_(&grown), written_(grown.size()) {}

  // Takes the lines at the start of `body` that are as long as its first one, whole groups,
  // and hold only characters of the alphabet, in one call into the vector code for each stretch
  // of them, where the decoded bytes may be written without reaching what is still to be read.
  // Returns the characters of `body` taken, their line breaks included: the body's rest begins
  // a line. `readThrough`, when set, is told after each stretch how far the body has been read.
  std::size_t TakeLinesOfOneLength(std::string_view body, std::string_view lineBreak,
                                   const std::function<void(std::size_t)>& readThrough) {
#if defined(CARVEMONTRIX_VECTOR_BASE64)
    const std::size_t lineLength = FindExactly(body, lineBreak);
    const auto address = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    if (!HasVectorCodec() || lineLength == std::string_view::npos || lineLength % 4 != 0 ||
        lineLength < 16 ||
        !(address(Room(0)) + lineLength <= address(body.data()) ||
          address(Room(0)) >= address(body.data() + body.size())))
      return 0;
    const std::size_t step = lineLength + lineBreak.size();
    const std::size_t stretch = std::max<std::size_t>(kReadThroughStretch / step, 1) * step;
    std::size_t taken = 0;
    while (taken < body.size()) {
      const std::size_t size = std::min(stretch, body.size() - taken);
      // Each line stores four bytes past its own; no more is left to decode than there is room.
      const std::size_t room =
          std::min(DecodedBodyLength(remaining_), size / step * (lineLength / 4 * 3) + 4);
      const std::size_t lines = VectorLoops().decodeLines(body.data() + taken, size, lineLength,
                                                          lineBreak, Room(room), room);
      const std::size_t chars = lines * lineLength;
      running_.BeforeGroups(chars / 4, remaining_, 4);
      remaining_ -= chars;
      Wrote(chars / 4 * 3);
      taken += lines * step;
      if (readThrough) readThrough(taken);
      if (lines * step < size || size < stretch) break;  // a line of another kind, or the end
    }
    return taken;
#else
    static_cast<void>(body);
    static_cast<void>(lineBreak);
    static_cast<void>(readThrough);
    return 0;
#endif
  }

  void Take(std::string_view chars) {
    const std::size_t groups = chars.size() / 4;
    const std::size_t bytes = DecodedBodyLength(chars.size());
    char* const out = Room(bytes);
    char* const end = DecodeGroups(chars.data(), groups, out);
    running_.BeforeGroups(groups, remaining_, 4);
    remaining_ -= 4 * groups;
    if (chars.size() % 4 != 0) {
      running_.BeforeGroup(remaining_);
      const GroupValue group = DecodeGroup(chars.data() + 4 * groups, chars.size() % 4);
      for (int i = 0; i < 3; ++i) end[i] = static_cast<char>(GroupByte(group, i));
      remaining_ -= chars.size() % 4;
    }
    Wrote(bytes);
  }

  void Finish() {
    if (grown_) grown_->resize(written_);
  }

 private:
  // Where the next bytes go, with room for `bytes` of them.
  char* Room(std::size_t bytes) {
    if (!grown_) return out_;
    if (grown_->size() < written_ + bytes) grown_->resize(written_ + bytes);
    return grown_->data() + written_;
  }
  void Wrote(std::size_t bytes) {
    if (grown_)
      written_ += bytes;
    else
      out_ += bytes;
  }

  GroupProgress& running_;
  std::size_t remaining_;
  char* out_ = nullptr;
  std::string* grown_ = nullptr;
  std::size_t written_ = 0;
};

// The places in a body where a line break's first two characters stand (its first, for a break
// of one), 64 at a time as the bits of a mask, the first place in bit 0: with SSE2 sixteen
// places to a compare, elsewhere from one first character to the next.
class BreakMasks {
 public:
  explicit BreakMasks(std::string_view lineBreak)
      : first_(lineBreak[0]),
        second_(lineBreak[std::min<std::size_t>(lineBreak.size(), 2) - 1]),
        width_(std::min<std::size_t>(lineBreak.size(), 2))
#if defined(CARVEMONTRIX_VECTOR_BASE64)
        ,
        firsts_(_mm_set1_epi8(first_)),
        seconds_(_mm_set1_epi8(second_))
#endif
  {
  }

  // The characters a place needs: a mask of `text` reads 63 + Width().
  std::size_t Width() const { return width_; }

  std::uint64_t Mask(const char* text) const {
#if defined(CARVEMONTRIX_VECTOR_BASE64)
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
      const char* const at = text + 16 * i;
      // With a break of one character the second compare is the first again.
      const __m128i found = _mm_and_si128(
          _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), firsts_),
          _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + width_ - 1)),
                         seconds_));
      mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(found)))
              << (16 * i);
    }
    return mask;
#else
    std::uint64_t mask = 0;
    for (const char* at = text;
         (at = static_cast<const char*>(std::memchr(at, first_, text + 64 - at))) != nullptr; ++at)
      if (at[width_ - 1] == second_) mask |= std::uint64_t{1} << (at - text);
    return mask;
#endif
  }

  // The first `places` places at `text` alone, fewer than 64 or in a text too short to read a
  // whole mask from.
  std::uint64_t ShortMask(const char* text, std::size_t places) const {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < places; ++i)
      mask |= static_cast<std::uint64_t>(text[i] == first_ && text[i + width_ - 1] == second_) << i;
    return mask;
  }

 private:
  char first_;
  char second_;
  std::size_t width_;
#if defined(CARVEMONTRIX_VECTOR_BASE64)
  __m128i firsts_;
  __m128i seconds_;
#endif
};

// Calls `take` with each run of characters between the line breaks of `body`, in order: each
// line break is the first one found behind the one before. The body is read 64 places at a
// time for where a break's first two characters stand, and each such place is a break or not.
template <typename Take>
void ForEachLine(std::string_view body, std::string_view lineBreak, Take&& take) {
  const BreakMasks masks(lineBreak);
  const char* const text = body.data();
  const std::size_t size = body.size();
  if (size < masks.Width()) {
    if (size > 0) take(body);
    return;
  }
  const std::size_t places = size + 1 - masks.Width();  // where a break's first two fit
  std::size_t lineStart = 0;
  for (std::size_t block = 0; block < places; block += 64) {
    // The last few places as the end of one more mask, where the body is that long.
    std::uint64_t mask = block + 64 <= places ? masks.Mask(text + block)
                         : places >= 64 ? masks.Mask(text + places - 64) >> (64 - (places - block))
                                        : masks.ShortMask(text + block, places - block);
    for (; mask != 0; mask &= mask - 1) {
      const std::size_t at = block + static_cast<std::size_t>(__builtin_ctzll(mask));
      // A place inside the break just passed is not another one's start.
      if (at < lineStart ||
          (lineBreak.size() > 2 && body.compare(at, lineBreak.size(), lineBreak) != 0))
        continue;
      take(std::string_view(text + lineStart, at - lineStart));
      lineStart = at + lineBreak.size();
    }
  }
  if (lineStart < size) take(std::string_view(text + lineStart, size - lineStart));
}

// Calls `take` with the characters of `body` joined, kJoinedBlock at a time and the rest at the
// end, each block gathered into a buffer of its own before the call, and how many characters of
// `body` have been gathered by then; `take` returns false to stop. The last block holds what is
// left.
template <typename Take>
void ForEachJoinedBlock(std::string_view body, std::string_view lineBreak, Take&& take) {
  char block[kJoinedBlock];
  std::size_t held = 0;
  bool going = true;
  ForEachLine(body, lineBreak, [&](std::string_view line) {
    while (!line.empty() && going) {
      const std::size_t taken = std::min(line.size(), kJoinedBlock - held);
      std::memcpy(block + held, line.data(), taken);
      held += taken;
      line.remove_prefix(taken);
      if (held == kJoinedBlock) {
        going = take(std::string_view(block, held),
                     static_cast<std::size_t>(line.data() - body.data()));
        held = 0;
      }
    }
  });
  if (going && held > 0) take(std::string_view(block, held), body.size());
}

// The four characters of the only whole group that decodes to these three bytes, or false when
// others do too: a byte 0 may come from "=", the sextet 63 from any character outside the
// alphabet, and the first sextet 0 from "=".
bool OnlyGroupOf(std::string_view bytes, char (&chars)[4]) {
  if (bytes.find('\0') != std::string_view::npos) return false;
  const std::uint32_t bits =
      BitsOf(static_cast<unsigned char>(bytes[0]), static_cast<unsigned char>(bytes[1]),
             static_cast<unsigned char>(bytes[2]));
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t sextet = bits >> (18 - 6 * i) & 63;
    if (sextet == 0 || sextet == kForeignValue) return false;
    chars[i] = kBase64Alphabet[sextet];
  }
  return true;
}

// Whether the groups of `needle` from its byte `from` on, three bytes each, are those that
// the whole groups of `body` from `at` on decode to, its line breaks passed over.
bool GroupsFollow(std::string_view body, std::string_view lineBreak, std::size_t at,
                  std::string_view needle, std::size_t from) {
  for (; from + 3 <= needle.size(); from += 3, at += 4) {
    while (body.compare(at, lineBreak.size(), lineBreak) == 0) at += lineBreak.size();
    if (at + 4 > body.size()) return false;
    const GroupValue group = DecodeGroup(body.data() + at, 4);
    for (int i = 0; i < 3; ++i)
      if (GroupByte(group, i) != static_cast<unsigned char>(needle[from + i])) return false;
  }
  return true;
}

// The only encoding of a group inside a needle, and the needle's byte that group begins at.
struct GroupEncoding {
  char chars[4];
  std::size_t at = 0;
};

// Where the first of `encodings` stands in `body` at or after `from`, or npos: one pass for
// all of them.
std::size_t FindAnyEncoding(std::string_view body, const GroupEncoding (&encodings)[3],
                            std::size_t from) {
  char quads[3][4];
  for (std::size_t k = 0; k < 3; ++k) std::memcpy(quads[k], encodings[k].chars, 4);
#if defined(CARVEMONTRIX_VECTOR_BASE64)
  if (HasVectorCodec()) return VectorLoops().findAnyQuad(body.data(), body.size(), from, quads);
#endif
  for (std::size_t at = from; at + 4 <= body.size(); ++at)
    for (const auto& quad : quads)
      if (std::memcmp(body.data() + at, quad, 4) == 0) return at;
  return std::string_view::npos;
}

// The groups of `needle` that, wherever it begins against the groups of a body, one of them must
// show there in their only encoding: wherever the needle begins, whole groups lie inside it,
// from one of three places in it on, and each place gets its first group with only one
// encoding. False when a place has none.
bool OnlyEncodingsOf(std::string_view needle, GroupEncoding (&encodings)[3]) {
  for (std::size_t place = 0; place < 3; ++place) {
    GroupEncoding& encoding = encodings[place];
    encoding.at = place;
    while (encoding.at + 3 <= needle.size() &&
           !OnlyGroupOf(needle.substr(encoding.at, 3), encoding.chars))
      encoding.at += 3;
    if (encoding.at + 3 > needle.size()) return false;
  }
  return true;
}

// Whether the decoded body is sure not to hold `needle`, without decoding it. When no line
// break cuts a group, the needle can only be where one of its only encodings stands in the body
// as it is, followed by the encodings of the needle's further groups; none stands before
// joined.needleFrom when the body was measured for this needle.
bool CannotHold(std::string_view body, std::string_view lineBreak, const JoinedBase64& joined,
                std::string_view needle) {
  if (!joined.wholeGroupLines || joined.length % 4 != 0) return false;
  GroupEncoding encodings[3];
  if (!OnlyEncodingsOf(needle, encodings)) return false;
  const std::size_t from = joined.needle == needle ? joined.needleFrom : 0;
  for (std::size_t found = FindAnyEncoding(body, encodings, from); found != std::string_view::npos;
       found = FindAnyEncoding(body, encodings, found + 1)) {
    for (const GroupEncoding& encoding : encodings)
      if (std::memcmp(body.data() + found, encoding.chars, 4) == 0 &&
          GroupsFollow(body, lineBreak, found + 4, needle, encoding.at + 3))
        return false;
  }
  return true;
}

}  // namespace

std::string EncodeQuad(GroupValue group) {
  std::string quad(4, '\0');
  EncodeBits(BitsOf(GroupByte(group, 0), GroupByte(group, 1), GroupByte(group, 2)),
             GroupCount(group), quad.data());
  return quad;
}

GroupValue DecodeQuad(std::string_view quad) { return DecodeGroup(quad.data(), quad.size()); }

std::size_t DecodedBodyLength(std::size_t bodyLength) { return (bodyLength + 3) / 4 * 3; }

std::string DecodeBase64Body(std::string_view body, std::size_t encodedLength,
                             std::size_t progressStep, ProgressIndicator& progress) {
  std::string decoded(DecodedBodyLength(body.size()), '\0');
  DecodeBase64Body(body, encodedLength, progressStep, progress, decoded.data());
  return decoded;
}

// Every block is read in full before its bytes are written, and they land behind the next
// one, so `out` may be the body itself.
void DecodeBase64Body(std::string_view body, std::size_t encodedLength, std::size_t progressStep,
                      ProgressIndicator& progress, char* out) {
  GroupProgress running(progress, encodedLength, progressStep, 0);
  JoinedDecoder decoder(running, body.size(), out);
  decoder.Take(body);
}

// The encodings of the needle are looked for a window at a time behind the lines measured,
// while the window is still in the cache.
JoinedBase64 MeasureJoinedBase64(std::string_view body, std::string_view lineBreak,
                                 std::string_view needle) {
  constexpr std::size_t kNeedleWindow = 16384;
  GroupEncoding encodings[3];
  const bool looking = !needle.empty() && OnlyEncodingsOf(needle, encodings);
  std::size_t lookedAt = 0;  // the places before it are looked at
  std::size_t found = std::string_view::npos;
  const auto lookUpTo = [&](std::size_t end) {
    if (found == std::string_view::npos)
      found = FindAnyEncoding(body.substr(0, std::min(end + 3, body.size())), encodings, lookedAt);
    lookedAt = end;
  };

  std::size_t length = 0;
  std::size_t lineBefore = 0;     // the length of the line before this one
  std::size_t lengthsBefore = 0;  // those of the lines before it, OR-ed together
  // For evenLines: the lines so far, the longest, and the place of the last that is not empty.
  std::size_t lines = 0;
  std::size_t longest = 0;
  std::size_t lastPlace = 0;
  // Where the last two lines that are not empty end, and the last one's length: they hold the
  // last two characters.
  const char* lastEnd = nullptr;
  const char* beforeLastEnd = nullptr;
  std::size_t lastLength = 0;
  ForEachLine(body, lineBreak, [&](std::string_view line) {
    longest = std::max(longest, line.size());
    lengthsBefore |= lineBefore;
    lineBefore = line.size();
    length += line.size();
    if (!line.empty()) {
      beforeLastEnd = lastEnd;
      lastEnd = line.data() + line.size();
      lastLength = line.size();
      lastPlace = lines;
    }
    ++lines;
    const std::size_t end = static_cast<std::size_t>(line.data() + line.size() - body.data());
    if (looking && end >= lookedAt + kNeedleWindow) lookUpTo(end);
  });
  const char lastCharacter = lastEnd != nullptr ? lastEnd[-1] : '\0';
  const char secondToLast = lastLength >= 2            ? lastEnd[-2]
                            : beforeLastEnd != nullptr ? beforeLastEnd[-1]
                                                       : '\0';
  JoinedBase64 joined;
  joined.length = length;
  joined.padBytes = secondToLast == kBase64Pad ? 2 : lastCharacter == kBase64Pad ? 1 : 0;
  joined.padCharacters = lastCharacter != kBase64Pad ? 0 : secondToLast == kBase64Pad ? 2 : 1;
  joined.wholeGroupLines = lengthsBefore % 4 == 0;
  // None longer than the first, and those before the last that is not empty as long as it (their
  // sum says so, none being longer): lines of one length, one shorter, then empty ones.
  const std::size_t first = std::min(FindExactly(body, lineBreak), body.size());
  joined.evenLines = longest == first && length - lastLength == first * lastPlace &&
                     (first % 4 == 0 || lastPlace == 0);
  if (looking) {
    lookUpTo(body.size());
    joined.needle = needle;
    joined.needleFrom = std::min(found, body.size());
  }
  return joined;
}

// The lines of one length at the start, most often all of them but the last, are decoded where
// they stand; the characters of the rest are gathered a block at a time.
// The lines decoded where they stand hold only the alphabet; the rest is counted as it is taken.
std::size_t DecodeBase64Lines(std::string_view body, std::string_view lineBreak,
                              std::size_t encodedLength, std::size_t progressStep,
                              ProgressIndicator& progress, std::string& out,
                              const std::function<void(std::size_t)>& readThrough) {
  GroupProgress running(progress, encodedLength, progressStep, 0);
  JoinedDecoder decoder(running, encodedLength, out);
  const std::size_t taken = decoder.TakeLinesOfOneLength(body, lineBreak, readThrough);
  std::size_t told = taken;  // the body read through, as last told
  std::size_t outside = 0;
  ForEachJoinedBlock(body.substr(taken), lineBreak, [&](std::string_view block, std::size_t read) {
    outside += CountOutsideAlphabet(block);
    decoder.Take(block);
    if (readThrough && taken + read >= told + kReadThroughStretch) {
      told = taken + read;
      readThrough(told);
    }
    return true;
  });
  decoder.Finish();
  if (readThrough && told < body.size()) readThrough(body.size());
  return outside;
}

std::size_t Base64CharacterCount(std::string_view body) {
  std::size_t count = 0;
  for (const char c : body) count += kInAlphabet[static_cast<unsigned char>(c)] || c == kBase64Pad;
  return count;
}

bool HoldsOnlyBase64(std::string_view body, std::string_view lineBreak,
                     const JoinedBase64& joined) {
  std::size_t outside = 0;
  ForEachJoinedBlock(body, lineBreak, [&](std::string_view block, std::size_t) {
    outside += CountOutsideAlphabet(block);
    return outside <= joined.padCharacters;
  });
  return outside == joined.padCharacters;
}

bool IsLaidOutAsBase64(const JoinedBase64& joined) {
  return joined.evenLines && joined.length % 4 != 1 && joined.padBytes == joined.padCharacters &&
         (joined.padCharacters == 0 || joined.length % 4 == 0);
}

std::size_t StrictDecodedLength(const JoinedBase64& joined) {
  return (joined.length - joined.padCharacters) * 3 / 4;
}

std::optional<std::string> WithoutBlanks(std::string_view body) {
  std::string chars;
  chars.reserve(body.size());
  for (const char c : body) {
    if (kInAlphabet[static_cast<unsigned char>(c)] || c == kBase64Pad) {
      chars += c;
    } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      return std::nullopt;
    }
  }
  return chars;
}

bool DecodedBodyHolds(std::string_view body, std::string_view lineBreak, const JoinedBase64& joined,
                      std::string_view needle) {
  if (joined.length == 0) return needle.empty();
  if (CannotHold(body, lineBreak, joined, needle)) return false;
  std::size_t keep = DecodedBodyLength(joined.length) - joined.padBytes;
  // Each block is decoded behind the last needle.size() - 1 bytes of the one before, so an
  // occurrence across two blocks is found too.
  const std::size_t carry = needle.empty() ? 0 : needle.size() - 1;
  std::string decoded(carry + DecodedBodyLength(kJoinedBlock), '\0');
  std::size_t carried = 0;
  bool found = false;
  NoProgress none;
  GroupProgress running(none, 0, 0, 0);
  ForEachJoinedBlock(body, lineBreak, [&](std::string_view block, std::size_t) {
    JoinedDecoder decoder(running, block.size(), decoded.data() + carried);
    decoder.Take(block);
    const std::size_t length = carried + std::min(DecodedBodyLength(block.size()), keep);
    keep -= length - carried;
    const std::string_view text(decoded.data(), length);
    if (FindExactly(text, needle) != std::string_view::npos) found = true;
    carried = std::min(length, carry);
    std::memmove(decoded.data(), decoded.data() + length - carried, carried);
    return !found;
  });
  return found;
}
std::size_t EncodedBodyLength(std::size_t textLength, const Base64LineLayout& layout) {
  const std::size_t groups = (textLength + 2) / 3;
  const std::size_t lines = groups / layout.groupsPerLine + 1;  // the last line may be empty
  return groups * 4 + lines * layout.lineBreak.size();
}

std::string EncodeBase64Body(std::string_view text, std::size_t encodedLength,
                             std::size_t progressStep, ProgressIndicator& progress,
                             const Base64LineLayout& layout) {
  SetEncodingProgress(text.size(), encodedLength, progressStep, progress);
  std::string encoded(EncodedBodyLength(text.size(), layout), '\0');
  EncodeBase64Stretch(text, layout, 0, encoded);
  return encoded;
}

void SetEncodingProgress(std::size_t textLength, std::size_t encodedLength,
                         std::size_t progressStep, ProgressIndicator& progress) {
  GroupProgress running(progress, encodedLength, progressStep, kEncodingProgressOffset);
  running.BeforeGroups(textLength / 3, textLength, 3);
  if (textLength % 3 != 0) running.BeforeGroup(textLength % 3);
}

namespace {

// Encodes the lines [first, last) of whole groups of a body, each with its line break, from the
// text at `text` into the room at `out`, where line `first` goes; bytes may be read up to
// `readable`.
void EncodeWholeLines(const unsigned char* text, std::size_t first, std::size_t last,
                      const unsigned char* readable, char* out, const Base64LineLayout& layout) {
  const std::size_t lineBytes = 3 * layout.groupsPerLine;
  const std::size_t lineChars = 4 * layout.groupsPerLine + layout.lineBreak.size();
#if defined(CARVEMONTRIX_VECTOR_BASE64)
  // All the lines in one call where what is written lies apart from what is read.
  const auto address = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
  const unsigned char* const from = text + first * lineBytes;
  const unsigned char* const to = text + last * lineBytes;
  if (HasVectorCodec() && layout.groupsPerLine >= 4 && last > first && readable - to >= 4 &&
      (address(out + (last - first) * lineChars) <= address(from) ||
       address(to + 4) <= address(out))) {
    VectorLoops().encodeLines(from, last - first, layout.groupsPerLine, layout.lineBreak, out);
    return;
  }
#endif
  for (std::size_t line = first; line < last; ++line, out += lineChars) {
    char* const end = EncodeGroups(text + line * lineBytes, layout.groupsPerLine, readable, out);
    for (std::size_t i = 0; i < layout.lineBreak.size(); ++i) end[i] = layout.lineBreak[i];
  }
}

// Writes the characters [at, to) of the groups that encode the `count` bytes at `bytes`, the
// last group short when `count` is not a multiple of three; bytes may be read up to `readable`.
char* EncodeGroupsStretch(const unsigned char* bytes, std::size_t count,
                          const unsigned char* readable, std::size_t at, std::size_t to,
                          char* out) {
  const std::size_t whole = count / 3;
  while (at < to) {
    const std::size_t group = at / 4;
    const std::size_t column = at % 4;
    if (column == 0 && group < whole && to - at >= 4) {
      const std::size_t groups = std::min(whole - group, (to - at) / 4);
      out = EncodeGroups(bytes + 3 * group, groups, readable, out);
      at += 4 * groups;
      continue;
    }
    const unsigned char* const in = bytes + 3 * group;
    const std::size_t left = std::min<std::size_t>(3, count - 3 * group);
    char quad[4];
    EncodeBits(BitsOf(in[0], left > 1 ? in[1] : 0, left > 2 ? in[2] : 0),
               static_cast<unsigned>(left), quad);
    const std::size_t taken = std::min(4 - column, to - at);
    std::memcpy(out, quad + column, taken);
    out += taken;
    at += taken;
  }
  return out;
}

}  // namespace

// The whole lines of the stretch go straight where they are asked for; a line cut by either end
// of it, and the body's end, a group at a time.
void EncodeBase64Stretch(std::string_view text, const Base64LineLayout& layout, std::size_t from,
                         std::span<char> out) {
  const auto* const in = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const readable = in + text.size();
  const std::string_view lineBreak = layout.lineBreak;
  const std::size_t groupChars = 4 * layout.groupsPerLine;
  const std::size_t lineBytes = 3 * layout.groupsPerLine;
  const std::size_t lineChars = groupChars + lineBreak.size();
  const std::size_t lines = text.size() / lineBytes;
  const std::size_t linesEnd = lines * lineChars;
  const std::size_t to = from + out.size();
  char* written = out.data();
  const auto copy = [&](std::string_view chars, std::size_t at) {
    const std::size_t taken = std::min(chars.size() - at, to - from);
    std::memcpy(written, chars.data() + at, taken);
    written += taken;
    from += taken;
  };
  while (from < to && from < linesEnd) {
    const std::size_t line = from / lineChars;
    const std::size_t column = from % lineChars;
    if (column == 0 && to - from >= lineChars) {
      const std::size_t count = std::min(lines - line, (to - from) / lineChars);
      EncodeWholeLines(in, line, line + count, readable, written, layout);
      written += count * lineChars;
      from += count * lineChars;
    } else if (column < groupChars) {
      const std::size_t stop = std::min(column + (to - from), groupChars);
      written =
          EncodeGroupsStretch(in + line * lineBytes, lineBytes, readable, column, stop, written);
      from += stop - column;
    } else {
      copy(lineBreak, column - groupChars);
    }
  }
  if (from == to) return;
  // The end: its groups, then the line break that closes it, and one more for an empty last
  // line when a short last group fills its line.
  const std::size_t endBytes = text.size() - lines * lineBytes;
  const std::size_t endGroupChars = 4 * ((endBytes + 2) / 3);
  const std::size_t column = from - linesEnd;
  if (column < endGroupChars) {
    const std::size_t stop = std::min(column + (to - from), endGroupChars);
    written =
        EncodeGroupsStretch(in + lines * lineBytes, endBytes, readable, column, stop, written);
    from += stop - column;
  }
  if (from == to) return;
  std::string closing(lineBreak);
  if (endBytes % 3 != 0 && endBytes / 3 + 1 == layout.groupsPerLine) closing += lineBreak;
  copy(closing, from - linesEnd - endGroupChars);
}

}  // namespace carvemontrix
