// carvemontrix-cli --check, as monitoring runs it: a dry run whose exit status says whether any
// file would be cleaned; and the nightly script the package runs it with.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/cli_program_test.h"

namespace carvemontrix::test {
namespace {

const std::string kInfected = "<html><iframe src=http://x></iframe>a</html>";
const std::string kMarked = "<html>done</html><!--Carvemontrix-->";
const std::string kMarkedButHolding = "<html><script>s()</script></html><!--Carvemontrix-->";

class CliCheck : public CliProgramTest {};

TEST_F(CliCheck, TheExitStatusSaysWhetherAnyFileWouldBeCleanedAndNothingIsWritten) {
  folder_.Write("clean/a.html", kMarked);
  folder_.Write("clean/b.html", "<p>nothing to remove</p>");  // would get only the marker
  folder_.Write("clean/c.html", "<!--Carvemontrix-->");        // a page that was an injection
  folder_.Write("infected/a.html", kMarked);
  folder_.Write("infected/sub/b.html", kInfected);
  folder_.Write("hiding/a.html", kMarkedButHolding);
  const auto clean = folder_.Snapshot();
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
  } cases[] = {
      {{"--check", "-r", "clean/a.html"}, 0},
      {{"--check", "-r", "clean"}, 0},
      {{"--check", "--mark-clean", "-r", "clean"}, 0},
      {{"--check", "-r", "infected"}, 3},
      {{"--check", "-r", "hiding"}, 3},  // a marker written over an injection
      {{"--check", "-r", "clean/a.html", "missing.html"}, 1},
      {{"--check", "-r", "infected", "missing.html"}, 3},
  };
  for (const auto& c : cases) {
    const ProgramResult result = RunProgram(program_, c.arguments, folder_.path());
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.back() << ": " << result.errors;
  }
  EXPECT_EQ(folder_.Snapshot(), clean);

  const ProgramResult json =
      RunProgram(program_, {"--check", "-r", "--json", "infected", "hiding"}, folder_.path());
  EXPECT_EQ(json.exitCode, 3);
  EXPECT_NE(json.out.find(R"({"path": "infected/sub/b.html", "outcome": "cleaned")"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find(R"("still_holds": {"iframe": 0, "script": 1)"), std::string::npos)
      << json.out;
  const ProgramResult restore =
      RunProgram(program_, {"--check", "--restore", "bk"}, folder_.path());
  EXPECT_EQ(restore.exitCode, 2);
}

TEST_F(CliCheck, TheNightlyScriptChecksTheListedRootsAndSaysOnlyWhatMatters) {
  folder_.Write("www/a/index.html", kMarked);
  folder_.Write("www/a/news.html", kInfected);
  folder_.Write("www/b/index.html", kMarked);
  folder_.Write("www/b/stats.html", "<p><script>ours()</script></p><!--Carvemontrix-->");
  folder_.Write("www/b/about.html", "<p>About us: <script>ours()</script></p>");
  folder_.Write("keep", "<script>ours()</script>\n");
  folder_.Write("roots", "# the sites\n\nwww/a\n  # not a root\nwww/b");
  folder_.Write("none", "# nothing yet\n");
  const ProgramResult found =
      RunProgram(CARVEMONTRIX_CHECK_SCRIPT, {"roots", "keep"}, folder_.path());
  EXPECT_EQ(found.exitCode, 3) << found.errors;
  EXPECT_EQ(found.out.rfind("cleaned  www/a/news.html  (", 0), 0u) << found.out;
  EXPECT_EQ(found.out.find("index.html"), std::string::npos) << found.out;
  EXPECT_EQ(found.out.find("stats.html"), std::string::npos) << found.out;
  EXPECT_EQ(found.out.find("about.html"), std::string::npos) << found.out;
  EXPECT_NE(found.out.find("summary (dry run, nothing was written): 5 of 5 files"),
            std::string::npos)
      << found.out;
  EXPECT_EQ(folder_.Read("www/a/news.html"), kInfected);

  const ProgramResult empty = RunProgram(CARVEMONTRIX_CHECK_SCRIPT, {"none"}, folder_.path());
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_EQ(empty.errors, "carvemontrix-check: none names no web root; nothing was checked\n");
  EXPECT_EQ(RunProgram(CARVEMONTRIX_CHECK_SCRIPT, {"missing"}, folder_.path()).exitCode, 1);
  // Without the keep-list the site's own script is a finding.
  folder_.Write("www/a/news.html", kMarked);
  EXPECT_EQ(RunProgram(CARVEMONTRIX_CHECK_SCRIPT, {"roots", "no-keep"}, folder_.path()).exitCode,
            3);
  EXPECT_EQ(RunProgram(CARVEMONTRIX_CHECK_SCRIPT, {"roots", "keep"}, folder_.path()).exitCode, 0);
}

// The packaged service beside the script.
std::string CheckService() {
  return std::filesystem::path(CARVEMONTRIX_CHECK_SCRIPT).replace_extension(".service").string();
}

// The nightly check runs as root with no right left but to read and search: it still reads a
// site its owner keeps from everyone else.
TEST_F(CliCheck, TheCheckServiceReadsEverySiteWithTheOneRightItKeeps) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the service runs as root";
  if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv (util-linux)";
  std::ifstream unit(CheckService());
  std::string capabilities;
  for (std::string line; std::getline(unit, line);)
    if (line.rfind("CapabilityBoundingSet=", 0) == 0) capabilities = line.substr(22);
  ASSERT_EQ(capabilities, "CAP_DAC_READ_SEARCH") << "the test grants what the unit grants";
  const std::string page = folder_.Write("www/private/news.html", kInfected);
  for (const char* path : {"www/private/news.html", "www/private"})
    ASSERT_EQ(::chown(folder_.File(path).c_str(), 1234, 1234), 0);
  ::chmod(page.c_str(), 0600);
  ::chmod(folder_.File("www/private").c_str(), 0700);
  folder_.Write("roots", "www\n");
  const struct {
    std::string bounding;
    int exitCode;
  } cases[] = {
      {"-all,+dac_read_search", 3}, {"-all", 1},  // the right is what reads the site
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bounding);
    const ProgramResult result = RunProgram(
        "/usr/bin/setpriv",
        {"--inh-caps=-all", "--bounding-set=" + c.bounding, "--no-new-privs", "/usr/bin/env",
         "CARVEMONTRIX_CLI=" + program_, CARVEMONTRIX_CHECK_SCRIPT, "roots"},
        folder_.path());
    EXPECT_EQ(result.exitCode, c.exitCode) << result.errors;
    if (c.exitCode == 3) {
      EXPECT_EQ(result.out.rfind("cleaned  www/private/news.html  (", 0), 0u) << result.out;
    }
  }
  EXPECT_EQ(folder_.Read("www/private/news.html"), kInfected);
}

// systemd's own weighing of the unit's confinement.
TEST_F(CliCheck, TheCheckServiceIsConfinedAsSystemdWeighsIt) {
  if (::access("/usr/bin/systemd-analyze", X_OK) != 0) GTEST_SKIP() << "needs systemd-analyze";
  const ProgramResult analysed = RunProgram(
      "/usr/bin/systemd-analyze", {"security", "--offline=true", CheckService()}, folder_.path());
  const std::regex overall("Overall exposure level for [^:]+: ([0-9.]+) ([A-Z]+)");
  std::smatch level;
  ASSERT_TRUE(std::regex_search(analysed.out, level, overall)) << analysed.out << analysed.errors;
  EXPECT_TRUE(level[2] == "OK" || level[2] == "SAFE" || level[2] == "PERFECT") << level[0];
}

}  // namespace
}  // namespace carvemontrix::test
