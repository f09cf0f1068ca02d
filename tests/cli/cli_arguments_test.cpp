// The command line: how words become flags and operands, and which command lines are valid.
#include "cli/cli_arguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace carvemontrix {
namespace {

using Words = std::vector<std::string>;

// This stage only sorts words and knows no option names. A lone "-" is an operand, and the first
// "--" is dropped and turns the rest into operands, so the later "--backup" and "-h" are no flags.
TEST(CliArguments, RawStageSplitsFlagsFromOperands) {
  const RawArguments raw =
      ReadRawArguments({"--json", "a.html", "-", "-h", "--x=1", "--", "--backup", "-h"});
  ASSERT_EQ(raw.flags.size(), 3u);
  EXPECT_EQ(raw.flags[0].name, "json");
  EXPECT_TRUE(raw.flags[0].isLong);
  // No value differs from an empty one: the value is optional, so that "--json=" can be told from
  // "--json" later on.
  EXPECT_FALSE(raw.flags[0].value);
  EXPECT_EQ(raw.flags[1].name, "h");
  EXPECT_FALSE(raw.flags[1].isLong);
  EXPECT_EQ(raw.flags[2].name, "x");
  EXPECT_EQ(raw.flags[2].value, "1");
  EXPECT_EQ(raw.operands, (Words{"a.html", "-", "--backup", "-h"}));
}

TEST(CliArguments, ValidCommandLines) {
  // The rows name their fields, and C++ wants those names in the order of declaration; a field
  // added here has to stand where the rows below can keep that order.
  const struct {
    // A field a row leaves out has the value of a run given no option.
    Words words;
    // These defaults state what a plain run does: it cleans, removes all three kinds, and keeps no
    // old file.
    CliConfig::Mode mode = CliConfig::Mode::Clean;
    bool removeIframes = true, removeHttp = true, removeScripts = true;
    bool keepOldFile = false, repeat = false, markClean = false, json = false;
    Words paths;
  } cases[] = {
      {.words = {"a.html"}, .paths = {"a.html"}},
      {.words = {"--keep-iframes", "a"}, .removeIframes = false, .paths = {"a"}},
      {.words = {"--keep-links", "a"}, .removeHttp = false, .paths = {"a"}},
      {.words = {"--keep-scripts", "a"}, .removeScripts = false, .paths = {"a"}},
      {.words = {"a", "--backup", "b"}, .keepOldFile = true, .paths = {"a", "b"}},
      {.words = {"--repeat", "--json", "a"}, .repeat = true, .json = true, .paths = {"a"}},
      {.words = {"--mark-clean", "--backup", "a"},
       .keepOldFile = true,
       .markClean = true,
       .paths = {"a"}},
      {.words = {"--json", "--json", "a"}, .json = true, .paths = {"a"}},
      {.words = {"--", "--json", "-h"}, .paths = {"--json", "-h"}},
      {.words = {"--help"}, .mode = CliConfig::Mode::Help, .paths = {}},
      {.words = {"-h", "a"}, .mode = CliConfig::Mode::Help, .paths = {"a"}},
      {.words = {"--version"}, .mode = CliConfig::Mode::Version, .paths = {}},
      {.words = {"--version", "--help"}, .mode = CliConfig::Mode::Help, .paths = {}},
      // A long option may be cut short while what is left names it alone; a name written
      // whole is that option even when it begins a longer one ("--backup", "--backup-dir").
      {.words = {"--keep-i", "--rep", "--js", "a"},
       .removeIframes = false,
       .repeat = true,
       .json = true,
       .paths = {"a"}},
      {.words = {"--backup", "--mark", "a"},
       .keepOldFile = true,
       .markClean = true,
       .paths = {"a"}},
      {.words = {"--vers"}, .mode = CliConfig::Mode::Version, .paths = {}},
  };
  for (const auto& c : cases) {
    const ArgumentsResult result = ParseArguments(c.words);
    // This has to end the test on failure, because the next line reads the config out of the
    // optional.
    ASSERT_TRUE(result.config) << c.words.front() << ": " << result.error;
    const CliConfig& config = *result.config;
    // Help wins over version in whichever order they come, and neither of the two needs a path.
    EXPECT_EQ(config.mode, c.mode) << c.words.front();
    EXPECT_EQ(config.options.removeIframes, c.removeIframes) << c.words.front();
    EXPECT_EQ(config.options.removeHttp, c.removeHttp) << c.words.front();
    EXPECT_EQ(config.options.removeScripts, c.removeScripts) << c.words.front();
    EXPECT_EQ(config.options.keepOldFile, c.keepOldFile) << c.words.front();
    EXPECT_EQ(config.options.allowRepeatedProcessing, c.repeat) << c.words.front();
    // Some settings lie in options and others in fileSettings or in the config itself; the table
    // holds one flat row for all of them.
    EXPECT_EQ(config.fileSettings.markNothingFound, c.markClean) << c.words.front();
    EXPECT_EQ(config.json, c.json) << c.words.front();
    EXPECT_EQ(config.paths, c.paths) << c.words.front();
    // A valid line leaves the error empty, so a caller may go by either field.
    EXPECT_TRUE(result.error.empty());
  }
}

TEST(CliArguments, UsageErrors) {
  // The texts are compared whole, since they are what the user reads. A fault in an option is told
  // before a missing path: "-j" alone asks for its value. In "-hx" each letter is looked up by
  // itself, so the message names "-x". An abbreviated option is named in full once it is
  // recognised, as "--jo=x" shows, while an ambiguous one is quoted as typed with its candidates
  // behind it.
  const struct {
    Words words;
    std::string error;
  } cases[] = {
      {{}, "no PATH given"},
      {{"--json"}, "no PATH given"},
      {{"--"}, "no PATH given"},
      {{"-j"}, "option '-j' needs a value"},
      {{"a", "--jobs"}, "option '--jobs' needs a value"},
      {{"--jobs=0", "a"}, "option '--jobs': '0' is not a number of jobs from 1 to 1024"},
      {{"-jx", "a"}, "option '-j': 'x' is not a number of jobs from 1 to 1024"},
      {{"-j", "4x", "a"}, "option '-j': '4x' is not a number of jobs from 1 to 1024"},
      {{"--jobs=-1", "a"}, "option '--jobs': '-1' is not a number of jobs from 1 to 1024"},
      {{"--jobs=1025", "a"}, "option '--jobs': '1025' is not a number of jobs from 1 to 1024"},
      {{"--diff", "--json", "a"}, "--diff writes text; it cannot go with --json"},
      {{"--quiet=1", "a"}, "option '--quiet' takes no value"},
      {{"--frobnicate", "a"}, "unknown option '--frobnicate'"},
      {{"-x", "a"}, "unknown option '-x'"},
      {{"-hx"}, "unknown option '-x'"},
      {{"--backup=yes", "a"}, "option '--backup' takes no value"},
      {{"--json=", "a"}, "option '--json' takes no value"},
      {{"--Json", "a"}, "unknown option '--Json'"},
      {{"--keep", "a"},
       "option '--keep' is ambiguous: --keep-iframes, --keep-links, --keep-scripts, "
       "--keep-file"},
      {{"--back", "a"}, "option '--back' is ambiguous: --backup, --backup-dir"},
      {{"--no-s", "a"}, "option '--no-s' is ambiguous: --no-sync, --no-summary"},
      {{"--jo=x", "a"}, "option '--jobs': 'x' is not a number of jobs from 1 to 1024"},
      {{"a", "--jo"}, "option '--jobs' needs a value"},
      {{"--qu=1", "a"}, "option '--quiet' takes no value"},
      {{"--recursivex", "a"}, "unknown option '--recursivex'"},
      {{"--=a", "a"}, "unknown option '--'"},
  };
  for (const auto& c : cases) {
    const ArgumentsResult result = ParseArguments(c.words);
    // The messages use the error text, not the first word as other tests do, because the first row
    // has no words at all.
    EXPECT_FALSE(result.config) << c.error;
    EXPECT_EQ(result.error, c.error);
  }
}

TEST(CliArguments, OptionsOfTheRunAndTheirValues) {
  const struct {
    // A field a row leaves out has the value of a run given no option.
    Words words;
    // Zero stands for a run in which no number was given; a user cannot type it, as the accepted
    // range begins at 1.
    unsigned jobs = 0;
    bool recursive = false, followLinks = false, dryRun = false, diff = false, quiet = false;
    bool sync = true;
    // The summary has three states: asked for, refused, and left open. A plain bool would lose the
    // last one.
    std::optional<bool> summary = std::nullopt;
    Words paths;
  } cases[] = {
      {.words = {"a"}, .paths = {"a"}},
      {.words = {"-j4", "a"}, .jobs = 4, .paths = {"a"}},
      {.words = {"-j", "4", "a"}, .jobs = 4, .paths = {"a"}},
      {.words = {"--jobs", "8", "a"}, .jobs = 8, .paths = {"a"}},
      {.words = {"--jobs=2", "a"}, .jobs = 2, .paths = {"a"}},
      // A value-taking flag at the end of a cluster takes the next word.
      {.words = {"-rj", "3", "a"}, .jobs = 3, .recursive = true, .paths = {"a"}},
      // An abbreviated option that takes a value takes the next word too.
      {.words = {"--jo", "4", "--dry", "--recur", "a"},
       .jobs = 4,
       .recursive = true,
       .dryRun = true,
       .paths = {"a"}},
      {.words = {"-r", "--follow-links", "a"},
       .recursive = true,
       .followLinks = true,
       .paths = {"a"}},
      {.words = {"-n", "a"}, .dryRun = true, .paths = {"a"}},
      {.words = {"--diff", "a"}, .dryRun = true, .diff = true, .paths = {"a"}},
      {.words = {"-q", "--no-sync", "a"}, .quiet = true, .sync = false, .paths = {"a"}},
      {.words = {"--summary", "a"}, .summary = true, .paths = {"a"}},
      {.words = {"--summary", "--no-summary", "a"}, .summary = false, .paths = {"a"}},
      // The value of -j may look like a path; "--" still ends the options.
      {.words = {"-j", "2", "--", "-x.htm"}, .jobs = 2, .paths = {"-x.htm"}},
  };
  for (const auto& c : cases) {
    // The number behind -j is accepted in each of its spellings: "-j4", "-j 4", "--jobs 8" and
    // "--jobs=2". In "-rj 3" the r is a flag of its own and the j, being last, takes the next
    // word.
    const ArgumentsResult result = ParseArguments(c.words);
    ASSERT_TRUE(result.config) << c.words.front() << ": " << result.error;
    const CliConfig& config = *result.config;
    EXPECT_EQ(config.jobs, c.jobs) << c.words.front();
    EXPECT_EQ(config.recursive, c.recursive) << c.words.front();
    EXPECT_EQ(config.followLinks, c.followLinks) << c.words.front();
    // --diff turns the dry run on by itself, so code that asks dryRun before writing needs no
    // second question for it.
    EXPECT_EQ(config.dryRun, c.dryRun) << c.words.front();
    EXPECT_EQ(config.diff, c.diff) << c.words.front();
    EXPECT_EQ(config.quiet, c.quiet) << c.words.front();
    EXPECT_EQ(config.fileSettings.sync, c.sync) << c.words.front();
    // Of --summary and --no-summary the later one counts.
    EXPECT_EQ(config.summary, c.summary) << c.words.front();
    EXPECT_EQ(config.paths, c.paths) << c.words.front();
  }
}

TEST(CliArguments, HelpNamesEveryOption) {
  const std::string help = HelpText();
  // Searching backwards from position 0 can match only at the start, so this asks whether the help
  // begins with the usage line.
  EXPECT_EQ(help.rfind(UsageLine() + "\n", 0), 0u);
  // Every entry is looked for behind two spaces, as the list of options sets it, so a mention in
  // the middle of a sentence does not count. A new option has to be added here by hand.
  for (const char* option :
       {"-r, --recursive", "--follow-links", "--keep-iframes", "--keep-links", "--keep-scripts",
        "--backup", "--repeat", "--mark-clean", "-n, --dry-run", "--diff", "-j, --jobs N",
        "--no-sync", "--json", "-q, --quiet", "--summary", "--no-summary", "-h, --help",
        "--version", "--  "})
    EXPECT_NE(help.find(std::string("  ") + option), std::string::npos) << option;
}

TEST(CliArguments, TheRestoresAndTheirCompanions) {
  // --restore may go without a path, as the backup folder knows its pages, but --restore-old has
  // to be told where to look. When both are given, the error names the one that came second, since
  // that is where the clash shows. The other rows are companions that make no sense with the
  // chosen mode, and names that are empty.
  const struct {
    std::vector<std::string> words;
    std::string error;  // empty: valid
  } cases[] = {
      {{"--restore", "bk"}, ""},
      {{"--restore", "bk", "--run", "R", "--force", "-n", "--json", "site/a.html"}, ""},
      {{"--restore-old", "-r", "--backup-dir", "bk", "site"}, ""},
      {{"--restore-old"}, "no PATH given"},
      {{"--restore="}, "option '--restore': the backup folder's name is empty"},
      {{"--restore", "bk", "--restore-old", "a"},
       "option '--restore-old': --restore and --restore-old are two ways; choose one"},
      {{"--restore-old", "--restore", "bk", "a"},
       "option '--restore': --restore and --restore-old are two ways; choose one"},
      {{"--restore", "bk", "--backup-dir", "x"},
       "--restore keeps what it replaces in its own DIR; --backup-dir is not needed"},
      {{"--restore", "bk", "--diff"}, "--diff shows a cleaning; it cannot go with --restore"},
      {{"--restore", "bk", "--check"},
       "--check looks at what cleaning would do; it cannot go with a restore"},
      {{"--run", "R", "a"}, "--run goes with --restore only"},
      {{"--force", "a"}, "--force goes with --restore only"},
      {{"--backup-dir=", "a"}, "option '--backup-dir': the backup folder's name is empty"},
      {{"--keep-file", "", "a"}, "option '--keep-file': the keep-list's name is empty"},
      {{"--census=1", "a"}, "option '--census' takes no value"},
  };
  for (const auto& c : cases) {
    const ArgumentsResult result = ParseArguments(c.words);
    EXPECT_EQ(result.error, c.error) << c.words.front();
    // A config is there exactly when there is no error: never both, never neither.
    EXPECT_EQ(result.config.has_value(), c.error.empty()) << c.words.front();
  }
  const ArgumentsResult check = ParseArguments({"--check", "--keep-file", "k", "site"});
  ASSERT_TRUE(check.config);
  EXPECT_TRUE(check.config->check);
  // --check sets two more things: it writes nothing, and it looks inside pages that already bear
  // the marker, which a usual run may pass over.
  EXPECT_TRUE(check.config->dryRun);
  EXPECT_TRUE(check.config->fileSettings.lookInsideMarked);
  EXPECT_EQ(check.config->keepFile, "k");
  const ArgumentsResult restore = ParseArguments({"--restore", "bk", "--run", "R", "a"});
  ASSERT_TRUE(restore.config);
  EXPECT_EQ(restore.config->mode, CliConfig::Mode::Restore);
  // The word behind --restore becomes the backup folder and not a path to restore; only "a" is
  // left in paths.
  EXPECT_EQ(restore.config->restoreFrom, "bk");
  EXPECT_EQ(restore.config->run, "R");
  EXPECT_EQ(restore.config->paths, std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace carvemontrix
