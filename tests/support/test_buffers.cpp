/*
 * Lists the buffer kinds a platform can test, makes a buffer of a kind, and loads a fixture's
 * text. Put tries the buffer under test first and moves buffer_ to a memory buffer when the text
 * does not come back exactly.
 */
#include "tests/support/test_buffers.h"

#include "engine/text/memory_edit_buffer.h"
#include "tests/support/buffer_files.h"
#include "tests/support/temp_folder.h"
#ifdef _WIN32
#include "engine/text/rich_edit_buffer_win.h"
#endif

namespace carvemontrix::test {

std::vector<BufferKind> TestedBufferKinds() {
#ifdef _WIN32
  return {BufferKind::Memory, BufferKind::RichEdit};
#else
  return {BufferKind::Memory};
#endif
}

std::unique_ptr<EditBuffer> MakeBuffer(BufferKind kind) {
  switch (kind) {
    case BufferKind::Memory:
      return std::make_unique<MemoryEditBuffer>();
    case BufferKind::RichEdit:
#ifdef _WIN32
      return std::make_unique<RichEditBuffer>();
#else
      // Without the Windows control this kind ends in the null pointer below.
      break;
#endif
  }
  return nullptr;
}

void BufferTest::Put(const std::string& text) {
  // An earlier Put may have left buffer_ on the fallback.
  buffer_ = tested_.get();
  buffer_->SetText(text);
  if (buffer_->GetText() == text) return;
  TempFolder folder;
  EXPECT_FALSE(SavePath(*buffer_, *files_, folder.File("changed.htm")).ok())
      << "a text the buffer did not hold exactly was written";
  // A refused save must not leave even an empty file behind.
  EXPECT_TRUE(folder.Names().empty());
  if (!fallback_) fallback_ = MakeBuffer(BufferKind::Memory);
  buffer_ = fallback_.get();
  buffer_->SetText(text);
}

std::string BufferKindName(const ::testing::TestParamInfo<BufferKind>& info) {
  return info.param == BufferKind::Memory ? "Memory" : "RichEdit";
}

void PrintTo(BufferKind kind, std::ostream* out) {
  *out << (kind == BufferKind::Memory ? "Memory" : "RichEdit");
}

}  // namespace carvemontrix::test
