// The manual page and the README list exactly the options of the option table: an option added,
// renamed or dropped in the table without its documents fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "batch/path_rules.h"
#include "cli/cli_arguments.h"
#include "engine/fs/temp_names.h"

namespace carvemontrix {
namespace {

using Names = std::set<std::string>;

std::string Read(const std::string& path) {
  std::ifstream in(std::string(CARVEMONTRIX_SOURCE_DIR) + "/" + path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// "--recursive", "-r", ... and "--", which ends the options and is in no table row.
Names TableNames() {
  Names names{"--"};
  for (const OptionDefinition& option : Options()) {
    names.insert("--" + std::string(option.longName));
    if (option.shortName) names.insert(std::string("-") + option.shortName);
  }
  return names;
}

// The names each heading line of the manual's OPTIONS section gives (".BR \-j ", " \-\-jobs").
Names ManualNames(const std::string& manual) {
  const std::size_t start = manual.find("\n.SH OPTIONS\n");
  const std::size_t end = manual.find("\n.SH ", start + 1);
  EXPECT_NE(start, std::string::npos);
  std::istringstream section(manual.substr(start, end - start));
  const std::regex name(R"((?:^|[\s"])(--?[a-z0-9][a-z0-9-]*|--)(?=[\s"]|$))");
  Names names;
  bool heading = false;
  for (std::string line; std::getline(section, line);) {
    if (heading) {
      line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
      line = line.substr(line.find(' ') + 1);  // past ".B", ".BR", ".BI"
      for (std::sregex_iterator it(line.begin(), line.end(), name), done; it != done; ++it)
        names.insert((*it)[1]);
    }
    heading = line == ".TP";
  }
  return names;
}

// The names in the first column of the README's table of options.
Names ReadmeNames(const std::string& readme) {
  const std::size_t start = readme.find("\n| option | effect |\n");
  EXPECT_NE(start, std::string::npos);
  std::istringstream table(readme.substr(start + 1));
  const std::regex name(R"(`(--?[a-z0-9][a-z0-9-]*|--)(?: [A-Z]+)?`)");
  Names names;
  for (std::string line; std::getline(table, line) && line.rfind("|", 0) == 0;) {
    const std::string first = line.substr(0, line.find('|', 1));
    for (std::sregex_iterator it(first.begin(), first.end(), name), done; it != done; ++it)
      names.insert((*it)[1]);
  }
  return names;
}

// The text with the manual's escapes and fonts taken out and every run of blanks and line
// breaks made one space.
std::string Prose(std::string text) {
  text = std::regex_replace(text, std::regex(R"(\\&|\\f[BIRP])"), "");
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

// The facts the manual page, the README and --help each state, as the code has them.
TEST(OptionDocuments, ManualPageReadmeAndHelpStateTheFactsOfTheCode) {
  const struct {
    const char* fact;
    std::string text;
  } facts[] = {
      {"the extensions a scan takes", KnownExtensionsInProse()},
      {"the name of a temporary file", TempNamePattern()},
  };
  const struct {
    const char* name;
    std::string text;
  } documents[] = {
      {"manual page", Prose(Read("cli/carvemontrix-cli.1"))},
      {"README", Prose(Read("README.md"))},
      {"--help", Prose(HelpText())},
  };
  for (const auto& document : documents) {
    for (const auto& fact : facts) {
      EXPECT_NE(document.text.find(fact.text), std::string::npos)
          << document.name << " does not name " << fact.fact << ": " << fact.text;
    }
  }
}

using Values = std::map<std::string, std::string>;

// "--jobs" -> "N", "--json" -> "": the name of each long option's value, as the table has it.
Values TableValues() {
  Values values;
  for (const OptionDefinition& option : Options())
    values["--" + std::string(option.longName)] = std::string(option.value);
  return values;
}

// The same as the manual's headings write it (".BI \-\-jobs " N"", ".BR \-j ", " \-\-jobs
// " \fIN\fR"").
Values ManualValues(const std::string& manual) {
  const std::size_t start = manual.find("\n.SH OPTIONS\n");
  const std::size_t end = manual.find("\n.SH ", start + 1);
  std::istringstream section(manual.substr(start, end - start));
  const std::regex option(R"(--([a-z0-9][a-z0-9-]*)(?: "(?: \\fI)?( ?[A-Z]+)(?:\\fR)?")?)");
  Values values;
  bool heading = false;
  for (std::string line; std::getline(section, line);) {
    if (heading) {
      line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
      for (std::sregex_iterator it(line.begin(), line.end(), option), done; it != done; ++it) {
        std::string value = (*it)[2];
        if (!value.empty() && value[0] == ' ') value.erase(0, 1);
        values["--" + (*it)[1].str()] = value;
      }
    }
    heading = line == ".TP";
  }
  return values;
}

// The same as the first column of the README's table writes it ("`--jobs N`").
Values ReadmeValues(const std::string& readme) {
  const std::size_t start = readme.find("\n| option | effect |\n");
  std::istringstream table(readme.substr(start + 1));
  const std::regex option(R"(`(--[a-z0-9][a-z0-9-]*)(?: ([A-Z]+))?`)");
  Values values;
  for (std::string line; std::getline(table, line) && line.rfind("|", 0) == 0;) {
    const std::string first = line.substr(0, line.find('|', 1));
    for (std::sregex_iterator it(first.begin(), first.end(), option), done; it != done; ++it)
      values[(*it)[1]] = (*it)[2];
  }
  return values;
}

TEST(OptionDocuments, ManualPageListsTheOptionsOfTheTable) {
  EXPECT_EQ(ManualNames(Read("cli/carvemontrix-cli.1")), TableNames());
}

TEST(OptionDocuments, ReadmeListsTheOptionsOfTheTable) {
  EXPECT_EQ(ReadmeNames(Read("README.md")), TableNames());
}

// An option's value is named alike everywhere: "--files-from FILE" in the table is so in the
// manual and the README, and an option that takes none shows none.
TEST(OptionDocuments, EachDocumentNamesAnOptionsValueAsTheTableDoes) {
  EXPECT_EQ(ManualValues(Read("cli/carvemontrix-cli.1")), TableValues());
  EXPECT_EQ(ReadmeValues(Read("README.md")), TableValues());
}

}  // namespace
}  // namespace carvemontrix
