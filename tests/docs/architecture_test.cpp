// The folder table of docs/ARCHITECTURE.md holds for the tree: every include of a source file
// goes along the table's arrows, and a wing's internal headers are included only inside the
// wing and by the tests, fuzz targets and benchmarks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace carvemontrix {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = CARVEMONTRIX_SOURCE_DIR;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each folder of the table ("engine/fs/"), with the folders its "depends on" cell names; a folder
// whose cell is empty is absent from `held`, which says the table holds it to its arrows.
struct FolderTable {
  std::vector<std::string> folders;
  std::map<std::string, std::vector<std::string>> dependsOn;
  std::set<std::string> held;
};

FolderTable ReadTable(const std::string& architecture) {
  FolderTable table;
  const std::regex folder("`([a-z0-9_/]+/)`");
  std::istringstream lines(architecture.substr(architecture.find("\n| folder |") + 1));
  std::string line;
  std::getline(lines, line);  // "| folder | ...", then "|---|..."
  std::getline(lines, line);
  while (std::getline(lines, line) && line.rfind("| ", 0) == 0) {
    // "| folder | what lives there | depends on |": no cell holds a "|" of its own.
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell);
    if (cells.size() < 3) continue;
    std::vector<std::string> names;
    for (std::sregex_iterator it(cells[0].begin(), cells[0].end(), folder), end; it != end; ++it)
      names.push_back((*it)[1]);
    std::vector<std::string> deps;
    for (std::sregex_iterator it(cells[2].begin(), cells[2].end(), folder), end; it != end; ++it)
      deps.push_back((*it)[1]);
    const bool held = !deps.empty() || cells[2].find("nothing of ours") != std::string::npos;
    for (const std::string& name : names) {
      table.folders.push_back(name);
      table.dependsOn[name] = deps;
      if (held) table.held.insert(name);
    }
  }
  return table;
}

bool Under(const std::string& path, const std::string& folder) {
  return path.compare(0, folder.size(), folder) == 0;
}

// The table's folder a path from the root lies in: the deepest that holds it; empty for none.
std::string FolderOf(const FolderTable& table, const std::string& path) {
  std::string found;
  for (const std::string& folder : table.folders)
    if (Under(path, folder) && folder.size() > found.size()) found = folder;
  return found;
}

// What a file of `from` may include: its own folder, what its cell names with the wings below
// it, and so on along the arrows.
struct Reach {
  std::set<std::string> folders;  // the table's folders reached
  std::set<std::string> named;    // the folders their cells name, each with what lies below

  bool Takes(const FolderTable& table, const std::string& path) const {
    if (folders.count(FolderOf(table, path))) return true;
    for (const std::string& folder : named)
      if (Under(path, folder)) return true;
    return false;
  }
};

Reach ReachOf(const FolderTable& table, const std::string& from) {
  Reach reach{{from}, {}};
  std::vector<std::string> next{from};
  while (!next.empty()) {
    const std::string at = next.back();
    next.pop_back();
    for (const std::string& dependency : table.dependsOn.at(at)) {
      reach.named.insert(dependency);
      for (const std::string& folder : table.folders) {
        if (Under(folder, dependency) && reach.folders.insert(folder).second)
          next.push_back(folder);
      }
    }
  }
  return reach;
}

struct Include {
  std::string file;    // from the root
  std::string target;  // as written
};

std::vector<Include> IncludesOfTheTree() {
  const std::regex include(R"re(^\s*#\s*include\s+"([^"]+)")re");
  std::vector<Include> includes;
  for (const char* top : {"engine", "batch", "desktop", "ui", "cli", "tests", "bench", "fuzz"}) {
    for (const auto& entry : fs::recursive_directory_iterator(kSource / top)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() ||
          (extension != ".cpp" && extension != ".h" && extension != ".c"))
        continue;
      const std::string file = fs::relative(entry.path(), kSource).generic_string();
      std::istringstream lines(Read(entry.path()));
      std::smatch match;
      for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, match, include)) includes.push_back({file, match[1]});
    }
  }
  return includes;
}

TEST(Architecture, TheFolderTableNamesTheRoomsAndWings) {
  const FolderTable table = ReadTable(Read(kSource / "docs/ARCHITECTURE.md"));
  for (const char* folder : {"engine/", "engine/fs/", "engine/text/", "engine/archive/", "batch/",
                             "desktop/", "ui/", "cli/", "cli/report/", "cli/backup/", "cli/json/",
                             "tests/", "fuzz/", "bench/", "packaging/"}) {
    EXPECT_TRUE(table.dependsOn.count(folder)) << folder;
    EXPECT_TRUE(fs::is_directory(kSource / folder)) << folder;
  }
  EXPECT_TRUE(table.held.count("engine/fs/"));
  EXPECT_FALSE(table.held.count("tests/"));
}

TEST(Architecture, EveryIncludeGoesAlongTheArrowsOfTheFolderTable) {
  const FolderTable table = ReadTable(Read(kSource / "docs/ARCHITECTURE.md"));
  std::map<std::string, Reach> reaches;
  std::size_t checked = 0;
  for (const Include& include : IncludesOfTheTree()) {
    const std::string from = FolderOf(table, include.file);
    if (from.empty() || FolderOf(table, include.target).empty() || !table.held.count(from))
      continue;
    if (!reaches.count(from)) reaches[from] = ReachOf(table, from);
    ++checked;
    EXPECT_TRUE(reaches[from].Takes(table, include.target))
        << include.file << " includes " << include.target << ", which " << from
        << " does not depend on";
  }
  EXPECT_GT(checked, 100u);  // the tree was read
}

TEST(Architecture, InternalHeadersAreIncludedOnlyInsideTheirWingAndByItsTests) {
  std::size_t checked = 0;
  for (const Include& include : IncludesOfTheTree()) {
    const std::size_t internal = include.target.find("/internal/");
    if (internal == std::string::npos) continue;
    const std::string wing = include.target.substr(0, internal + 1);
    ++checked;
    EXPECT_TRUE(Under(include.file, wing) || Under(include.file, "tests/") ||
                Under(include.file, "fuzz/") || Under(include.file, "bench/"))
        << include.file << " includes " << include.target << " from outside " << wing;
  }
  EXPECT_GT(checked, 0u);
}

}  // namespace
}  // namespace carvemontrix
