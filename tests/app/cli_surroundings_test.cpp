// carvemontrix-cli in surroundings that could fool it: started by cron with a standard
// descriptor closed, piped into `head`, run over names an attacker chose, over pages too big
// for the memory it has. CTest names the program in CARVEMONTRIX_CLI.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace carvemontrix::testing {
namespace {

namespace fs = std::filesystem;

const std::string kInfected =
    "<html><iframe src=http://x></iframe><script>go()</script><noscript>n</noscript>"
    "<a href=http://a>a</a></html>";
const std::string kCleaned = "<html><a href=a>a</a></html><!--Carvemontrix-->";

class CliSurroundings : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* program = std::getenv("CARVEMONTRIX_CLI");
    ASSERT_NE(program, nullptr) << "CARVEMONTRIX_CLI must name the program";
    program_ = program;
  }
  ProgramResult Run(const std::vector<std::string>& arguments, const Surroundings& around = {}) {
    return RunProgram(program_, arguments, folder_.path(), around);
  }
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

  std::string program_;
  TempFolder folder_;
};

// With a standard descriptor closed, the first file or folder the run opens would take its
// number: the report or an error line written there would end up in a folder (and the run
// would say that its report was lost) or in a page being written.
TEST_F(CliSurroundings, AClosedStandardDescriptorTakesNoReportIntoAPage) {
  const std::vector<int> closings[] = {{0}, {1}, {2}, {0, 1}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : closings) {
    std::string named = "closed";
    for (const int fd : closed) named.append(" ").append(std::to_string(fd));
    const std::vector<std::string> pages = WritePages(40);
    const ProgramResult result = Run({"-j", "4", "--backup", "-r", "."}, {closed, 0});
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

// `| head -1`: the reader goes after the first line. The run stops as an interrupted one does,
// says so, and leaves every page whole and no temporary file behind.
TEST_F(CliSurroundings, APipeClosedAfterOneLineStopsTheRunWithExitOne) {
  const struct {
    std::vector<std::string> options;
    std::string firstLine;  // how the first line begins (folders list in their own order)
    bool writes;
  } cases[] = {
      {{}, "cleaned  site/page", true},
      {{"--json"}, R"({"path": "site/page)", true},
      {{"--dry-run"}, "cleaned  site/page", false},
      {{"--diff"}, "--- site/page", false},
  };
  for (const auto& c : cases) {
    const std::string named = c.options.empty() ? "a run" : c.options.front();
    const std::vector<std::string> pages = WritePages(300);  // some 30 kB of report
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"-j", "2", "site"});
    const ProgramResult result = RunProgramIntoClosedPipe(program_, arguments, folder_.path());
    EXPECT_EQ(result.exitCode, 1) << named << "\n" << result.errors;
    EXPECT_EQ(result.out.rfind(c.firstLine, 0), 0u) << named << ": " << result.out;
    EXPECT_NE(result.errors.find("carvemontrix-cli: cannot write the report to standard "
                                 "output: Broken pipe; stopped: "),
              std::string::npos)
        << named << ": " << result.errors;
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
      {"x.htm  (1 bytes)\nalready-cleaned  infected.htm", R"("x.htm  (1 bytes)\nalready-cleaned  infected.htm")",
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
    EXPECT_EQ(report.out, "cleaned  " + c.shown + "  (108 -> 47 bytes, removed: 1 iframe, 1 "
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

}  // namespace
}  // namespace carvemontrix::testing
