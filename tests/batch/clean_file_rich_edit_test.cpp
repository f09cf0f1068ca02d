// The per-file step on the desktop program's buffer: a page the rich edit control cannot hold
// exactly is reported as failed and left exactly as it was; one it holds, whatever its line
// breaks, is cleaned to the bytes the memory buffer makes of it.
#include <gtest/gtest.h>

#include <string>

#include "batch/clean_file.h"
#include "engine/text/memory_edit_buffer.h"
#include "engine/text/rich_edit_buffer_win.h"
#include "tests/support/temp_folder.h"

namespace carvemontrix::test {
namespace {

using namespace std::string_literals;

class CleanFileInRichEdit : public ::testing::Test {
 protected:
  FileReport Clean(const std::string& path) {
    BackupNames backups;
    NoProgress progress;
    return CleanFileAtPath(*files_, path, options_, buffer_, progress, backups, {});
  }

  // What the per-file step makes of `page` with the memory buffer the command-line cleaner uses.
  std::string CleanInMemory(const std::string& page) {
    TempFolder folder;
    MemoryEditBuffer buffer;
    BackupNames backups;
    NoProgress progress;
    CleanFileAtPath(*files_, folder.Write("page.htm", page), options_, buffer, progress, backups,
                    {});
    return folder.Read("page.htm");
  }

  std::unique_ptr<FileSystem> files_ = MakeSystemFileSystem();
  RichEditBuffer buffer_;
  CleaningOptions options_;
};

TEST_F(CleanFileInRichEdit, CleansAPageAndFindsItsMarkerNextTime) {
  options_.keepOldFile = true;
  const struct {
    std::string page;
    std::string cleaned;
  } cases[] = {
      {"<html>\r\n<iframe src=http://x></iframe><p>text</p>\r\n</html>",
       "<html>\r\n<p>text</p>\r\n</html><!--Carvemontrix-->"},
      // A page saved with LF line breaks is written with LF only.
      {"<html>\n<iframe src=http://x\n></iframe><p>text</p>\n</html>\n",
       "<html>\n<p>text</p>\n</html>\n<!--Carvemontrix-->"},
      // On one line, where TextLength and the control agree on where the text ends.
      {"<html><iframe src=http://x></iframe><p>a page on one line</p></html>",
       "<html><p>a page on one line</p></html><!--Carvemontrix-->"},
      // The usual infected page: its own lines end in CR LF, the injected ones in LF; each
      // break that stays is written as it was.
      {"<html>\r\n<script>\ngo()\n</script>\n<p>a</p>\r\n<iframe>\r\n</iframe>\n</html>\r",
       "<html>\r\n\n<p>a</p>\r\n\n</html>\r<!--Carvemontrix-->"},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    const std::string path = folder.Write("index.html", c.page);
    EXPECT_EQ(Clean(path).result, FileResult::Cleaned);
    EXPECT_EQ(folder.Read("index.html"), c.cleaned);
    EXPECT_EQ(folder.Read("index.old"), c.page);
    EXPECT_EQ(CleanInMemory(c.page), c.cleaned);

    EXPECT_EQ(Clean(path).result, FileResult::AlreadyCleaned) << c.cleaned;
    EXPECT_EQ(folder.Read("index.html"), c.cleaned);
  }
}

TEST_F(CleanFileInRichEdit, APageTheControlCannotHoldIsLeftAsItWas) {
  options_.keepOldFile = true;
  const struct {
    std::string page;
    const char* reason;
  } cases[] = {
      {"<p>a\0<iframe></iframe>b</p>"s, "zero byte"},
      {std::string(static_cast<std::size_t>(kRichEditTextLimit) + 1, 'a') + "<iframe></iframe>",
       "text limit"},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    const std::string path = folder.Write("page.htm", c.page);
    const FileReport report = Clean(path);
    EXPECT_EQ(report.result, FileResult::Failed) << c.reason;
    EXPECT_NE(report.error.find(c.reason), std::string::npos) << report.error;
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"page.htm"}) << c.reason;
    EXPECT_TRUE(folder.Read("page.htm") == c.page) << c.reason;
  }
}

}  // namespace
}  // namespace carvemontrix::test
