// A signal that comes while a page is being cleaned or put back ends the run inside that page:
// nothing of the page is written, it is not counted as done, and the run says it was stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <string>
#include <vector>

#include "engine/fs/file_system.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/in_process_cli.h"
#include "tests/support/temp_folder.h"

namespace carvemontrix::test {
namespace {

// The signal handler's note, as the run reads it.
std::atomic<int> signalled{0};
int Signalled() { return signalled.load(); }

// Scripts each unlike the others, many times more than a cleaning removes between two looks
// at whether it is to stop.
std::string PageOfScripts() {
  std::string page = "<html>";
  for (int i = 0; i < 20000; ++i) page += "<script>" + std::to_string(i) + "</script>";
  return page + "</html>";
}

TEST(CliInterruption, ASignalWhileAPageIsWorkedOnEndsTheRunThereAndWritesNothing) {
  const struct {
    const char* what;
    std::vector<std::string> before;  // a run that makes what this one works from
    std::vector<std::string> run;
  } cases[] = {
      {"cleaning", {}, {}},
      {"a dry run", {}, {"-n"}},
      {"--diff", {}, {"--diff"}},
      {"--census", {}, {"-n", "--census"}},
      {"a keep-list", {}, {"--keep-file", "keep.txt"}},
      {"--backup-dir", {}, {"--backup-dir", "bk"}},
      {"--restore", {"--backup-dir", "bk"}, {"--restore", "bk"}},
      {"--restore-old", {"--backup"}, {"--restore-old"}},
  };
  const std::string page = PageOfScripts();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string path = folder.Write("page.html", page);
    folder.Write("keep.txt", "host:example.com\n");
    const auto system = MakeSystemFileSystem();
    const auto withFolder = [&](std::vector<std::string> words) {
      for (std::string& word : words)
        if (word == "bk" || word == "keep.txt") word = folder.File(word);
      if (words.empty() || words[0] != "--restore") words.push_back(path);
      return words;
    };
    std::string errors;
    if (!c.before.empty()) {
      ASSERT_EQ(RunCliInProcess(withFolder(c.before), *system, errors), 0) << errors;
    }
    const std::string held = folder.Read("page.html");
    // The signal comes as the page is read, once the run has looked for one before the page.
    FaultyFileSystem files(*system);
    signalled = 0;
    files.Before(FileOperation::ReadFile, "page.html", [] { signalled = SIGINT; });
    const int code = RunCliInProcess(withFolder(c.run), files, errors, Signalled);
    EXPECT_TRUE(files.Called(FileOperation::ReadFile, "page.html"));
    EXPECT_EQ(code, 128 + SIGINT) << errors;
    EXPECT_NE(errors.find("interrupted: 0 of 1 files done"), std::string::npos) << errors;
    EXPECT_TRUE(folder.Read("page.html") == held);
    EXPECT_FALSE(files.Called(FileOperation::CommitTemp, "page.html"));
    for (const std::string& name : folder.Names())
      EXPECT_EQ(name.find(".carvemontrix-"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace carvemontrix::test
