// The manual page and the README list exactly the options of the option table: an option added,
// renamed or dropped in the table without its documents fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "cli/cli_arguments.h"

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
  const std::regex name(R"((?:^|[\s"])(--?[a-z][a-z-]*|--)(?=[\s"]|$))");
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
  const std::regex name(R"(`(--?[a-z][a-z-]*|--)(?: [A-Z]+)?`)");
  Names names;
  for (std::string line; std::getline(table, line) && line.rfind("|", 0) == 0;) {
    const std::string first = line.substr(0, line.find('|', 1));
    for (std::sregex_iterator it(first.begin(), first.end(), name), done; it != done; ++it)
      names.insert((*it)[1]);
  }
  return names;
}

TEST(OptionDocuments, ManualPageListsTheOptionsOfTheTable) {
  EXPECT_EQ(ManualNames(Read("cli/carvemontrix-cli.1")), TableNames());
}

TEST(OptionDocuments, ReadmeListsTheOptionsOfTheTable) {
  EXPECT_EQ(ReadmeNames(Read("README.md")), TableNames());
}

}  // namespace
}  // namespace carvemontrix
