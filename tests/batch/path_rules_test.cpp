// The path rules: a file's extension from its own name, joining, the scan's extension list.
#include "batch/path_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace carvemontrix::test {
namespace {

const std::string S(1, kPathSeparator);

TEST(PathRules, ExtensionIsTakenFromTheFilesOwnName) {
  const struct {
    std::string path;
    std::string extension;
  } cases[] = {
      {"index.html", ".html"},
      {"site" + S + "index.HTM", ".HTM"},
      {"archive.tar.mht", ".mht"},
      {"example.com" + S + "readme", ""},
      {"example.com" + S + "pages.v2" + S + "index", ""},
      {"site" + S + ".htm", ".htm"},
      {"name.", "."},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtensionOf(c.path), c.extension) << c.path;
}

TEST(PathRules, JoinPutsOneSeparatorBetween) {
  EXPECT_EQ(JoinPath("site", "a.htm"), "site" + S + "a.htm");
  EXPECT_EQ(JoinPath("site" + S, "a.htm"), "site" + S + "a.htm");
  EXPECT_EQ(JoinPath("", "a.htm"), "a.htm");
  EXPECT_EQ(FileNameOf("site" + S + "a.htm"), "a.htm");
  EXPECT_EQ(FileNameOf("a.htm"), "a.htm");
}

TEST(PathRules, FolderOfAFileIsWhatPrecedesItsName) {
  EXPECT_EQ(FolderOfFile("site" + S + "pages" + S + "a.htm"), "site" + S + "pages");
  EXPECT_EQ(FolderOfFile("site" + S + S + "a.htm"), "site");
  EXPECT_EQ(FolderOfFile("a.htm"), ".");
  EXPECT_EQ(FolderOfFile(S + "a.htm"), S);
}

TEST(PathRules, ScanAcceptsSixExtensionsIgnoringCase) {
  for (const char* accepted :
       {".htm", ".html", ".dhtml", ".shtml", ".phtml", ".mht", ".PHTML", ".Mht", ".HtMl"})
    EXPECT_TRUE(IsAcceptedExtension(accepted)) << accepted;
  for (const char* refused :
       {"", ".", ".shtm", ".dhtm", ".txt", ".mhtml", ".htmx", "htm", ".ht", ".mht "})
    EXPECT_FALSE(IsAcceptedExtension(refused)) << refused;
}

TEST(PathRules, WebArchivesAreMhtAndMhtmlIgnoringCase) {
  for (const char* archive : {".mht", ".MHT", ".mhtml", ".MHTml"})
    EXPECT_TRUE(IsWebArchiveExtension(archive)) << archive;
  for (const char* other : {"", ".htm", ".html", ".mh", ".mhtm", ".mhtmlx", "mht"})
    EXPECT_FALSE(IsWebArchiveExtension(other)) << other;
}

#ifndef _WIN32
TEST(PathRules, BackslashIsPartOfAPosixName) {
  EXPECT_EQ(ExtensionOf("odd.dir\\name"), ".dir\\name");
  EXPECT_EQ(FileNameOf("a/b\\c.htm"), "b\\c.htm");
}
#else
TEST(PathRules, BothSlashesSeparateOnWindows) {
  EXPECT_EQ(ExtensionOf("C:\\site.v2/index"), "");
  EXPECT_EQ(FileNameOf("C:\\site/a.htm"), "a.htm");
}
#endif

}  // namespace
}  // namespace carvemontrix::test
