// The desktop run on its own buffer, the hidden rich edit control, over the sample site and
// pages of the shapes the control handles in its own way (long CR LF pages it takes in many
// pieces, mixed line breaks, a lone CR at the end): every file ends as the command-line
// cleaner's step (CleanFileAtPath with the memory buffer, marking the files with nothing to
// remove as the desktop program and --mark-clean do) leaves a copy of it, ".old" included, or
// is refused for the same reason. The step runs here in the test, since the command-line
// program cannot be started from a test under Wine. The one file the control may not hold, a
// page with a zero byte, is refused by the desktop run and left as it was.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/clean_file.h"
#include "engine/text/memory_edit_buffer.h"
#include "engine/text/rich_edit_buffer_win.h"
#include "tests/desktop/desktop_run_fixture.h"

namespace carvemontrix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A page of the bakery's news with `paragraphs` paragraphs of varying length, so that its line
// breaks fall at every offset around the control's 4,096-byte pieces, and an injected iframe,
// script or link every few of them. Its own lines end in `lineBreak`, the injected ones in
// `injectedBreak`, and its last one in `end`.
std::string NewsPage(int paragraphs, std::string_view lineBreak, std::string_view injectedBreak,
                     std::string_view end) {
  std::string page = "<html>"s.append(lineBreak);
  // "Свежий хлеб" in code page 1251, the desktop program's.
  page.append("<head><title>\xD1\xE2\xE5\xE6\xE8\xE9 \xF5\xEB\xE5\xE1</title></head>")
      .append(lineBreak)
      .append("<body>")
      .append(lineBreak);
  for (int i = 0; i < paragraphs; ++i) {
    page.append("<p>News ")
        .append(std::to_string(i))
        .append(std::string(static_cast<std::size_t>(i * 7 % 61), 'x'))
        .append(" <a href=\"news/")
        .append(std::to_string(i))
        .append(".html\">more</a></p>")
        .append(lineBreak);
    if (i % 7 == 3)
      page.append("<iframe src=\"http://counter.example.net/c.php?")
          .append(std::to_string(i))
          .append("\" width=1 height=1></iframe>")
          .append(injectedBreak);
    if (i % 11 == 5)
      page.append("<script type=\"text/javascript\">")
          .append(injectedBreak)
          .append("document.write(unescape('%3Cb%3E'));")
          .append(injectedBreak)
          .append("</script>")
          .append(injectedBreak);
    if (i % 13 == 8)
      page.append("<a href=\"http://pills.example.org/\">pills</a>").append(lineBreak);
  }
  return page.append("</body>").append(lineBreak).append("</html>").append(end);
}

constexpr std::string_view kPieces = "pieces/crlf.htm";
constexpr std::string_view kZeroByte = "zero.htm";
constexpr std::string_view kReadOnly = "locked.htm";

const std::vector<std::pair<std::string, std::string>>& ExtraPages() {
  static const std::vector<std::pair<std::string, std::string>> pages = {
      {std::string(kPieces), NewsPage(600, "\r\n", "\r\n", "\r\n")},
      // The usual infected page: its own lines end in CR LF, the injected ones in LF.
      {"pieces/mixed.html", NewsPage(600, "\r\n", "\n", "\r\n")},
      {"mixed/lone_cr.htm", NewsPage(40, "\r\n", "\n", "\r")},
      {"lf/news.html", NewsPage(300, "\n", "\n", "\n")},
      {std::string(kZeroByte), "<html>\r\n<p>a\0<iframe></iframe>b</p>\r\n</html>\r\n"s},
      {std::string(kReadOnly), NewsPage(20, "\r\n", "\n", "\r\n")},
  };
  return pages;
}

// What the list shows for the report of a file.
RowState StateShownFor(FileResult result) {
  switch (result) {
    case FileResult::Cleaned:
    case FileResult::NothingFound:  // marked all the same
      return RowState::Cleaned;
    case FileResult::AlreadyCleaned:
      return RowState::AlreadyCleaned;
    default:
      return RowState::NotProcessed;
  }
}

class RunMatchesCliOnRichEdit : public DesktopRunFixture<RichEditBuffer> {
 protected:
  // The command-line cleaner's step over every file of the copy, with the options the menu
  // shows and the desktop program's settings: the reports by each file's path relative to the
  // copy.
  std::map<std::string, FileReport> CleanInMemory(const TempFolder& site) {
    const CleaningOptions options = ReadCleaningOptions(window_);
    MemoryEditBuffer buffer;
    BackupNames backups;
    NoProgress progress;
    std::map<std::string, FileReport> reports;
    for (const std::string& path : FilesOf(*system_, site)) {
      reports[fs::path(path).lexically_relative(site.path()).generic_string()] =
          CleanFileAtPath(*system_, path, options, buffer, progress, backups, {});
    }
    return reports;
  }
};

bool IsReadOnly(const TempFolder& site) {
  return (::GetFileAttributesA(site.File(kReadOnly).c_str()) & FILE_ATTRIBUTE_READONLY) != 0;
}

TEST_F(RunMatchesCliOnRichEdit, SameBytesAndRefusalsAsTheMemoryBufferStep) {
  ASSERT_GT(ExtraPages()[0].second.size(), 10u * 4096);
  const std::string zeroByte(kZeroByte);
  const std::string zeroByteOld = fs::path(zeroByte).replace_extension(".old").generic_string();
  const struct {
    std::vector<MenuItem> unchecked;
    std::vector<MenuItem> checked;
  } cases[] = {
      {{}, {}},
      {{}, {MenuItem::KeepOldFile}},
      {{MenuItem::RemoveHttp}, {MenuItem::KeepOldFile, MenuItem::AllowRepeatedProcessing}},
  };
  for (const auto& c : cases) {
    Choose(c.unchecked, c.checked);
    const std::string name = "case " + std::to_string(&c - cases);
    SiteCopies site(ExtraPages());
    for (const TempFolder* copy : {&site.desktop, &site.cli})
      ASSERT_TRUE(::SetFileAttributesA(copy->File(kReadOnly).c_str(), FILE_ATTRIBUTE_READONLY));
    const auto original = site.desktop.Snapshot();
    // The second time round every file cleaned holds the marker.
    for (int pass = 1; pass <= 2; ++pass) {
      const std::string label = name + " pass " + std::to_string(pass);
      RunDesktop(site.desktop);
      const std::map<std::string, FileReport> reports = CleanInMemory(site.cli);
      ASSERT_EQ(list_.rows.size(), reports.size()) << label;
      for (const FakeFileList::Row& row : list_.rows) {
        const std::string file =
            fs::path(row.path).lexically_relative(site.desktop.path()).generic_string();
        ASSERT_EQ(reports.count(file), 1u) << label << " " << file;
        if (file == zeroByte) {
          EXPECT_EQ(row.state, RowState::NotProcessed) << label;
          EXPECT_NE(row.reason.find("zero byte"), std::string::npos) << label << " " << row.reason;
          continue;
        }
        const FileReport& report = reports.at(file);
        EXPECT_EQ(row.state, StateShownFor(report.result)) << label << " " << file;
        const std::string& reason = report.result == FileResult::Failed          ? report.error
                                    : report.result == FileResult::NotApplicable ? report.reason
                                                                                 : std::string();
        EXPECT_EQ(row.reason, reason) << label << " " << file;
      }
      // Cleaned again, the page has nothing left to remove.
      EXPECT_EQ(reports.at(std::string(kPieces)).result,
                pass == 1                                              ? FileResult::Cleaned
                : ReadCleaningOptions(window_).allowRepeatedProcessing ? FileResult::NothingFound
                                                                       : FileResult::AlreadyCleaned)
          << label;
      EXPECT_EQ(reports.at(std::string(kReadOnly)).result, FileResult::Failed) << label;

      auto desktop = site.desktop.Snapshot();
      auto memory = site.cli.Snapshot();
      // The memory buffer keeps a zero byte and cleans the page; the control may not hold it.
      EXPECT_TRUE(desktop.at(zeroByte) == original.at(zeroByte)) << label;
      EXPECT_EQ(desktop.count(zeroByteOld), 0u) << label;
      EXPECT_FALSE(memory.at(zeroByte) == original.at(zeroByte)) << label;
      for (auto* files : {&desktop, &memory}) {
        files->erase(zeroByte);
        files->erase(zeroByteOld);
      }
      ASSERT_EQ(desktop.size(), memory.size()) << label;
      for (const auto& [file, bytes] : memory) {
        ASSERT_EQ(desktop.count(file), 1u) << label << " " << file;
        EXPECT_TRUE(desktop.at(file) == bytes) << label << " " << file;
      }
      EXPECT_NE(desktop.at(std::string(kPieces)), original.at(std::string(kPieces))) << label;
      EXPECT_EQ(desktop.at(std::string(kReadOnly)), original.at(std::string(kReadOnly))) << label;
      EXPECT_TRUE(IsReadOnly(site.desktop)) << label;
      EXPECT_TRUE(IsReadOnly(site.cli)) << label;
    }
    for (const TempFolder* copy : {&site.desktop, &site.cli})
      ::SetFileAttributesA(copy->File(kReadOnly).c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

}  // namespace
}  // namespace carvemontrix::test
