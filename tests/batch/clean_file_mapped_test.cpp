// A page large enough to be cleaned in a mapping of it: cleaned to the same bytes as in memory,
// and failed, never written, when its owner changes it beneath the mapping mid-clean.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "batch/clean_file.h"
#include "engine/html_page_cleaner.h"
#include "engine/text/memory_edit_buffer.h"
#include "tests/support/recorded_progress.h"
#include "tests/support/temp_folder.h"

namespace carvemontrix::test {
namespace {

// About 2 MB, an infection every few kilobytes: well above the size from which a file is mapped.
std::string LargeInfectedPage() {
  const std::string text(3000, 'x');
  const std::string injection =
      "<iframe src=http://x></iframe><script>go()</script><noscript>n</noscript> http://a ";
  std::string page = "<html>";
  while (page.size() < 2'000'000) page += text + injection;
  return page + "</html>";
}

// Does `change` to the file once, when the cleaner is about to remove its first fragment.
class ChangeAtFirstRemoval final : public FragmentObserver {
 public:
  explicit ChangeAtFirstRemoval(std::function<void()> change) : change_(std::move(change)) {}
  void TextBegins(CleanedText, EditBuffer&) override {}
  void FragmentRemoved(const Fragment&) override {
    if (change_) std::exchange(change_, nullptr)();
  }

 private:
  std::function<void()> change_;
};

class CleanMappedFile : public ::testing::Test {
 protected:
  FileReport Clean(const std::string& path) {
    return CleanFileAtPath(*files_, path, options_, buffer_, progress_, backups_, settings_);
  }

  TempFolder folder_;
  std::unique_ptr<FileSystem> files_ = MakeSystemFileSystem();
  MemoryEditBuffer buffer_;
  CleaningOptions options_;
  RecordedProgress progress_;
  BackupNames backups_;
  CleanFileSettings settings_;
};

TEST_F(CleanMappedFile, CleansToTheSameBytesAsInMemory) {
  const std::string page = LargeInfectedPage();
  MemoryEditBuffer inMemory;
  inMemory.SetText(page);
  FileOutcome outcome;
  NoProgress none;
  CleanHtmlPage({inMemory, options_, none, outcome});
  options_.keepOldFile = true;
  const std::string path = folder_.Write("index.html", page);
  ASSERT_EQ(Clean(path).result, FileResult::Cleaned);
  // Compared whole, not printed: the texts are megabytes long.
  EXPECT_TRUE(folder_.Read("index.html") == inMemory.GetText());
  EXPECT_TRUE(folder_.Read("index.old") == page);
}

TEST_F(CleanMappedFile, AFileChangedWhileItIsCleanedFailsAndIsNeverWritten) {
  struct Case {
    const char* name;
    // What its owner does to the file at `path`; what the file then holds.
    std::function<void(const std::string& path)> change;
    std::function<std::string(const std::string& page)> left;
  } cases[] = {
      {"truncated to nothing: every page read after it is past the end",
       [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 0), 0); },
       [](const std::string&) { return std::string(); }},
      {"cut to half: the pages of the second half are past the end",
       [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 1'000'000), 0); },
       [](const std::string& page) { return page.substr(0, 1'000'000); }},
      {"written over in place at the same size, which the mapping shows",
       [](const std::string& path) {
         const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::pwrite(fd, "<b>", 3, 1'500'000), 3);
         ::close(fd);
       },
       [](const std::string& page) { return std::string(page).replace(1'500'000, 3, "<b>"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string page = LargeInfectedPage();
    const std::string path = folder.Write("index.html", page);
    // Long unchanged, so that a change within the clock's tick still shows in its times.
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    ChangeAtFirstRemoval owner([&] { c.change(path); });
    FragmentObserver* const observers[] = {&owner};
    settings_.listeners.observers = observers;
    options_.keepOldFile = true;
    const FileReport report = Clean(path);
    EXPECT_EQ(report.result, FileResult::Failed);
    EXPECT_NE(report.error.find("changed while it was read"), std::string::npos) << report.error;
    // The file holds what its owner left there, and nothing else was put beside it.
    EXPECT_TRUE(folder.Read("index.html") == c.left(page));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"index.html"});
  }
}

}  // namespace
}  // namespace carvemontrix::test
