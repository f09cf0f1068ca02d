// The steps of the Base64 vector loops on each 128-bit lane of a vector, written once for both
// widths: `Ops` names the instructions of one width. Included by
// engine/archive/base64_blocks_ssse3.cpp and engine/archive/base64_blocks_avx2.cpp, each compiled
// for its processor, so each must get its own copy of every function here, built for that
// processor: all of them are in an unnamed namespace, since the linker would keep one copy of an
// inline function for both.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "engine/archive/internal/base64_body_codec.h"

namespace carvemontrix::base64_lanes {

inline constexpr char kPad = '=';
inline constexpr char kForeignValue = 63;  // what a character outside the alphabet decodes to

namespace {

// The instructions on one lane (SSSE3) and on two (AVX2), for each file that is compiled for them.
#if defined(__SSSE3__)
struct NarrowOps {
  using Vector = __m128i;
  static Vector Lanes(char a, char b, char c, char d, char e, char f, char g, char h, char i,
                      char j, char k, char l, char m, char n, char o, char p) {
    return _mm_setr_epi8(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p);
  }
  static constexpr std::size_t kWidth = 16;
  static Vector Load(const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const Vector*>(at));
  }
  static unsigned Mask(Vector a) { return static_cast<unsigned>(_mm_movemask_epi8(a)); }
  static void Store(char* at, Vector a) { _mm_storeu_si128(reinterpret_cast<Vector*>(at), a); }
  // One block's sixteen characters in every lane, and the first lane's sixteen bytes stored.
  static Vector LoadBlock(const char* at) { return Load(at); }
  // The twelve bytes of a block at the start of each lane, the lanes' blocks one behind the
  // other, each read with the four after it.
  static Vector LoadBlockBytes(const char* at) { return Load(at); }
  static void StoreBlock(char* at, Vector a) { Store(at, a); }
  static Vector Bytes(char c) { return _mm_set1_epi8(c); }
  static Vector Words(int w) { return _mm_set1_epi32(w); }
  static Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
  static Vector AndNot(Vector a, Vector b) { return _mm_andnot_si128(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
  static Vector Add(Vector a, Vector b) { return _mm_add_epi8(a, b); }
  static Vector SubtractSaturated(Vector a, Vector b) { return _mm_subs_epu8(a, b); }
  static Vector Equal(Vector a, Vector b) { return _mm_cmpeq_epi8(a, b); }
  static Vector Greater(Vector a, Vector b) { return _mm_cmpgt_epi8(a, b); }
  static Vector ShiftRight32(Vector a, int n) { return _mm_srli_epi32(a, n); }
  static Vector Shuffle(Vector a, Vector b) { return _mm_shuffle_epi8(a, b); }
  static Vector MultiplyAddBytes(Vector a, Vector b) { return _mm_maddubs_epi16(a, b); }
  static Vector MultiplyAddWords(Vector a, Vector b) { return _mm_madd_epi16(a, b); }
  static Vector MultiplyHighWords(Vector a, Vector b) { return _mm_mulhi_epu16(a, b); }
  static Vector MultiplyLowWords(Vector a, Vector b) { return _mm_mullo_epi16(a, b); }
  // Each lane's twelve decoded bytes side by side at the start: one lane is so already.
  static Vector Packed(Vector a) { return a; }
};
#endif

#if defined(__AVX2__)
struct WideOps {
  using Vector = __m256i;
  // The same sixteen bytes in both lanes.
  static Vector Lanes(char a, char b, char c, char d, char e, char f, char g, char h, char i,
                      char j, char k, char l, char m, char n, char o, char p) {
    return _mm256_broadcastsi128_si256(
        _mm_setr_epi8(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p));
  }
  static constexpr std::size_t kWidth = 32;
  static Vector Load(const char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const Vector*>(at));
  }
  static unsigned Mask(Vector a) { return static_cast<unsigned>(_mm256_movemask_epi8(a)); }
  static void Store(char* at, Vector a) { _mm256_storeu_si256(reinterpret_cast<Vector*>(at), a); }
  static Vector LoadBlock(const char* at) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
  }
  static void StoreBlock(char* at, Vector a) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm256_castsi256_si128(a));
  }
  static Vector LoadBlockBytes(const char* at) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 12)), 1);
  }
  static Vector Bytes(char c) { return _mm256_set1_epi8(c); }
  static Vector Words(int w) { return _mm256_set1_epi32(w); }
  static Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
  static Vector AndNot(Vector a, Vector b) { return _mm256_andnot_si256(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
  static Vector Add(Vector a, Vector b) { return _mm256_add_epi8(a, b); }
  static Vector SubtractSaturated(Vector a, Vector b) { return _mm256_subs_epu8(a, b); }
  static Vector Equal(Vector a, Vector b) { return _mm256_cmpeq_epi8(a, b); }
  static Vector Greater(Vector a, Vector b) { return _mm256_cmpgt_epi8(a, b); }
  static Vector ShiftRight32(Vector a, int n) { return _mm256_srli_epi32(a, n); }
  static Vector Shuffle(Vector a, Vector b) { return _mm256_shuffle_epi8(a, b); }
  static Vector MultiplyAddBytes(Vector a, Vector b) { return _mm256_maddubs_epi16(a, b); }
  static Vector MultiplyAddWords(Vector a, Vector b) { return _mm256_madd_epi16(a, b); }
  static Vector MultiplyHighWords(Vector a, Vector b) { return _mm256_mulhi_epu16(a, b); }
  static Vector MultiplyLowWords(Vector a, Vector b) { return _mm256_mullo_epi16(a, b); }
  // Each lane's twelve decoded bytes side by side at the start, and eight more behind them.
  static Vector Packed(Vector a) {
    return _mm256_permutevar8x32_epi32(a, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
  }
};
#endif

// The decoding of sixteen characters (four groups) in each lane of `chars` into the lane's
// first twelve bytes, its last four 0; `foreign` gets the characters outside the alphabet
// ("=" among them, which is the caller's to keep out).
template <typename Ops>
inline typename Ops::Vector DecodeLanes(typename Ops::Vector chars, typename Ops::Vector& foreign) {
  using V = typename Ops::Vector;
  // The high and low nibble of a character give a class bit each; a character of the alphabet
  // shares none. The high nibble (and "/" apart) gives what turns the character into its value.
  const V lowClasses = Ops::Lanes(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13,
                                  0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
  const V highClasses = Ops::Lanes(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10,
                                   0x10, 0x10, 0x10, 0x10, 0x10);
  const V shifts = Ops::Lanes(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  const V nibble = Ops::Bytes(0x0F);
  const V high = Ops::And(Ops::ShiftRight32(chars, 4), nibble);
  const V classes =
      Ops::And(Ops::Shuffle(lowClasses, Ops::And(chars, nibble)), Ops::Shuffle(highClasses, high));
  foreign = Ops::Greater(classes, Ops::Bytes(0));
  const V slash = Ops::Equal(chars, Ops::Bytes('/'));
  const V values = Ops::Add(chars, Ops::Shuffle(shifts, Ops::Add(slash, high)));
  const V sextets =
      Ops::Or(Ops::AndNot(foreign, values), Ops::And(foreign, Ops::Bytes(kForeignValue)));
  // Four sextets to a 24-bit number in each 32-bit lane, then its three bytes high first.
  const V pairs = Ops::MultiplyAddBytes(sextets, Ops::Words(0x01400140));
  const V numbers = Ops::MultiplyAddWords(pairs, Ops::Words(0x00011000));
  return Ops::Shuffle(numbers, Ops::Lanes(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
}

// The encoding of twelve bytes (four groups) at the start of each lane of `bytes` into the
// lane's sixteen characters.
template <typename Ops>
inline typename Ops::Vector EncodeLanes(typename Ops::Vector bytes) {
  using V = typename Ops::Vector;
  // Value 0-25 → "A", 26-51 → "a", 52-61 → "0", 62 → "+", 63 → "/": the offset to add, picked
  // by the value less 51 (saturated), or 13 for the capitals.
  const V offsets =
      Ops::Lanes('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                 '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  // Each lane holds its group's bytes as (second, first, third, second), so that two
  // multiplications put the four sextets into the lane's four bytes.
  bytes = Ops::Shuffle(bytes, Ops::Lanes(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10));
  const V firstAndThird =
      Ops::MultiplyHighWords(Ops::And(bytes, Ops::Words(0x0FC0FC00)), Ops::Words(0x04000040));
  const V secondAndFourth =
      Ops::MultiplyLowWords(Ops::And(bytes, Ops::Words(0x003F03F0)), Ops::Words(0x01000010));
  const V values = Ops::Or(firstAndThird, secondAndFourth);
  V pick = Ops::SubtractSaturated(values, Ops::Bytes(51));
  const V capital = Ops::Greater(Ops::Bytes(26), values);
  pick = Ops::Or(pick, Ops::And(capital, Ops::Bytes(13)));
  return Ops::Add(values, Ops::Shuffle(offsets, pick));
}

// FindAnyQuad of engine/archive/internal/base64_vector_blocks.h, a vector of places at a time: the
// candidates are where a quad's first and last characters both stand, each then compared whole.
template <typename Ops>
inline std::size_t FindAnyQuadWith(const char* text, std::size_t size, std::size_t from,
                                   const char (&quads)[3][4]) {
  using V = typename Ops::Vector;
  const auto standsAt = [&](std::size_t at) {
    for (const auto& quad : quads)
      if (std::memcmp(text + at, quad, 4) == 0) return true;
    return false;
  };
  V firsts[3];
  V lasts[3];
  for (std::size_t k = 0; k < 3; ++k) {
    firsts[k] = Ops::Bytes(quads[k][0]);
    lasts[k] = Ops::Bytes(quads[k][3]);
  }
  std::size_t at = from;
  for (; at + Ops::kWidth + 3 <= size; at += Ops::kWidth) {
    const V head = Ops::Load(text + at);
    const V tail = Ops::Load(text + at + 3);
    V candidates = Ops::And(Ops::Equal(head, firsts[0]), Ops::Equal(tail, lasts[0]));
    for (std::size_t k = 1; k < 3; ++k)
      candidates =
          Ops::Or(candidates, Ops::And(Ops::Equal(head, firsts[k]), Ops::Equal(tail, lasts[k])));
    for (unsigned mask = Ops::Mask(candidates); mask != 0; mask &= mask - 1) {
      const std::size_t candidate = at + static_cast<std::size_t>(__builtin_ctz(mask));
      if (standsAt(candidate)) return candidate;
    }
  }
  for (; at + 4 <= size; ++at)
    if (standsAt(at)) return at;
  return std::string_view::npos;
}

// The groups and the break of a body's lines. The lines loops are compiled for the archive's
// own (ArchiveLineShape, known when they are compiled, so that they unroll and keep their
// constants in registers) and for any other (LineShape, as it comes).
struct LineShape {
  std::size_t groups;
  std::string_view lineBreak;
  std::size_t Groups() const { return groups; }
  std::string_view Break() const { return lineBreak; }
};
struct ArchiveLineShape {
  static constexpr std::size_t Groups() { return kArchiveLineLayout.groupsPerLine; }
  static constexpr std::string_view Break() { return kArchiveLineLayout.lineBreak; }
};

// Calls `loop` with the shape of lines of `groups` groups and `lineBreak`.
template <typename Loop>
inline auto WithLineShape(std::size_t groups, std::string_view lineBreak, Loop&& loop) {
  if (groups == ArchiveLineShape::Groups() && lineBreak == ArchiveLineShape::Break())
    return loop(ArchiveLineShape{});
  return loop(LineShape{groups, lineBreak});
}

#if defined(__SSSE3__)
// The loops of engine/archive/internal/base64_vector_blocks.h one block at a time, from `block` on;
// the AVX2 ones finish with them.
inline std::size_t DecodeSingleBlocks(const char* in, std::size_t block, std::size_t blocks,
                                      char* out) {
  for (in += 16 * block, out += 12 * block; block < blocks; ++block, in += 16, out += 12) {
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(chars, _mm_set1_epi8(kPad))) != 0) return block;
    __m128i foreign;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), DecodeLanes<NarrowOps>(chars, foreign));
  }
  return blocks;
}

inline void EncodeSingleBlocks(const unsigned char* in, std::size_t block, std::size_t blocks,
                               char* out) {
  for (in += 12 * block, out += 16 * block; block < blocks; ++block, in += 12, out += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), EncodeLanes<NarrowOps>(bytes));
  }
}

// The decoding lines loop of engine/archive/internal/base64_vector_blocks.h for one width. A line
// of g groups is decoded as the blocks before its last sixteen characters, a vector of them at a
// time and one alone when one is left, then those sixteen: each block's bytes are stored where they
// go, and the four (a vector's eight) stored behind them are written over by the next block. The
// last block's four land on the next line's first bytes, so a line is taken only where its bytes
// and four more fit in the room. No block reads past its line.
template <typename Ops, typename Shape>
inline std::size_t DecodeShapedLines(const char* in, std::size_t size, Shape shape, char* out,
                                     std::size_t room) {
  using V = typename Ops::Vector;
  constexpr std::size_t kBlocks = Ops::kWidth / 16;  // the blocks of one vector
  const std::size_t groups = shape.Groups();
  const std::size_t lineLength = 4 * groups;
  const std::string_view lineBreak = shape.Break();
  const std::size_t before = (groups + 3) / 4 - 1;  // blocks before the last sixteen characters
  const std::size_t vectors = before / kBlocks;
  const bool alone = before % kBlocks != 0;
  const std::size_t step = lineLength + lineBreak.size();
  std::size_t lines = 0;
  for (; size >= step && room >= 3 * groups + 4;
       size -= step, in += step, out += 3 * groups, room -= 3 * groups, ++lines) {
    bool broken = true;  // the line's break stands behind it
    for (std::size_t i = 0; i < lineBreak.size(); ++i) broken &= in[lineLength + i] == lineBreak[i];
    if (!broken) break;
    V bad = Ops::Bytes(0);
    for (std::size_t v = 0; v < vectors; ++v) {
      V foreign;
      const V bytes = DecodeLanes<Ops>(Ops::Load(in + Ops::kWidth * v), foreign);
      Ops::Store(out + 12 * kBlocks * v, Ops::Packed(bytes));
      bad = Ops::Or(bad, foreign);
    }
    // The block left alone and the last one, each in every lane: the same constants serve.
    const auto decodeBlock = [&](std::size_t chars, std::size_t bytes) {
      V foreign;
      Ops::StoreBlock(out + bytes, DecodeLanes<Ops>(Ops::LoadBlock(in + chars), foreign));
      bad = Ops::Or(bad, foreign);
    };
    if (alone) decodeBlock(16 * (before - 1), 12 * (before - 1));
    decodeBlock(lineLength - 16, 3 * groups - 12);
    if (Ops::Mask(bad) != 0) break;
  }
  return lines;
}

// DecodeShapedLines of lines of `lineLength` characters and `lineBreak`, in their shape.
template <typename Ops>
inline std::size_t DecodeLinesWith(const char* in, std::size_t size, std::size_t lineLength,
                                   std::string_view lineBreak, char* out, std::size_t room) {
  return WithLineShape(lineLength / 4, lineBreak, [&](auto shape) {
    return DecodeShapedLines<Ops>(in, size, shape, out, room);
  });
}

// The encoding lines loop of engine/archive/internal/base64_vector_blocks.h for one width: each
// line's whole blocks, a vector of them at a time and one alone when one is left, then its last one
// to three groups as the end of one more block that begins in the groups before them (written again
// with the same characters), then its line break.
template <typename Ops, typename Shape>
inline void EncodeShapedLines(const unsigned char* bytes, std::size_t lines, Shape shape,
                              char* out) {
  constexpr std::size_t kBlocks = Ops::kWidth / 16;  // the blocks of one vector
  const std::size_t groupsPerLine = shape.Groups();
  const std::string_view lineBreak = shape.Break();
  const char* in = reinterpret_cast<const char*>(bytes);
  const std::size_t blocks = groupsPerLine / 4;
  const std::size_t vectors = blocks / kBlocks;
  const bool alone = blocks % kBlocks != 0;
  const std::size_t back = (4 - groupsPerLine % 4) % 4;  // groups the last block goes back
  for (; lines > 0; --lines, in += 3 * groupsPerLine, out += 4 * groupsPerLine + lineBreak.size()) {
    for (std::size_t v = 0; v < vectors; ++v)
      Ops::Store(out + 16 * kBlocks * v,
                 EncodeLanes<Ops>(Ops::LoadBlockBytes(in + 12 * kBlocks * v)));
    // The block left alone and the last one, each in every lane: the same constants serve.
    const auto encodeBlock = [&](std::size_t from, std::size_t to) {
      Ops::StoreBlock(out + to, EncodeLanes<Ops>(Ops::LoadBlock(in + from)));
    };
    if (alone) encodeBlock(12 * (blocks - 1), 16 * (blocks - 1));
    if (back > 0) encodeBlock(12 * blocks - 3 * back, 16 * blocks - 4 * back);
    for (std::size_t i = 0; i < lineBreak.size(); ++i) out[4 * groupsPerLine + i] = lineBreak[i];
  }
}

// EncodeShapedLines of lines of `groupsPerLine` groups and `lineBreak`, in their shape.
template <typename Ops>
inline void EncodeLinesWith(const unsigned char* in, std::size_t lines, std::size_t groupsPerLine,
                            std::string_view lineBreak, char* out) {
  WithLineShape(groupsPerLine, lineBreak,
                [&](auto shape) { EncodeShapedLines<Ops>(in, lines, shape, out); });
}
#endif

}  // namespace
}  // namespace carvemontrix::base64_lanes
