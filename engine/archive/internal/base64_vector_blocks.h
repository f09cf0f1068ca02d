// The vector loops of the Base64 codec on x86-64, over blocks of four groups (sixteen
// characters, twelve bytes): one block at a time with SSSE3, two at a time with AVX2. Each
// lives in a file of its own compiled for that processor
// (engine/archive/internal/base64_vector_lanes.h holds the steps both share); the codec takes the
// widest set of them the processor can run, once. Both give the same bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace carvemontrix {

// Decodes `blocks` blocks at `in`, storing sixteen bytes per block (four past its twelve);
// stops before the first block that holds "=" and returns the blocks done. A character outside
// the alphabet becomes 63.
std::size_t DecodeBlocksSsse3(const char* in, std::size_t blocks, char* out);
std::size_t DecodeBlocksAvx2(const char* in, std::size_t blocks, char* out);

// Decodes lines of `lineLength` characters (a multiple of four, sixteen or more) at `in`, of
// `size` characters, each followed by `lineBreak`, while each is such a line and holds only
// characters of the alphabet (so no "=" and no line break either); writes three bytes for every
// group at `out` and four more behind a line's, and returns the lines done. It stops before a
// line whose bytes and those four would not fit in the `room` bytes at `out`, and a line not
// taken may have had bytes written for it there: `out` lies a line or more before `in`, or
// apart from it.
std::size_t DecodeLinesSsse3(const char* in, std::size_t size, std::size_t lineLength,
                             std::string_view lineBreak, char* out, std::size_t room);
std::size_t DecodeLinesAvx2(const char* in, std::size_t size, std::size_t lineLength,
                            std::string_view lineBreak, char* out, std::size_t room);

// Encodes `blocks` blocks at `in`, sixteen characters each, reading sixteen bytes per block.
void EncodeBlocksSsse3(const unsigned char* in, std::size_t blocks, char* out);
void EncodeBlocksAvx2(const unsigned char* in, std::size_t blocks, char* out);

// Encodes `lines` lines of `groupsPerLine` whole groups, four or more, at `in`, each followed by
// `lineBreak`, one after another at `out`; reads four bytes past the last line's. Nothing
// written may lie over what is still to be read.
void EncodeLinesSsse3(const unsigned char* in, std::size_t lines, std::size_t groupsPerLine,
                      std::string_view lineBreak, char* out);
void EncodeLinesAvx2(const unsigned char* in, std::size_t lines, std::size_t groupsPerLine,
                     std::string_view lineBreak, char* out);

// The first place at or after `from` in the `size` characters at `text` where one of the three
// `quads` (four characters each) stands, or npos.
std::size_t FindAnyQuadSsse3(const char* text, std::size_t size, std::size_t from,
                             const char (&quads)[3][4]);
std::size_t FindAnyQuadAvx2(const char* text, std::size_t size, std::size_t from,
                            const char (&quads)[3][4]);

// One width's loops, as the codec calls them.
struct Base64VectorLoops {
  std::size_t (*decodeBlocks)(const char* in, std::size_t blocks, char* out);
  std::size_t (*decodeLines)(const char* in, std::size_t size, std::size_t lineLength,
                             std::string_view lineBreak, char* out, std::size_t room);
  void (*encodeBlocks)(const unsigned char* in, std::size_t blocks, char* out);
  void (*encodeLines)(const unsigned char* in, std::size_t lines, std::size_t groupsPerLine,
                      std::string_view lineBreak, char* out);
  std::size_t (*findAnyQuad)(const char* text, std::size_t size, std::size_t from,
                             const char (&quads)[3][4]);
};
inline constexpr Base64VectorLoops kSsse3Loops{
    DecodeBlocksSsse3, DecodeLinesSsse3, EncodeBlocksSsse3, EncodeLinesSsse3, FindAnyQuadSsse3};
inline constexpr Base64VectorLoops kAvx2Loops{DecodeBlocksAvx2, DecodeLinesAvx2, EncodeBlocksAvx2,
                                              EncodeLinesAvx2, FindAnyQuadAvx2};

}  // namespace carvemontrix
