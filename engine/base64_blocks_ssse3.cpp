// Compiled for SSSE3 (see engine/CMakeLists.txt); called only where the processor has it.
#include "engine/base64_vector_blocks.h"
#include "engine/base64_vector_lanes.h"

namespace carvemontrix {

using namespace base64_lanes;

std::size_t DecodeBlocksSsse3(const char* in, std::size_t blocks, char* out) {
  // Starting at block 0 gives every block to the one-at-a-time loop; the AVX2 version passes the
  // index its pair loop reached.
  return DecodeSingleBlocks(in, 0, blocks, out);
}

void EncodeBlocksSsse3(const unsigned char* in, std::size_t blocks, char* out) {
  // Each block takes twelve bytes but reads sixteen, so two blocks use 24 bytes and need 28
  // readable; EncodeGroups limits the block count for this.
  EncodeSingleBlocks(in, 0, blocks, out);
}

}  // namespace carvemontrix
