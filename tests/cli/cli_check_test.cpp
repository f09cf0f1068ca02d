// carvemontrix-cli --check, as monitoring runs it: a dry run whose exit status says whether any
// file would be cleaned; and the nightly script the package runs it with.
#include <gtest/gtest.h>

#include <cstdlib>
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

}  // namespace
}  // namespace carvemontrix::test
