// The dry run's file system: nothing reaches the disk, and everything it was asked to write,
// commit or remove is seen by later calls, through whatever spelling or link names the file.
#include "cli/dry_run_file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace carvemontrix::test {
namespace {

namespace fs = std::filesystem;

// Each test changes something through a dry-run folder laid over a temporary one, then looks at
// the same name through the dry run and through paths that bypass it. Commit runs the full create,
// write and commit sequence of a temp file. Read turns a failed open or read into text, so one
// string comparison covers contents and failures alike. The folders share the state of the one
// dryRun_, which is why a change made in one shows in another.
class DryRun : public ::testing::Test {
 protected:
  // EXPECT_TRUE records a failure but goes on, so the pointer may come back null. Tests that keep
  // the folder ASSERT on it before they use it.
  std::unique_ptr<Folder> Open(const std::string& path) {
    std::unique_ptr<Folder> folder;
    EXPECT_TRUE(dryRun_.OpenFolder(path, folder));
    return folder;
  }
  // A failed ASSERT leaves only this helper, not the calling test, which carries on with its own
  // checks.
  void Commit(Folder& folder, const std::string& name, const std::string& bytes) {
    std::unique_ptr<TempFile> temp;
    ASSERT_TRUE(folder.CreateTemp(name, kUserOnlyMode, temp));
    ASSERT_TRUE(temp->Write({bytes}));
    ASSERT_TRUE(temp->Commit(name, nullptr, true));
  }
  // What `name` in `folder` reads as, or the failure's reason.
  std::string Read(Folder& folder, const std::string& name) {
    std::unique_ptr<OpenedFile> file;
    std::string bytes;
    IoStatus read = folder.OpenFile(name, ListedAs::Unknown, file);
    if (read) read = file->ReadAll(bytes);
    return read ? bytes : "failed: " + read.error();
  }

  TempFolder disk_;
  // Declared before dryRun_ because members are built in this order and dryRun_ is built from
  // *real_. It is also destroyed after it.
  std::unique_ptr<FileSystem> real_ = MakeSystemFileSystem();
  DryRunFileSystem dryRun_{*real_};
};

TEST_F(DryRun, ACommitIsSeenThroughEveryNameOfTheFileAndNeverReachesTheDisk) {
  disk_.Write("data/page.html", "old");
#ifdef _WIN32
  const std::string aliasPath = disk_.File("data") + "\\..\\data";  // Wine makes no links
#else
  fs::create_directory_symlink(disk_.File("data"), disk_.File("alias"));
  const std::string aliasPath = disk_.File("alias");
#endif
  const std::unique_ptr<Folder> data = Open(disk_.File("data"));
  ASSERT_TRUE(data);
  Commit(*data, "page.html", "cleaned!");

  const std::unique_ptr<Folder> alias = Open(aliasPath);
  ASSERT_TRUE(alias);
  EXPECT_EQ(Read(*data, "page.html"), "cleaned!");
  EXPECT_EQ(Read(*alias, "page.html"), "cleaned!");
  FileStatus status;
  ASSERT_TRUE(alias->StatusOf("page.html", status));
  // "cleaned!" is 8 bytes and the disk's "old" is 3, so the size alone tells which of the two a
  // status describes.
  EXPECT_EQ(status.size, 8u);
  EXPECT_EQ(dryRun_.Status(aliasPath + "/page.html").size, 8u);
  std::unique_ptr<OpenedFile> opened;
  ASSERT_TRUE(alias->OpenFile("page.html", ListedAs::Unknown, opened));
  EXPECT_EQ(opened->status().size, 8u);
  EXPECT_NE(opened->status().inode, 0u);  // the real file's identity, for the step's checks

  EXPECT_EQ(disk_.Read("data/page.html"), "old");
  // alias was opened before this call and still reads "old" afterwards, so an open folder must not
  // hang on to forgotten changes.
  dryRun_.Forget();
  EXPECT_EQ(Read(*alias, "page.html"), "old");
}

TEST_F(DryRun, ANewNameExistsOnlyHere) {
  disk_.Write("index.html", "page");
  const std::unique_ptr<Folder> folder = Open(disk_.path().string());
  ASSERT_TRUE(folder);
  // No file of this name is on the disk, so its status has to come from the commit alone: a file
  // of 4 bytes, the length of "copy".
  Commit(*folder, "index.old", "copy");
  FileStatus status;
  ASSERT_TRUE(folder->StatusOf("index.old", status));
  EXPECT_TRUE(status.isFile);
  EXPECT_EQ(status.size, 4u);
  EXPECT_EQ(Read(*folder, "index.old"), "copy");
  EXPECT_TRUE(dryRun_.Status(disk_.File("index.old")).exists);
  EXPECT_EQ(disk_.Names(), std::vector<std::string>{"index.html"});
}

TEST_F(DryRun, ARemovedFileIsGoneHereAndStaysOnDisk) {
  disk_.Write("index.html", "page");
  const std::unique_ptr<Folder> folder = Open(disk_.path().string());
  ASSERT_TRUE(folder);
  ASSERT_TRUE(folder->Remove("index.html"));
  FileStatus status;
  const IoStatus looked = folder->StatusOf("index.html", status);
  // The folder reports a removed name as a failed status marked nothingThere, while the file
  // system's own Status shows it only as exists being false.
  EXPECT_FALSE(looked);
  EXPECT_TRUE(looked.nothingThere());
  EXPECT_FALSE(status.exists);
  EXPECT_FALSE(dryRun_.Status(disk_.File("index.html")).exists);
  // rfind with position 0 matches only at the start, so the result is 0 only when the text begins
  // with the prefix.
  EXPECT_EQ(Read(*folder, "index.html").rfind("failed: ", 0), 0u);
  EXPECT_FALSE(folder->Remove("index.html"));  // nothing left to remove
  EXPECT_EQ(disk_.Read("index.html"), "page");

  Commit(*folder, "index.html", "again");  // a later commit brings it back
  EXPECT_EQ(Read(*folder, "index.html"), "again");
}

TEST_F(DryRun, ADiscardedOrDroppedTempLeavesNothing) {
  disk_.Write("index.html", "page");
  const std::unique_ptr<Folder> folder = Open(disk_.path().string());
  ASSERT_TRUE(folder);
  std::unique_ptr<TempFile> temp;
  ASSERT_TRUE(folder->CreateTemp("index.html", kUserOnlyMode, temp));
  ASSERT_TRUE(temp->Write({"never"}));
  ASSERT_TRUE(temp->Discard());
  // Destroying the temp after Discard must not bring its bytes back either.
  temp.reset();
  EXPECT_EQ(Read(*folder, "index.html"), "page");
  // Starts with an entry so that an empty list afterwards proves the call cleared it, not merely
  // that it added nothing.
  std::vector<std::string> removed{"stale"};
  ASSERT_TRUE(folder->RemoveAbandonedTemps(removed));
  EXPECT_TRUE(removed.empty());
  // The snapshot pairs names with contents, so a leftover temp and a changed page would both show.
  EXPECT_EQ(disk_.Snapshot(), (std::map<std::string, std::string>{{"index.html", "page"}}));
}

TEST_F(DryRun, AFolderOpenedElsewhereSeesWhatThisOneHolds) {
  disk_.Write("index.html", "page");
  std::unique_ptr<Folder> opened;
  ASSERT_TRUE(real_->OpenFolder(disk_.path().string(), opened));
  // Turned into a shared pointer so that the test can still read through the unwrapped folder
  // after handing it to Wrap.
  const std::shared_ptr<Folder> real = std::move(opened);
  const std::shared_ptr<Folder> wrapped = dryRun_.Wrap(real);
  Commit(*wrapped, "index.html", "held");
  EXPECT_EQ(Read(*wrapped, "index.html"), "held");
  EXPECT_EQ(Read(*Open(disk_.path().string()), "index.html"), "held");
  EXPECT_EQ(Read(*real, "index.html"), "page");
}

}  // namespace
}  // namespace carvemontrix::test
