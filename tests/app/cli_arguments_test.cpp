// The command line: how words become flags and operands, and which command lines are valid.
#include "app/cli_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace carvemontrix {
namespace {

using Words = std::vector<std::string>;

// Splitting judges no names: "x" passes here, although parsing has no such option. A lone "-" is
// an operand, and "--" is dropped itself but turns all later words into operands, so the second
// "-h" is no flag.
TEST(CliArguments, RawStageSplitsFlagsFromOperands) {
  const RawArguments raw =
      ReadRawArguments({"--json", "a.html", "-", "-h", "--x=1", "--", "--backup", "-h"});
  // ASSERT rather than EXPECT, because the lines below index three flags and must not run on a
  // shorter list.
  ASSERT_EQ(raw.flags.size(), 3u);
  EXPECT_EQ(raw.flags[0].name, "json");
  EXPECT_TRUE(raw.flags[0].isLong);
  EXPECT_FALSE(raw.flags[0].value);
  EXPECT_EQ(raw.flags[1].name, "h");
  EXPECT_FALSE(raw.flags[1].isLong);
  EXPECT_EQ(raw.flags[2].name, "x");
  EXPECT_EQ(raw.flags[2].value, "1");
  EXPECT_EQ(raw.operands, (Words{"a.html", "-", "--backup", "-h"}));
}

// Each row gives the words, then the complete expected configuration, so a flag that disturbs a
// neighbouring setting is caught as well. The three --keep options each switch off one removal
// that is on by default. Help and version need no FILE, help wins when it follows version, and a
// repeated --json is accepted.
TEST(CliArguments, ValidCommandLines) {
  const struct {
    Words words;
    CliConfig::Mode mode;
    bool removeIframes, removeHttp, removeScripts, keepOldFile, repeat, json;
    Words paths;
  } cases[] = {
      {{"a.html"}, CliConfig::Mode::Clean, true, true, true, false, false, false, {"a.html"}},
      {{"--keep-iframes", "a"},
       CliConfig::Mode::Clean,
       false,
       true,
       true,
       false,
       false,
       false,
       {"a"}},
      {{"--keep-links", "a"},
       CliConfig::Mode::Clean,
       true,
       false,
       true,
       false,
       false,
       false,
       {"a"}},
      {{"--keep-scripts", "a"},
       CliConfig::Mode::Clean,
       true,
       true,
       false,
       false,
       false,
       false,
       {"a"}},
      {{"a", "--backup", "b"},
       CliConfig::Mode::Clean,
       true,
       true,
       true,
       true,
       false,
       false,
       {"a", "b"}},
      {{"--repeat", "--json", "a"},
       CliConfig::Mode::Clean,
       true,
       true,
       true,
       false,
       true,
       true,
       {"a"}},
      {{"--json", "--json", "a"},
       CliConfig::Mode::Clean,
       true,
       true,
       true,
       false,
       false,
       true,
       {"a"}},
      {{"--", "--json", "-h"},
       CliConfig::Mode::Clean,
       true,
       true,
       true,
       false,
       false,
       false,
       {"--json", "-h"}},
      {{"--help"}, CliConfig::Mode::Help, true, true, true, false, false, false, {}},
      {{"-h", "a"}, CliConfig::Mode::Help, true, true, true, false, false, false, {"a"}},
      {{"--version"}, CliConfig::Mode::Version, true, true, true, false, false, false, {}},
      {{"--version", "--help"}, CliConfig::Mode::Help, true, true, true, false, false, false, {}},
  };
  for (const auto& c : cases) {
    const ArgumentsResult result = ParseArguments(c.words);
    // Stops before the dereference below when parsing failed. The message uses the first word, so
    // every row here needs at least one.
    ASSERT_TRUE(result.config) << c.words.front() << ": " << result.error;
    const CliConfig& config = *result.config;
    EXPECT_EQ(config.mode, c.mode) << c.words.front();
    EXPECT_EQ(config.options.removeIframes, c.removeIframes) << c.words.front();
    EXPECT_EQ(config.options.removeHttp, c.removeHttp) << c.words.front();
    EXPECT_EQ(config.options.removeScripts, c.removeScripts) << c.words.front();
    EXPECT_EQ(config.options.keepOldFile, c.keepOldFile) << c.words.front();
    EXPECT_EQ(config.options.allowRepeatedProcessing, c.repeat) << c.words.front();
    EXPECT_EQ(config.json, c.json) << c.words.front();
    EXPECT_EQ(config.paths, c.paths) << c.words.front();
    EXPECT_TRUE(result.error.empty());
  }
}

// In "-hx" the letters are read one by one, and the unknown x is an error even though h asks for
// help. "--json=" fails because an empty value still counts as a value. Names must match in full
// and in case, so neither "--keep" nor "--Json" is accepted.
TEST(CliArguments, UsageErrors) {
  const struct {
    Words words;
    std::string error;
  } cases[] = {
      {{}, "no FILE given"},
      {{"--json"}, "no FILE given"},
      {{"--"}, "no FILE given"},
      {{"--frobnicate", "a"}, "unknown option '--frobnicate'"},
      {{"-x", "a"}, "unknown option '-x'"},
      {{"-hx"}, "unknown option '-x'"},
      {{"--backup=yes", "a"}, "option '--backup' takes no value"},
      {{"--json=", "a"}, "option '--json' takes no value"},
      {{"--Json", "a"}, "unknown option '--Json'"},
      {{"--keep", "a"}, "unknown option '--keep'"},
  };
  for (const auto& c : cases) {
    const ArgumentsResult result = ParseArguments(c.words);
    // Labelled with the expected error, not the first word, because the first row has no words.
    EXPECT_FALSE(result.config) << c.error;
    EXPECT_EQ(result.error, c.error);
  }
}

TEST(CliArguments, HelpNamesEveryOption) {
  const std::string help = HelpText();
  // Searching backwards from position 0 can match only there, so this tests that the help starts
  // with the usage line.
  EXPECT_EQ(help.rfind(UsageLine() + "\n", 0), 0u);
  // The two spaces put before each name demand an indented entry, so a mention after a single
  // space does not count. The bare "--" carries trailing spaces because otherwise the entry for
  // "--backup" would satisfy it.
  for (const char* option : {"--keep-iframes", "--keep-links", "--keep-scripts", "--backup",
                             "--repeat", "--json", "-h, --help", "--version", "--  "})
    EXPECT_NE(help.find(std::string("  ") + option), std::string::npos) << option;
}

}  // namespace
}  // namespace carvemontrix
