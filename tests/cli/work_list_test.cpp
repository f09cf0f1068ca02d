// The work list's chains: every way two items can name one file puts them in one chain, whether
// the files are looked at one by one (a size is wanted) or the listings' identities are used.
#include "cli/work_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/row_name.h"
#include "tests/support/temp_folder.h"

namespace carvemontrix::test {
namespace {

namespace fs = std::filesystem;
using Chains = std::vector<std::vector<std::string>>;

struct ChainRow {
  const char* name;
  std::function<void(const TempFolder&)> arrange;  // beside site/a.htm and site/sub/b.htm
  std::vector<std::string> named;                  // below the folder
  Chains chains;                                   // of paths below the folder, in any order
};

// The chains as paths below `folder`, each sorted and all of them sorted.
Chains ChainsOf(const WorkList& work, const TempFolder& folder) {
  const std::string prefix = folder.path().string() + "/";
  Chains chains;
  for (const std::vector<std::size_t>& chain : work.chains) {
    std::vector<std::string> paths;
    for (std::size_t index : chain) paths.push_back(work.items[index].path.substr(prefix.size()));
    std::sort(paths.begin(), paths.end());
    chains.push_back(std::move(paths));
  }
  std::sort(chains.begin(), chains.end());
  return chains;
}

const ChainRow kRows[] = {
    {"nothing named twice",
     [](const TempFolder&) {},
     {"site"},
     {{"site/a.htm"}, {"site/sub/b.htm"}}},
    {"a folder and its subfolder both named",
     [](const TempFolder&) {},
     {"site", "site/sub"},
     {{"site/a.htm"}, {"site/sub/b.htm", "site/sub/b.htm"}}},
    {"a hard link in another folder",
     [](const TempFolder& f) {
       fs::create_hard_link(f.File("site/a.htm"), f.File("site/sub/c.htm"));
     },
     {"site"},
     {{"site/a.htm", "site/sub/c.htm"}, {"site/sub/b.htm"}}},
    {"a symbolic link to a page",
     [](const TempFolder& f) { fs::create_symlink("../a.htm", f.File("site/sub/l.htm")); },
     {"site"},
     {{"site/a.htm", "site/sub/l.htm"}, {"site/sub/b.htm"}}},
    {"a named page the scan finds too",
     [](const TempFolder&) {},
     {"site", "site/sub/b.htm"},
     {{"site/a.htm"}, {"site/sub/b.htm", "site/sub/b.htm"}}},
};

void PrintTo(const ChainRow& row, std::ostream* out) { *out << row.name; }

class WorkListChains : public ::testing::TestWithParam<ChainRow> {};

TEST_P(WorkListChains, PutNamesOfOneFileInOneChain) {
  const ChainRow& row = GetParam();
  TempFolder folder;
  folder.Write("site/a.htm", "<p>a</p>");
  folder.Write("site/sub/b.htm", "<p>b</p>");
  row.arrange(folder);
  std::vector<std::string> paths;
  for (const std::string& named : row.named) paths.push_back(folder.File(named));
  const std::unique_ptr<FileSystem> files = MakeSystemFileSystem();
  ScanOptions scan;
  scan.withSubfolders = true;
  for (const ItemSizes sizes : {ItemSizes::Wanted, ItemSizes::NotWanted}) {
    SCOPED_TRACE(sizes == ItemSizes::Wanted ? "sizes wanted" : "no sizes wanted");
    const WorkList work = CollectWork(*files, paths, scan, sizes);
    EXPECT_EQ(ChainsOf(work, folder), row.chains);
    for (const WorkItem& item : work.items) EXPECT_FALSE(item.target.empty()) << item.path;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, WorkListChains, ::testing::ValuesIn(kRows), RowName<ChainRow>);

// A killed run's temporary file can be only where the run wrote: the folders of the named files,
// and of the scanned folders those whose listing showed one. The others are not listed again.
TEST(WorkListFoldersToTidy, AreThoseOfNamedFilesAndTheScannedOnesThatShowATemporaryFile) {
  TempFolder folder;
  folder.Write("site/a.htm", "<p>a</p>");
  folder.Write("site/left/b.htm", "<p>b</p>");
  folder.Write("site/left/.b.htm.carvemontrix-Ab12Cd", "<p>half");
  folder.Write("site/clean/c.htm", "<p>c</p>");
  folder.Write("site/lookalike/.d.htm.carvemontrix-old", "kept");
  folder.Write("named/e.htm", "<p>e</p>");
  const std::unique_ptr<FileSystem> files = MakeSystemFileSystem();
  ScanOptions scan;
  scan.withSubfolders = true;
  const WorkList work = CollectWork(*files, {folder.File("site"), folder.File("named/e.htm")}, scan,
                                    ItemSizes::NotWanted);
  std::vector<std::string> tidied;
  for (const auto& trail : work.foldersToTidy) tidied.push_back(trail->path());
  EXPECT_EQ(tidied, (std::vector<std::string>{folder.File("site/left"), folder.File("named")}));
}

}  // namespace
}  // namespace carvemontrix::test
