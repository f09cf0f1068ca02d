// The buffers every engine test runs on: MemoryEditBuffer everywhere, and on Windows the rich
// edit buffer too, so that both are held to the same cleaned text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/fs/file_system.h"
#include "engine/text/edit_buffer.h"

namespace carvemontrix::test {

enum class BufferKind { Memory, RichEdit };

std::vector<BufferKind> TestedBufferKinds();
std::unique_ptr<EditBuffer> MakeBuffer(BufferKind kind);
std::string BufferKindName(const ::testing::TestParamInfo<BufferKind>& info);
// Lets GoogleTest print a kind by its name.
void PrintTo(BufferKind kind, std::ostream* out);

// A fixture that gives each test a fresh buffer of the kind under test.
//
// The rich edit control holds exactly only the texts it gives back byte for byte: none that
// mixes line breaks of more than one kind, for instance, since it writes every break alike. The
// desktop program never writes any other text, so neither does a test compare one: Put checks
// that the control refuses to save such a text and goes on with the case in a memory buffer.
// Every text the control does hold must be cleaned to exactly the same bytes in both buffers.
class BufferTest : public ::testing::TestWithParam<BufferKind> {
 protected:
  // Loads `text` as the buffer's whole text; buffer_ then points to the buffer holding it.
  void Put(const std::string& text);
  std::string Text() { return buffer_->GetText(); }

  std::unique_ptr<FileSystem> files_ = MakeSystemFileSystem();

 private:
  std::unique_ptr<EditBuffer> tested_ = MakeBuffer(GetParam());
  std::unique_ptr<EditBuffer> fallback_;  // for texts the rich edit control does not hold

 protected:
  EditBuffer* buffer_ = tested_.get();
};

#define CARVEMONTRIX_INSTANTIATE_FOR_BUFFERS(Suite)                                        \
  INSTANTIATE_TEST_SUITE_P(Buffers, Suite,                                                 \
                           ::testing::ValuesIn(::carvemontrix::test::TestedBufferKinds()), \
                           ::carvemontrix::test::BufferKindName)

}  // namespace carvemontrix::test
