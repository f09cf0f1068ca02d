// Paths as text: joining a folder and a name, a file's name and folder, the names of a relative
// path.
#include "engine/fs/paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace carvemontrix::test {
namespace {

// Checks the path functions on plain strings. Expected results are built from the platform's own
// separator, so the first two tests hold on POSIX and Windows alike, and the #ifndef picks the
// cases where the two differ. The splitting cases write "/" outright, which separates names on
// both.
const std::string S(1, kPathSeparator);

TEST(Paths, JoinPutsOneSeparatorBetween) {
  EXPECT_EQ(JoinPath("site", "a.htm"), "site" + S + "a.htm");
  EXPECT_EQ(JoinPath("site" + S, "a.htm"), "site" + S + "a.htm");
  EXPECT_EQ(JoinPath("", "a.htm"), "a.htm");
  EXPECT_EQ(FileNameOf("site" + S + "a.htm"), "a.htm");
  EXPECT_EQ(FileNameOf("a.htm"), "a.htm");
}

TEST(Paths, FolderOfAFileIsWhatPrecedesItsName) {
  EXPECT_EQ(FolderOfFile("site" + S + "pages" + S + "a.htm"), "site" + S + "pages");
  // The whole run of separators before the name goes, not just the last one.
  EXPECT_EQ(FolderOfFile("site" + S + S + "a.htm"), "site");
  EXPECT_EQ(FolderOfFile("a.htm"), ".");
  // The root keeps its separator; without it the folder would be an empty string.
  EXPECT_EQ(FolderOfFile(S + "a.htm"), S);
}

#ifndef _WIN32
TEST(Paths, BackslashIsPartOfAPosixName) {
  EXPECT_EQ(FileNameOf("a/b\\c.htm"), "b\\c.htm");
  EXPECT_EQ(JoinPath("a\\", "b"), "a\\/b");
  EXPECT_EQ(JoinPath("c:", "b"), "c:/b");
}
#else
TEST(Paths, BothSlashesSeparateOnWindows) {
  EXPECT_EQ(FileNameOf("C:\\site/a.htm"), "a.htm");
  EXPECT_EQ(JoinPath("C:\\site/", "a.htm"), "C:\\site/a.htm");
}

TEST(Paths, ADriveAloneTakesTheNameInItsCurrentFolder) {
  // A separator added here would name a file in the drive's root instead.
  EXPECT_EQ(JoinPath("C:", "a.htm"), "C:a.htm");
  EXPECT_EQ(JoinPath("C:\\", "a.htm"), "C:\\a.htm");
}
#endif

TEST(Paths, ARelativePathSplitsIntoTheNamesBelowItsFolder) {
  const struct {
    std::string relative;
    // False when no name remains or any part is "..", even in "site/../a.htm", which would stay
    // inside.
    bool below;
    std::vector<std::string> names;
  } cases[] = {
      {"a.htm", true, {"a.htm"}},
      {"site/pages/a.htm", true, {"site", "pages", "a.htm"}},
      {"site//./pages/", true, {"site", "pages"}},
      {"./a.htm", true, {"a.htm"}},
      {"..a/b..", true, {"..a", "b.."}},
      {"", false, {}},
      {".", false, {}},
      {"//", false, {}},
      {"..", false, {}},
      {"site/../a.htm", false, {}},
      {"site/..", false, {}},
      {"../site/a.htm", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.relative);
    // Starts filled, so a refused path must also clear the list.
    std::vector<std::string> names{"left over"};
    EXPECT_EQ(SplitRelativePath(c.relative, names), c.below);
    EXPECT_EQ(names, c.names);
  }
}

}  // namespace
}  // namespace carvemontrix::test
