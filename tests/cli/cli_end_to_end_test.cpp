// carvemontrix-cli as a user runs it: the real program in a temporary folder, its output, its
// exit code and the bytes of the files afterwards. CTest names the program in CARVEMONTRIX_CLI;
// the build names the sample site.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "carvemontrix_version.h"
#include "tests/support/cli_program_test.h"
#include "tests/support/sample_pages.h"

namespace carvemontrix::test {
namespace {

// Pins the command line's contract: report wording, exit codes and resulting bytes. A test writes
// pages through folder_, passes relative paths to Run, then compares the returned ProgramResult
// and reads the files back. Exit code 0 stands for a run without failures, 1 for one where a path
// failed and 2 for a command line that was refused. Most texts are compared whole, so a change to
// wording, spacing or line order in the program has to be matched here.
class CliEndToEnd : public CliProgramTest {};

TEST_F(CliEndToEnd, CleansEachFileAndSaysWhatItDid) {
  // The reports below spell out 108 and 47 bytes as literals. If the sample page changes length,
  // this stops the test here with a clear cause instead of a puzzling mismatch in the text.
  ASSERT_EQ(kInfected.size(), 108u);
  folder_.Write("site/index.html", kInfected);
  folder_.Write("site/done.html", kMarked);
  const ProgramResult result = Run({"site/index.html", "site/done.html"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out,
            "cleaned  site/index.html  (108 -> 47 bytes, removed: 1 iframe, 1 script, "
            "1 noscript, 1 http)\n"
            "already-cleaned  site/done.html  (36 bytes, holds the marker, left as it is)\n");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(folder_.Read("site/index.html"), kCleaned);
  EXPECT_EQ(folder_.Read("site/done.html"), kMarked);
}

TEST_F(CliEndToEnd, AMissingFileIsReportedAndTheOthersAreStillCleaned) {
  folder_.Write("index.html", kInfected);
  // A folder named like a page: it has to be recognised by what it is, not by its extension.
  std::filesystem::create_directory(folder_.path() / "pages.htm");
  // The missing file is named first, yet the expected errors begin with the folder's line. Since
  // the text is compared whole, that order is pinned too: the folder's message comes before the
  // one for the missing file. Only gone.html accounts for the exit code of 1.
  const ProgramResult result = Run({"gone.html", "pages.htm", "index.html"});
  EXPECT_EQ(result.exitCode, 1);
  // A folder is scanned; finding nothing in it is said, but is no failure.
  EXPECT_EQ(result.errors,
            "carvemontrix-cli: pages.htm: no pages or web archives in this folder\n"
            "carvemontrix-cli: gone.html: no such file\n");
  EXPECT_EQ(result.out,
            "cleaned  index.html  (108 -> 47 bytes, removed: 1 iframe, 1 script, 1 noscript, "
            "1 http)\n");
  EXPECT_EQ(folder_.Read("index.html"), kCleaned);
}

TEST_F(CliEndToEnd, JsonReportsEveryFileOnALineOfItsOwn) {
  folder_.Write("index.html", kInfected);
  folder_.Write("done.html", kMarked);
  const std::string odd = "caf\xe9 \"1\".htm";  // a Latin-1 name with quotes
  folder_.Write(odd, kInfected);
  const ProgramResult result =
      Run({"--json", "--backup", "index.html", "done.html", "gone.htm", odd});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out,
            R"({"path": "index.html", "outcome": "cleaned", "size_before": 108, )"
            R"("size_after": 47, "backup": "index.old", "error": null, "warning": null, )"
            R"("reason": null, "removed": {"iframe": 1, "script": 1, "noscript": 1, "http": 1}, )"
            R"("still_holds": null})"
            "\n"
            R"({"path": "done.html", "outcome": "already-cleaned", "size_before": 36, )"
            R"("size_after": 36, "backup": null, "error": null, "warning": null, )"
            R"("reason": null, "removed": {"iframe": 0, "script": 0, "noscript": 0, "http": 0}, )"
            R"("still_holds": null})"
            "\n"
            R"({"path": "gone.htm", "outcome": "missing", "size_before": 0, )"
            R"("size_after": null, "backup": null, "error": "no such file", "warning": null, )"
            R"("reason": null, "removed": {"iframe": 0, "script": 0, "noscript": 0, "http": 0}, )"
            R"("still_holds": null})"
            "\n"
            R"({"path": "caf\udce9 \"1\".htm", "outcome": "cleaned", "size_before": 108, )"
            R"("size_after": 47, "backup": "caf\udce9 \"1\".old", "error": null, "warning": null, )"
            R"("reason": null, "removed": {"iframe": 1, "script": 1, "noscript": 1, "http": 1}, )"
            R"("still_holds": null})"
            "\n");
  // With --json the failure is told twice: in the "error" field of its own line and here as plain
  // text, so standard output stays pure JSON.
  EXPECT_EQ(result.errors, "carvemontrix-cli: gone.htm: no such file\n");
  EXPECT_EQ(folder_.Read("index.old"), kInfected);
  EXPECT_EQ(folder_.Read("caf\xe9 \"1\".old"), kInfected);
  // The whole listing is compared, so a stray temporary file fails the test, and so does a
  // done.old: --backup makes no copy of a page left as it is.
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"caf\xe9 \"1\".htm", "caf\xe9 \"1\".old",
                                                       "done.html", "index.html", "index.old"}));
}

TEST_F(CliEndToEnd, OptionsChooseWhatIsRemoved) {
  const std::string page =
      "<p><iframe src=x></iframe><script>s</script><noscript>n</noscript>http://a</p>";
  const struct {
    std::vector<std::string> options;
    std::string cleaned;
  } cases[] = {
      {{}, "<p>a</p><!--Carvemontrix-->"},
      {{"--keep-iframes"}, "<p><iframe src=x></iframe>a</p><!--Carvemontrix-->"},
      {{"--keep-scripts"}, "<p><script>s</script><noscript>n</noscript>a</p><!--Carvemontrix-->"},
      {{"--keep-links"}, "<p>http://a</p><!--Carvemontrix-->"},
      // Nothing left to remove: the page keeps its bytes, or gets the marker alone on request.
      {{"--keep-iframes", "--keep-scripts", "--keep-links"}, page},
      {{"--keep-iframes", "--keep-scripts", "--keep-links", "--mark-clean"},
       page + "<!--Carvemontrix-->"},
  };
  for (const auto& c : cases) {
    // Written afresh for each case, because the case before may have left the marker in the page,
    // and a marked page is skipped without --repeat.
    folder_.Write("page.htm", page);
    std::vector<std::string> arguments = c.options;
    arguments.push_back("page.htm");
    EXPECT_EQ(Run(arguments).exitCode, 0);
    EXPECT_EQ(folder_.Read("page.htm"), c.cleaned);
  }
}

TEST_F(CliEndToEnd, RepeatCleansAMarkedFileAgain) {
  // The added iframe is 17 bytes long, so 36 + 17 = 53. The first run must stop at the marker and
  // leave those bytes there for the second to remove.
  folder_.Write("done.html", kMarked + "<iframe></iframe>");
  EXPECT_EQ(Run({"done.html"}).out,
            "already-cleaned  done.html  (53 bytes, holds the marker, left as it is)\n");
  const ProgramResult result = Run({"--repeat", "done.html"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out,
            "cleaned  done.html  (53 -> 36 bytes, removed: 1 iframe, 0 script, 0 noscript, "
            "0 http)\n");
  // Equal to the marked page byte for byte, so the repeated cleaning has not added a second
  // marker.
  EXPECT_EQ(folder_.Read("done.html"), kMarked);
}

TEST_F(CliEndToEnd, AWrongCommandLineTouchesNoFile) {
  folder_.Write("index.html", kInfected);
  // The bad option stands before the path in one case and after it in another. In the second,
  // index.html has been seen before -x is met, so the program must check the whole command line
  // before it opens a file.
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--frobnicate", "index.html"}, "unknown option '--frobnicate'"},
      {{"index.html", "-x"}, "unknown option '-x'"},
      {{"--backup=yes", "index.html"}, "option '--backup' takes no value"},
      {{}, "no PATH given"},
  };
  for (const auto& c : cases) {
    const ProgramResult result = Run(c.arguments);
    EXPECT_EQ(result.exitCode, 2) << c.message;
    EXPECT_EQ(result.errors, "carvemontrix-cli: " + c.message +
                                 "\nusage: carvemontrix-cli [OPTIONS] PATH...\n"
                                 "Try 'carvemontrix-cli --help' for more.\n");
    EXPECT_EQ(result.out, "");
  }
  // Checked once after the loop: a change made by any of the cases would still show here.
  EXPECT_EQ(folder_.Read("index.html"), kInfected);
}

TEST_F(CliEndToEnd, DoubleDashLetsAFileLookLikeAnOption) {
  folder_.Write("--json", kInfected);
  // Without the "--", the same word would be read as the option and leave no path at all.
  const ProgramResult result = Run({"--", "--json"});
  EXPECT_EQ(result.exitCode, 0);
  // Searching backwards from position 0 can match only at the start, so this is a "starts with"
  // test; the sizes after the bracket are left open.
  EXPECT_EQ(result.out.rfind("cleaned  --json  (", 0), 0u) << result.out;
  EXPECT_EQ(folder_.Read("--json"), kCleaned);
}

// The sample site that ./run cleans shows every outcome a user can meet, and a second run over
// the cleaned copy changes nothing.
TEST_F(CliEndToEnd, TheSampleSiteShowsEveryOutcomeAndASecondRunChangesNothing) {
  namespace fs = std::filesystem;
  // The program rewrites files in place, so it works on a copy and the sample site stays as it was
  // for the next run.
  fs::copy(CARVEMONTRIX_SAMPLE_SITE, folder_.path(), fs::copy_options::recursive);
  const std::map<std::string, std::string> firstRun = {
      {"about/index.htm", "cleaned"},
      {"archive/menu.mht", "cleaned"},
      {"archive/prices.mht", "not-applicable"},
      {"archive/visit.mht", "cleaned"},
      {"index.html", "cleaned"},
      {"news/2024/spring.shtml", "cleaned"},
      {"news/2024/winter.html", "already-cleaned"},
  };
  std::vector<std::string> paths;
  for (const auto& [path, outcome] : firstRun) paths.push_back(path);
  auto outcomes = [&](const ProgramResult& result) {
    std::map<std::string, std::string> found;
    // Takes the path and outcome from each JSON line. The path pattern ends at the first quote,
    // which suits these names but would cut short one holding an escaped quote.
    const std::regex line(R"re(\{"path": "([^"]*)", "outcome": "([a-z-]*)")re");
    for (std::sregex_iterator it(result.out.begin(), result.out.end(), line), end; it != end; ++it)
      found[(*it)[1]] = (*it)[2];
    return found;
  };
  std::vector<std::string> arguments = {"--json"};
  arguments.insert(arguments.end(), paths.begin(), paths.end());

  const ProgramResult first = Run(arguments);
  EXPECT_EQ(first.exitCode, 0) << first.errors;
  // Comparing whole maps also catches a path that is absent from the report or one that was not
  // asked for.
  EXPECT_EQ(outcomes(first), firstRun);

  std::map<std::string, std::string> cleaned;
  // Read after the first run, since the second is measured against the cleaned state, not the
  // original.
  for (const std::string& path : paths) cleaned[path] = folder_.Read(path);
  const ProgramResult second = Run(arguments);
  EXPECT_EQ(second.exitCode, 0) << second.errors;
  for (const auto& [path, outcome] : outcomes(second)) {
    // The archive the program cannot clean gets no marker, so it is not-applicable again, while
    // the others are now recognised by theirs.
    EXPECT_EQ(outcome, path == "archive/prices.mht" ? "not-applicable" : "already-cleaned") << path;
    EXPECT_EQ(folder_.Read(path), cleaned[path]) << path;
  }
  // The loop above visits only what was reported and would pass on an empty report; this count
  // rules that out.
  EXPECT_EQ(outcomes(second).size(), paths.size());
}

TEST_F(CliEndToEnd, HelpAndVersion) {
  folder_.Write("index.html", kInfected);
  // A page is named as well, to show that --help wins and nothing is cleaned.
  const ProgramResult help = Run({"--help", "index.html"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("usage: carvemontrix-cli [OPTIONS] PATH...\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("--keep-links"), std::string::npos);
  EXPECT_EQ(folder_.Read("index.html"), kInfected);

  // The version of the build, and the commit it was built from when there is one.
  const ProgramResult version = Run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // Checks the shape over the whole output, so "carvemontrix-cli 1.2.3 (0a1b2c3-dirty)" and a
  // newline would pass, and so would the same without the brackets. The comparison below then
  // checks the actual values.
  EXPECT_TRUE(std::regex_match(
      version.out,
      std::regex("carvemontrix-cli [0-9]+\\.[0-9]+\\.[0-9]+( \\([0-9a-f]{7,}(-dirty)?\\))?\n")))
      << version.out;
  const std::string commit = CARVEMONTRIX_COMMIT;
  // With no commit the brackets and the space before them must go too, rather than print an empty
  // pair.
  EXPECT_EQ(version.out, std::string("carvemontrix-cli ") + CARVEMONTRIX_VERSION_TEXT +
                             (commit.empty() ? "" : " (" + commit + ")") + "\n");
}

}  // namespace
}  // namespace carvemontrix::test
