// carvemontrix-cli in surroundings that could fool it: started by cron with a standard
// descriptor closed, piped into `head`, run over names an attacker chose, over pages too big
// for the memory it has. CTest names the program in CARVEMONTRIX_CLI.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/cli_program_test.h"
#include "tests/support/sample_pages.h"

namespace carvemontrix::test {
namespace {

namespace fs = std::filesystem;

class CliSurroundings : public CliProgramTest {
 protected:
  // `count` infected pages in site/.
  std::vector<std::string> WritePages(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
      std::string name = "site/page" + std::to_string(i) + ".htm";
      folder_.Write(name, kInfected);
      names.push_back(std::move(name));
    }
    return names;
  }

  // A file of `size` bytes that takes next to no room on disk: holes, and `tail` at its end.
  void WriteSparse(const std::string& name, std::uint64_t size, const std::string& tail) {
    folder_.Write(name, "");
    const std::string path = folder_.File(name);
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size - tail.size())), 0);
    std::ofstream(path, std::ios::binary | std::ios::app) << tail;
    ASSERT_EQ(fs::file_size(path), size);
  }
};

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
const std::string kMarker = "<!--Carvemontrix-->";
const std::string kSmall = "<i>http://x</i>";
const std::string kSmallCleaned = "<i>x</i><!--Carvemontrix-->";

bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

// With a standard descriptor closed, the first file or folder the run opens would take its
// number: the report or an error line written there would end up in a folder (and the run
// would say that its report was lost) or in a page being written.
TEST_F(CliSurroundings, AClosedStandardDescriptorTakesNoReportIntoAPage) {
  const std::vector<int> closings[] = {{0}, {1}, {2}, {0, 1}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : closings) {
    std::string named = "closed";
    for (const int fd : closed) named.append(" ").append(std::to_string(fd));
    const std::vector<std::string> pages = WritePages(40);
    const ProgramResult result = Run({"-j", "4", "--backup", "-r", "."}, {.closed = closed});
    EXPECT_EQ(result.exitCode, 0) << named << "\n" << result.errors;
    EXPECT_EQ(result.errors, "") << named;
    for (const std::string& page : pages) {
      EXPECT_EQ(folder_.Read(page), kCleaned) << named << ": " << page;
      EXPECT_EQ(folder_.Read(fs::path(page).replace_extension(".old").string()), kInfected)
          << named << ": " << page;
    }
    fs::remove_all(folder_.path() / "site");
  }
}

// `| head -1`: the reader goes after the first line. A run that writes stops as an interrupted
// one does, says so and exits 1; one that writes nothing had only the report to give and ends
// quietly, as grep and find do, with a shell's status for SIGPIPE. Either leaves every page
// whole and no temporary file behind.
TEST_F(CliSurroundings, APipeClosedAfterOneLineStopsTheRun) {
  const struct {
    std::vector<std::string> options;
    std::string firstLine;  // how the first line begins (folders list in their own order)
    bool writes;
  } cases[] = {
      {{}, "cleaned  site/page", true},
      {{"--json"}, R"({"path": "site/page)", true},
      {{"--dry-run"}, "would-clean  site/page", false},
      {{"--diff"}, "--- site/page", false},
      {{"--check", "--json"}, R"({"path": "site/page)", false},
  };
  for (const auto& c : cases) {
    const std::string named = c.options.empty() ? "a run" : c.options.front();
    const std::vector<std::string> pages = WritePages(300);  // some 30 kB of report
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"-j", "2", "site"});
    const ProgramResult result = RunProgramIntoClosedPipe(program_, arguments, folder_.path());
    EXPECT_EQ(result.out.rfind(c.firstLine, 0), 0u) << named << ": " << result.out;
    if (c.writes) {
      EXPECT_EQ(result.exitCode, 1) << named << "\n" << result.errors;
      EXPECT_NE(result.errors.find("carvemontrix-cli: cannot write the report to standard "
                                   "output: Broken pipe; stopped: "),
                std::string::npos)
          << named << ": " << result.errors;
    } else {
      EXPECT_EQ(result.exitCode, 141) << named << "\n" << result.errors;
      EXPECT_EQ(result.errors, "") << named;
    }
    int cleaned = 0;
    for (const std::string& page : pages) {
      const std::string now = folder_.Read(page);
      EXPECT_TRUE(now == kInfected || (c.writes && now == kCleaned)) << named << ": " << page;
      cleaned += now == kCleaned;
    }
    if (c.writes) {
      EXPECT_GE(cleaned, 1) << named;
    }
    for (const auto& entry : fs::directory_iterator(folder_.path() / "site")) {
      EXPECT_EQ(entry.path().filename().string().find("carvemontrix"), std::string::npos)
          << named << ": " << entry.path();
    }
    fs::remove_all(folder_.path() / "site");
  }
}

// The commands of a backup folder meet `| head -1` as the cleaning does: a dry restore and the
// listing of runs write no file, so they end quietly; a restore that puts files back says that
// its report was lost, and still leaves no page torn.
TEST_F(CliSurroundings, APipeClosedAfterOneLineEndsTheBackupCommandsAsTheCleaning) {
  const std::vector<std::string> pages = WritePages(300);
  const fs::path backups = folder_.path() / "backups";
  fs::create_directory(backups);
  fs::permissions(backups, fs::perms::owner_all);
  ASSERT_EQ(Run({"-q", "--backup-dir", backups.string(), "site"}).exitCode, 0);
  const struct {
    std::vector<std::string> options;
    bool writes;
  } cases[] = {
      {{"--restore", backups.string(), "--dry-run"}, false},
      {{"--restore", backups.string(), "--dry-run", "--json"}, false},
      {{"--restore", backups.string()}, true},
  };
  for (const auto& c : cases) {
    const std::string named = c.options.back();
    const ProgramResult result = RunProgramIntoClosedPipe(program_, c.options, folder_.path());
    if (c.writes) {
      EXPECT_EQ(result.exitCode, 1) << named << "\n" << result.errors;
      EXPECT_NE(result.errors.find("cannot write the report to standard output: Broken pipe"),
                std::string::npos)
          << named << ": " << result.errors;
    } else {
      EXPECT_EQ(result.exitCode, 141) << named << "\n" << result.errors;
      EXPECT_EQ(result.errors, "") << named;
    }
    for (const std::string& page : pages) {
      const std::string now = folder_.Read(page);
      EXPECT_TRUE(now == kCleaned || (c.writes && now == kInfected)) << named << ": " << page;
    }
  }
}

// Names an attacker chose, in every line a person reads: the report, the error lines and the
// --diff headings show them escaped and quoted, so the terminal obeys none of their bytes and
// no name forges a line; --json keeps the exact bytes.
TEST_F(CliSurroundings, HostileNamesAreShownWithoutBeingObeyed) {
  const struct {
    std::string name;
    std::string shown;
    std::string json;
  } cases[] = {
      {"\x1b]0;owned\a\x1b[2J.htm", R"("\x1b]0;owned\a\x1b[2J.htm")",
       R"("\u001b]0;owned\u0007\u001b[2J.htm")"},
      {"x.htm  (1 bytes)\nalready-cleaned  infected.htm",
       R"("x.htm  (1 bytes)\nalready-cleaned  infected.htm")",
       R"("x.htm  (1 bytes)\nalready-cleaned  infected.htm")"},
      {"del\x7f.htm", R"("del\x7f.htm")", R"("del\u007f.htm")"},
      {"caf\xe9.htm", R"("caf\xe9.htm")", R"("caf\udce9.htm")"},
      {"\"q\".htm", R"("\"q\".htm")", R"("\"q\".htm")"},
  };
  for (const auto& c : cases) {
    folder_.Write(c.name, kInfected);
    const std::string gone = c.name + ".gone.htm";  // missing: an error line
    const ProgramResult report = Run({"--backup", c.name, gone});
    const std::string backup = c.name.substr(0, c.name.size() - 4) + ".old";
    EXPECT_EQ(report.exitCode, 1) << c.shown;
    EXPECT_EQ(report.out, "cleaned  " + c.shown +
                              "  (108 -> 47 bytes, removed: 1 iframe, 1 "
                              "script, 1 noscript, 1 http, backup: " +
                              c.shown.substr(0, c.shown.size() - 5) + ".old\")\n")
        << c.shown;
    EXPECT_EQ(report.errors, "carvemontrix-cli: " + c.shown.substr(0, c.shown.size() - 1) +
                                 ".gone.htm\": no such file\n")
        << c.shown;
    EXPECT_EQ(folder_.Read(backup), kInfected) << c.shown;

    folder_.Write(c.name, kInfected);
    const ProgramResult diff = Run({"--diff", c.name});
    EXPECT_EQ(diff.out.rfind("--- " + c.shown + "\n  6  iframe  ", 0), 0u) << diff.out;
    const ProgramResult json = Run({"--json", "--dry-run", c.name});
    EXPECT_EQ(json.out.rfind("{\"path\": " + c.json + ", ", 0), 0u) << json.out;
    fs::remove(folder_.path() / c.name);
    fs::remove(folder_.path() / backup);
  }
}

// A scan drops nothing silently: an entry it cannot look at is reported and fails the run,
// while a link that leads nowhere is nothing to clean.
TEST_F(CliSurroundings, AnEntryTheScanCannotLookAtIsReported) {
  folder_.Write("site/page.htm", kSmall);
  fs::create_symlink("loop.htm", folder_.path() / "site/loop.htm");
  fs::create_symlink("b.htm", folder_.path() / "site/a.htm");
  fs::create_symlink("a.htm", folder_.path() / "site/b.htm");
  fs::create_symlink("gone.htm", folder_.path() / "site/dangling.htm");
  const ProgramResult result = Run({"-j", "1", "site"});
  EXPECT_EQ(result.exitCode, 1);
  for (const char* name : {"site/loop.htm", "site/a.htm", "site/b.htm"}) {
    EXPECT_NE(result.errors.find(std::string("carvemontrix-cli: ") + name +
                                 ": cannot follow the symbolic link: Too many levels of "
                                 "symbolic links\n"),
              std::string::npos)
        << result.errors;
  }
  EXPECT_EQ(result.errors.find("dangling"), std::string::npos) << result.errors;
  EXPECT_EQ(folder_.Read("site/page.htm"), kSmallCleaned);
}

// A file over --max-size is refused on what its open handle says, before a byte is read: a
// 3 GiB sparse page costs no memory and stays as sparse as it was.
TEST_F(CliSurroundings, AFileOverTheSizeLimitIsReportedAndLeftAlone) {
  const struct {
    std::vector<std::string> options;
    std::uint64_t size;
    std::string error;  // empty: cleaned
  } cases[] = {
      {{},
       3072 * kMiB,
       "larger than the size limit of 268435456 bytes; left as it is"},  // the default
      {{"--max-size", "100"},
       kInfected.size(),
       "larger than the size limit of 100 bytes; left as it is"},
      {{"--max-size=108"}, kInfected.size(), ""},
      {{"--max-size", "1k"}, kInfected.size(), ""},
      {{"--max-size", "1G"},
       1024 * kMiB + 1,
       "larger than the size limit of 1073741824 bytes; left as it is"},
  };
  for (const auto& c : cases) {
    const std::string named = c.options.empty() ? "default" : c.options.back();
    if (c.size == kInfected.size()) {
      folder_.Write("page.htm", kInfected);
    } else {
      WriteSparse("page.htm", c.size, "<iframe src=http://x></iframe>");
    }
    struct stat before {};
    ASSERT_EQ(::stat(folder_.File("page.htm").c_str(), &before), 0);
    folder_.Write("other.htm", kSmall);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"page.htm", "other.htm"});
    const ProgramResult result = Run(arguments);
    EXPECT_EQ(result.exitCode, c.error.empty() ? 0 : 1) << named;
    EXPECT_EQ(folder_.Read("other.htm"), kSmallCleaned) << named;
    if (c.error.empty()) {
      EXPECT_EQ(folder_.Read("page.htm"), kCleaned) << named;
      continue;
    }
    EXPECT_EQ(result.errors, "carvemontrix-cli: page.htm: " + c.error + "\n") << named;
    struct stat after {};
    ASSERT_EQ(::stat(folder_.File("page.htm").c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size) << named;
    EXPECT_EQ(after.st_blocks, before.st_blocks) << named;
    EXPECT_EQ(after.st_ino, before.st_ino) << named;
  }
  const ProgramResult wrong = Run({"--max-size", "0", "page.htm"});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_EQ(wrong.errors.rfind("carvemontrix-cli: option '--max-size': '0' is not a size", 0), 0u)
      << wrong.errors;
}

// Under a memory limit (RLIMIT_AS, as a small server's account has), jobs wait for room rather
// than load large pages all at once, and a page that does not fit even alone fails by itself.
TEST_F(CliSurroundings, LargePagesTakeTurnsWithinTheMemoryAndOneThatDoesNotFitFailsAlone) {
  if (UnderAddressSanitizer()) GTEST_SKIP() << "AddressSanitizer needs more address space";
  // Three pages of 240 MiB, marked, so nothing is written: together over the limit, each one
  // well within it.
  for (const char* name : {"big1.htm", "big2.htm", "big3.htm"})
    WriteSparse(std::string("site/") + name, 240 * kMiB, kMarker);
  folder_.Write("site/small.htm", kInfected);
  const Surroundings limited{.addressSpaceLimit = 640 * kMiB};
  const ProgramResult turns = Run({"-j", "4", "site"}, limited);
  EXPECT_EQ(turns.exitCode, 0) << turns.errors;
  EXPECT_EQ(turns.errors, "");
  EXPECT_EQ(folder_.Read("site/small.htm"), kCleaned);

  // 1 GiB does not fit in 640 MiB: that page fails, the run goes on to the others. (The
  // limit lets a budget of 2 GiB hold all four large pages at once, so one job.)
  WriteSparse("site/huge.htm", 1024 * kMiB, "<iframe src=http://x></iframe>");
  folder_.Write("site/small.htm", kInfected);
  const ProgramResult huge = Run({"-j", "1", "--max-size", "2G", "site"}, limited);
  EXPECT_EQ(huge.exitCode, 1);
  EXPECT_EQ(huge.errors,
            "carvemontrix-cli: site/huge.htm: not enough memory to clean it; left as it is\n");
  EXPECT_EQ(fs::file_size(folder_.File("site/huge.htm")), 1024 * kMiB);
  EXPECT_EQ(folder_.Read("site/small.htm"), kCleaned);
  EXPECT_NE(huge.out.find("already-cleaned  site/big3.htm  (251658240 bytes"), std::string::npos)
      << huge.out;
}

// Under the same kind of limit, eight jobs leave room for a large page after them: the jobs'
// own malloc arenas (64 MiB of address space each) would have taken it.
TEST_F(CliSurroundings, ManyJobsLeaveTheAddressSpaceToTheirPages) {
  if (UnderAddressSanitizer()) GTEST_SKIP() << "AddressSanitizer needs more address space";
  std::vector<std::string> arguments = {"-j", "8"};
  for (std::string& page : WritePages(40)) arguments.push_back(std::move(page));
  WriteSparse("site/big.htm", 200 * kMiB, kMarker);
  arguments.push_back("site/big.htm");  // last, so that every job has begun before it
  const ProgramResult result = Run(arguments, {.addressSpaceLimit = 600 * kMiB});
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(folder_.Read("site/page39.htm"), kCleaned);
}

}  // namespace
}  // namespace carvemontrix::test
