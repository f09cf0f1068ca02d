#include "tests/support/test_buffers.h"

#include "engine/memory_edit_buffer.h"

namespace carvemontrix::testing {

std::vector<BufferKind> TestedBufferKinds() { return {BufferKind::Memory}; }

std::unique_ptr<EditBuffer> MakeBuffer(BufferKind kind, FileSystem& files) {
  switch (kind) {
    case BufferKind::Memory:
      return std::make_unique<MemoryEditBuffer>(files);
    case BufferKind::RichEdit:
      break;
  }
  return nullptr;
}

std::string BufferKindName(const ::testing::TestParamInfo<BufferKind>& info) {
  return info.param == BufferKind::Memory ? "Memory" : "RichEdit";
}

void PrintTo(BufferKind kind, std::ostream* out) {
  *out << (kind == BufferKind::Memory ? "Memory" : "RichEdit");
}

}  // namespace carvemontrix::testing
