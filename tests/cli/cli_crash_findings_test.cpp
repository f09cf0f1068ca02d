// The disks the crash states test found runs leaving against their promises, each kept: what
// the file layer and the runs now do so that such a disk cannot arise, or does not last.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/fs/file_system.h"
#include "tests/support/crash_states.h"
#include "tests/support/in_process_cli.h"
#include "tests/support/temp_folder.h"

namespace carvemontrix::test {
namespace {

namespace fs = std::filesystem;

const std::string kInfected = "<p>a<iframe src=http://x.test/></iframe><script>go()</script></p>";

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Found killed between a backup's temporary name and its rename in the backup folder, where no
// later run looks: a file that takes a name nothing has gets it at once, and only a file that
// replaces another ever has a temporary name.
TEST(CrashFindings, OnlyAFileThatReplacesAnotherHasATemporaryName) {
  const struct {
    const char* name;
    bool nameThere;
    std::size_t links;  // the names the new file is given
    std::size_t renames;
  } cases[] = {
      {"a name nothing has", false, 1, 0},
      {"a name a file has", true, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    if (c.nameThere) Write(folder.path() / "page.html", "old");
    const auto files = MakeSystemFileSystem();
    std::unique_ptr<Folder> opened;
    ASSERT_TRUE(files->OpenFolder(folder.path().string(), opened));
    const std::vector<DiskOperation> operations = RecordDiskOperations([&] {
      std::unique_ptr<TempFile> temp;
      ASSERT_TRUE(opened->CreateTemp("page.html", kUserOnlyMode, temp));
      ASSERT_TRUE(temp->Write({"new"}));
      ASSERT_TRUE(temp->Commit("page.html", nullptr, true));
    });
    std::size_t links = 0, renames = 0;
    for (const DiskOperation& operation : operations) {
      if (operation.kind == DiskOperation::Link) {
        ++links;
        EXPECT_EQ(operation.name == "page.html", !c.nameThere) << operation.name;
      }
      renames += operation.kind == DiskOperation::Rename ? 1 : 0;
    }
    EXPECT_EQ(links, c.links);
    EXPECT_EQ(renames, c.renames);
    EXPECT_EQ(ReadFile(folder.path() / "page.html"), "new");
  }
}

// Found powered off after a manifest line was written: the folder made for its backup had a
// name its parent had not flushed, and the line named a backup the disk had lost.
TEST(CrashFindings, AFolderMadeOutlivesAPowerCut) {
  TempFolder folder;
  const auto files = MakeSystemFileSystem();
  std::unique_ptr<Folder> opened;
  ASSERT_TRUE(files->OpenFolder(folder.path().string(), opened));
  CrashStates states(DiskImage::Scan(folder.path()), PersistenceModel{});
  for (const DiskOperation& operation :
       RecordDiskOperations([&] { ASSERT_TRUE(opened->MakeFolder("made")); }))
    states.Apply(operation);
  std::size_t disks = 0;
  EXPECT_TRUE(states.ForEachPowerCut(16, [&](const DiskImage& disk) {
    ++disks;
    EXPECT_EQ(disk.Snapshot().count("made"), 1u);
  }));
  EXPECT_GT(disks, 0u);
}

// Found killed while a page was replaced: the next run left the temporary file beside it.
TEST(CrashFindings, TheNextRunRemovesATemporaryFileLeftBesideAFileItReplaces) {
  const struct {
    const char* name;
    std::string temp;  // below the tree
    bool restore;      // the next run is a restore; a cleaning otherwise
  } cases[] = {
      {"beside the file a link leads to", "linked/.target.html.carvemontrix-AbCd12", false},
      {"beside a page a restore puts back", "site/.page.html.carvemontrix-AbCd12", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder tree;
    Write(tree.path() / "site/page.html", kInfected);
    Write(tree.path() / "linked/target.html", kInfected);
    fs::create_symlink("../linked/target.html", tree.path() / "site/link.html");
    const std::string site = (tree.path() / "site").string();
    const std::string backups = (tree.path() / "backups").string();
    const auto files = MakeSystemFileSystem();
    std::string errors;
    if (c.restore) {
      ASSERT_EQ(RunCliInProcess({"--quiet", "--backup-dir", backups, site}, *files, errors), 0)
          << errors;
    }
    Write(tree.path() / c.temp, "<p>a</p>");  // what a killed run had written
    const std::vector<std::string> next =
        c.restore ? std::vector<std::string>{"--quiet", "--restore", backups}
                  : std::vector<std::string>{"--quiet", site};
    EXPECT_EQ(RunCliInProcess(next, *files, errors), 0) << errors;
    EXPECT_FALSE(fs::exists(tree.path() / c.temp));
    EXPECT_NE(errors.find(", a temporary file left by a run that was killed"), std::string::npos)
        << errors;
    EXPECT_EQ(ReadFile(tree.path() / "site/page.html"),
              c.restore ? kInfected : "<p>a</p><!--Carvemontrix-->");
  }
}

}  // namespace
}  // namespace carvemontrix::test
