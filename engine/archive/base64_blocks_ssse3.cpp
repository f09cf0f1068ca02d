// Compiled for SSSE3 (see engine/CMakeLists.txt); called only where the processor has it.
#include "engine/archive/internal/base64_vector_blocks.h"
#include "engine/archive/internal/base64_vector_lanes.h"

namespace carvemontrix {

using namespace base64_lanes;

std::size_t DecodeBlocksSsse3(const char* in, std::size_t blocks, char* out) {
  return DecodeSingleBlocks(in, 0, blocks, out);
}

std::size_t DecodeLinesSsse3(const char* in, std::size_t size, std::size_t lineLength,
                             std::string_view lineBreak, char* out, std::size_t room) {
  return DecodeLinesWith<NarrowOps>(in, size, lineLength, lineBreak, out, room);
}

void EncodeBlocksSsse3(const unsigned char* in, std::size_t blocks, char* out) {
  EncodeSingleBlocks(in, 0, blocks, out);
}

void EncodeLinesSsse3(const unsigned char* in, std::size_t lines, std::size_t groupsPerLine,
                      std::string_view lineBreak, char* out) {
  EncodeLinesWith<NarrowOps>(in, lines, groupsPerLine, lineBreak, out);
}

std::size_t FindAnyQuadSsse3(const char* text, std::size_t size, std::size_t from,
                             const char (&quads)[3][4]) {
  return FindAnyQuadWith<NarrowOps>(text, size, from, quads);
}

}  // namespace carvemontrix
