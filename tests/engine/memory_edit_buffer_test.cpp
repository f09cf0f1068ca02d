// What only the byte-exact buffer promises: every byte kept, and the text limit.
#include "engine/memory_edit_buffer.h"

#include <gtest/gtest.h>

#include "tests/support/buffer_files.h"
#include "tests/support/temp_folder.h"

namespace carvemontrix::test {
namespace {

TEST(MemoryEditBuffer, KeepsEveryByteOfAFileThroughLoadAndSave) {
  TempFolder folder;
  std::string bytes = "a\r\nb\rc\nd";
  bytes += std::string("\0\0x\0", 4);
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  const std::string path = folder.Write("all.htm", bytes);
  auto files = MakeSystemFileSystem();
  MemoryEditBuffer buffer;
  ASSERT_TRUE(LoadPath(buffer, *files, path));
  EXPECT_EQ(buffer.TextLength(), static_cast<Position>(bytes.size()));
  EXPECT_EQ(buffer.GetText(), bytes);
  // A zero byte does not hide what follows it from a search.
  EXPECT_EQ(buffer.SearchText("x", 0, buffer.TextLength() - 1, SearchDirection::Forward), 10);
  ASSERT_TRUE(SavePath(buffer, *files, folder.File("copy.htm")));
  EXPECT_EQ(folder.Read("copy.htm"), bytes);
}

TEST(MemoryEditBuffer, RefusesAFileLongerThanItsLimit) {
  TempFolder folder;
  const std::string path = folder.Write("big.htm", "0123456789X");
  auto files = MakeSystemFileSystem();
  MemoryEditBuffer buffer;
  buffer.SetTextLimit(10);
  EXPECT_FALSE(LoadPath(buffer, *files, path).ok());
  EXPECT_EQ(buffer.TextLength(), 0);
  buffer.SetTextLimit(11);
  EXPECT_TRUE(LoadPath(buffer, *files, path).ok());
}

}  // namespace
}  // namespace carvemontrix::test
