// carvemontrix-cli killed with SIGKILL at random moments while it cleans a tree of 1,000 files.
// Afterwards every file is wholly old or wholly new, a ".old" beside a new file holds the old
// bytes, the only other files are temporary ones of the files there, and a second run removes
// those and finishes the job.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/cli_program_test.h"

namespace carvemontrix::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFiles = 1000;
constexpr int kFolders = 10;
constexpr int kRounds = 4;

std::string Name(int i) { return "d" + std::to_string(i % kFolders) + "/p" + std::to_string(i); }
std::string PagePath(int i) { return Name(i) + ".html"; }
std::string BackupPath(int i) { return Name(i) + ".old"; }
// Sizes from a few dozen bytes to about 5 KB, so that some writes take more than one chunk.
std::string Page(int i) {
  return "<p>" + std::to_string(i) + "<iframe src=http://x></iframe><script>s()</script>" +
         std::string(static_cast<std::size_t>(i * 37 % 5000), 't') + "</p>";
}
std::string Cleaned(int i) {
  return "<p>" + std::to_string(i) + std::string(static_cast<std::size_t>(i * 37 % 5000), 't') +
         "</p><!--Carvemontrix-->";
}

class CliKilled : public ::testing::Test {
 protected:
  void SetUp() override { FindCliProgram(program_); }

  static void WriteTree(const TempFolder& folder) {
    for (int i = 0; i < kFiles; ++i) folder.Write(PagePath(i), Page(i));
  }
  static std::vector<std::string> Arguments(bool backup, int jobs) {
    std::vector<std::string> arguments{"--quiet", "--jobs", std::to_string(jobs)};
    if (backup) arguments.push_back("--backup");
    for (int i = 0; i < kFiles; ++i) arguments.push_back(PagePath(i));
    return arguments;
  }

  // How long a whole run of the same kind takes on a fresh tree: the span in which a kill falls.
  std::chrono::microseconds WholeRun(bool backup, int jobs) {
    TempFolder timing;
    WriteTree(timing);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(RunProgram(program_, Arguments(backup, jobs), timing.path()).exitCode, 0);
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  }

  std::string program_;
};

// Whether the file system of `folder` makes files without a name, as the cleaner's temporary
// files are made where it can.
bool MakesFilesWithoutAName(const TempFolder& folder) {
  const int fd = ::open(folder.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

TEST_F(CliKilled, EveryFileIsWhollyOldOrWhollyNew) {
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);

  const std::regex temporary(R"(\.carvemontrix-[A-Za-z0-9]{6})");
  int killedMidway = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool backup = round % 2 == 0;
    const int jobs = round < 2 ? 1 : 4;
    const std::chrono::microseconds span = WholeRun(backup, jobs);
    TempFolder folder;
    WriteTree(folder);
    const auto delay = std::chrono::microseconds(
        std::uniform_int_distribution<long long>(0, span.count())(random));
    {
      BackgroundProgram cli(program_, Arguments(backup, jobs), folder.path());
      std::this_thread::sleep_for(delay);
      if (cli.Kill()) ++killedMidway;
    }

    int renewed = 0;
    std::set<std::string> expectedNames;
    for (int i = 0; i < kFiles; ++i) {
      const std::string text = folder.Read(PagePath(i));
      const bool isNew = text == Cleaned(i);
      ASSERT_TRUE(isNew || text == Page(i)) << PagePath(i) << " is neither old nor new";
      expectedNames.insert(PagePath(i));
      if (isNew) ++renewed;
      if (backup && std::filesystem::exists(folder.path() / BackupPath(i))) {
        EXPECT_EQ(folder.Read(BackupPath(i)), Page(i)) << BackupPath(i);
        expectedNames.insert(BackupPath(i));
      } else {
        EXPECT_FALSE(backup && isNew) << PagePath(i) << " is new but has no backup";
      }
    }
    int leftovers = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
      if (!entry.is_regular_file()) continue;
      const std::string name = entry.path().lexically_relative(folder.path()).generic_string();
      if (expectedNames.count(name)) continue;
      const std::string leaf = entry.path().filename().string();
      ASSERT_TRUE(std::regex_match(leaf, temporary)) << "unexpected file " << name;
      // Its bytes, as far as they were written, are the new text of a page beside it, its
      // backup, or the old text the new one was swapped with an instant before; the page's
      // number opens each.
      const std::string bytes = ReadFile(entry.path());
      const int page = bytes.rfind("<p>", 0) == 0 ? std::atoi(bytes.c_str() + 3) : -1;
      const bool besideIt =
          page >= 0 && page < kFiles &&
          entry.path().parent_path() == (folder.path() / PagePath(page)).parent_path();
      EXPECT_TRUE(bytes.empty() ||
                  (besideIt && (Cleaned(page).starts_with(bytes) || Page(page).starts_with(bytes))))
          << name << " is not the temporary file of a file here";
      ++leftovers;
    }
    // A job holds at most its backup's temporary file and its cleaned text's. Where they have
    // no name until their rename, only the one being renamed can be left, and a job renames
    // one file at a time.
    EXPECT_LE(leftovers, MakesFilesWithoutAName(folder) ? jobs : 2 * jobs);

    const ProgramResult again = RunProgram(program_, Arguments(backup, jobs), folder.path());
    EXPECT_EQ(again.exitCode, 0) << again.errors;
    std::size_t names = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
      names += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(names, static_cast<std::size_t>(backup ? 2 * kFiles : kFiles));
    for (int i = 0; i < kFiles; ++i) {
      ASSERT_EQ(folder.Read(PagePath(i)), Cleaned(i)) << PagePath(i);
      if (backup) {
        ASSERT_EQ(folder.Read(BackupPath(i)), Page(i)) << BackupPath(i);
      }
    }
    const std::string name = "round" + std::to_string(round);
    RecordProperty(name + "_renewed", renewed);
    RecordProperty(name + "_leftovers", leftovers);
  }
  // Most kills land while the program still runs; a few may come after it ended.
  EXPECT_GT(killedMidway, 0);
}

}  // namespace
}  // namespace carvemontrix::test
