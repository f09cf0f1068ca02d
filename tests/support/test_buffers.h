// The buffers every engine test runs on: MemoryEditBuffer everywhere, and on Windows the rich
// edit buffer too, so that both are held to the same cleaned text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/edit_buffer.h"
#include "engine/file_system.h"

namespace carvemontrix::testing {

enum class BufferKind { Memory, RichEdit };

std::vector<BufferKind> TestedBufferKinds();
std::unique_ptr<EditBuffer> MakeBuffer(BufferKind kind, FileSystem& files);
std::string BufferKindName(const ::testing::TestParamInfo<BufferKind>& info);
// Lets GoogleTest print a kind by its name.
void PrintTo(BufferKind kind, std::ostream* out);

// A fixture that gives each test a fresh buffer of the kind under test.
class BufferTest : public ::testing::TestWithParam<BufferKind> {
 protected:
  std::unique_ptr<FileSystem> files_ = MakeSystemFileSystem();
  std::unique_ptr<EditBuffer> buffer_ = MakeBuffer(GetParam(), *files_);

  // Loads `text` as the buffer's whole text.
  void Put(const std::string& text) { buffer_->SetText(text); }
  std::string Text() { return buffer_->GetText(); }
};

#define CARVEMONTRIX_INSTANTIATE_FOR_BUFFERS(Suite)                                    \
  INSTANTIATE_TEST_SUITE_P(Buffers, Suite,                                             \
                           ::testing::ValuesIn(::carvemontrix::testing::TestedBufferKinds()), \
                           ::carvemontrix::testing::BufferKindName)

}  // namespace carvemontrix::testing
