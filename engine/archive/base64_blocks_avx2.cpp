// Compiled for AVX2 (see engine/CMakeLists.txt); called only where the processor has it.
#include "engine/archive/internal/base64_vector_blocks.h"
#include "engine/archive/internal/base64_vector_lanes.h"

namespace carvemontrix {

using namespace base64_lanes;

// Two blocks at a time while a block stays behind to write over the eight bytes a pair stores
// past its twenty-four; a pair that holds "=" and the last blocks go one at a time.
std::size_t DecodeBlocksAvx2(const char* in, std::size_t blocks, char* out) {
  std::size_t block = 0;
  for (; block + 3 <= blocks; block += 2) {
    const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 16 * block));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(chars, _mm256_set1_epi8(kPad))) != 0) break;
    __m256i foreign;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 12 * block),
                        WideOps::Packed(DecodeLanes<WideOps>(chars, foreign)));
  }
  return DecodeSingleBlocks(in, block, blocks, out);
}

std::size_t DecodeLinesAvx2(const char* in, std::size_t size, std::size_t lineLength,
                            std::string_view lineBreak, char* out, std::size_t room) {
  return DecodeLinesWith<WideOps>(in, size, lineLength, lineBreak, out, room);
}

void EncodeBlocksAvx2(const unsigned char* in, std::size_t blocks, char* out) {
  std::size_t block = 0;
  for (; block + 2 <= blocks; block += 2) {
    const __m256i bytes = WideOps::LoadBlockBytes(reinterpret_cast<const char*>(in + 12 * block));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16 * block), EncodeLanes<WideOps>(bytes));
  }
  EncodeSingleBlocks(in, block, blocks, out);
}

void EncodeLinesAvx2(const unsigned char* in, std::size_t lines, std::size_t groupsPerLine,
                     std::string_view lineBreak, char* out) {
  EncodeLinesWith<WideOps>(in, lines, groupsPerLine, lineBreak, out);
}

std::size_t FindAnyQuadAvx2(const char* text, std::size_t size, std::size_t from,
                            const char (&quads)[3][4]) {
  return FindAnyQuadWith<WideOps>(text, size, from, quads);
}

}  // namespace carvemontrix
