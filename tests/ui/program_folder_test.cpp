// ProgramFolder: the executable's folder, always ending in "\".
#include "ui/program_folder.h"

#include <gtest/gtest.h>

namespace carvemontrix::ui {
namespace {

TEST(ProgramFolder, CutAfterTheLastBackslash) {
  const struct {
    std::string modulePath;
    std::string folder;
  } cases[] = {
      {"C:\\Tools\\Carvemontrix\\carvemontrix.exe", "C:\\Tools\\Carvemontrix\\"},
      {"C:\\carvemontrix.exe", "C:\\"},  // a drive's root keeps its single "\"
      {"\\\\server\\share\\carvemontrix.exe", "\\\\server\\share\\"},
      {"D:\\site.ru\\carvemontrix.exe", "D:\\site.ru\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgramFolderOf(c.modulePath), c.folder);
}

}  // namespace
}  // namespace carvemontrix::ui
