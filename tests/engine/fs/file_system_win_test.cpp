// The Windows file layer: what it refuses and with which code, that a read-only page is never
// replaced, and which temporary files another run may remove.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/fs/file_system.h"
#include "tests/support/temp_folder.h"

namespace carvemontrix::test {
namespace {

// Each test gets a folder of its own and works on it from two sides: folder_ writes and checks
// files directly, while root_, the same folder opened through the layer, is what the calls under
// test go to. A result is therefore judged by what is on the disk, not only by the status the
// layer returns.
class WindowsFileSystemTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so tests use root_ without checking it
  // for null.
  void SetUp() override { ASSERT_TRUE(Open(folder_.path().string(), root_)); }

  IoStatus Open(const std::string& path, std::unique_ptr<Folder>& folder) {
    return files_->OpenFolder(path, folder);
  }

  // A new file committed over `name` with `bytes`, keeping what `keepFrom` has.
  IoStatus Replace(const std::string& name, std::string_view bytes, const OpenedFile* keepFrom) {
    // Each step runs only if the one before it succeeded, so the caller gets the status of the
    // first failure. The temporary file's object ends with this function, which lets a caller
    // check right afterwards that a refused replacement left no extra name.
    std::unique_ptr<TempFile> temp;
    IoStatus done = root_->CreateTemp(name, kUserOnlyMode, temp);
    if (done) done = temp->Write({bytes});
    if (done) done = temp->Commit(name, keepFrom, true);
    return done;
  }

  // For a name that cannot be looked up, Windows returns INVALID_FILE_ATTRIBUTES, which has every
  // bit set and would pass a test for a single bit; callers therefore read the file's contents
  // first.
  DWORD Attributes(const std::string& name) const {
    return ::GetFileAttributesA(folder_.File(name).c_str());
  }

  // Members are destroyed in reverse order: root_ goes first, then the layer that opened it, and
  // the folder on disk last.
  TempFolder folder_;
  std::unique_ptr<FileSystem> files_ = MakeSystemFileSystem();
  std::unique_ptr<Folder> root_;
};

TEST_F(WindowsFileSystemTest, RefusesWithTheSystemsCodeOrItsOwnReason) {
  folder_.Write("page.htm", "<p>a</p>");
  folder_.Write("sub/inner.htm", "<p>b</p>");
  const struct {
    const char* name;
    // Each call keeps what it opens in its own locals, so nothing one case opened is still held
    // when the next runs.
    std::function<IoStatus(Folder&)> call;
    int code;            // 0: a refusal of the layer's own
    const char* reason;  // a part of the reason given
  } cases[] = {
      {"open a missing file",
       [](Folder& f) {
         std::unique_ptr<OpenedFile> file;
         return f.OpenFile("missing.htm", ListedAs::Unknown, file);
       },
       ERROR_FILE_NOT_FOUND, ""},
      {"status of a missing name",
       [](Folder& f) {
         FileStatus status;
         return f.StatusOf("missing.htm", status);
       },
       ERROR_FILE_NOT_FOUND, ""},
      {"remove a missing file", [](Folder& f) { return f.Remove("missing.htm"); },
       ERROR_FILE_NOT_FOUND, ""},
      {"open a folder as a file",
       [](Folder& f) {
         std::unique_ptr<OpenedFile> file;
         const IoStatus opened = f.OpenFile("sub", ListedAs::Unknown, file);
         // A refusal must hand out no object; this is checked here because the pointer does not
         // outlive the call.
         EXPECT_EQ(file, nullptr);
         return opened;
       },
       0, "a folder"},
      {"open a file as a folder",
       [](Folder& f) {
         std::unique_ptr<Folder> folder;
         return f.OpenFolder("page.htm", false, folder);
       },
       ERROR_DIRECTORY, ""},
  };
  for (const auto& c : cases) {
    const IoStatus status = c.call(*root_);
    EXPECT_FALSE(status.ok()) << c.name;
    EXPECT_EQ(status.code(), c.code) << c.name << ": " << status.error();
    EXPECT_FALSE(status.error().empty()) << c.name;
    EXPECT_NE(status.error().find(c.reason), std::string::npos) << c.name << ": " << status.error();
  }
  std::unique_ptr<Folder> missing;
  // Only the last part of the path is missing, which Windows reports as a file not found; a
  // missing parent would give ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(Open(folder_.File("missing"), missing).code(), ERROR_FILE_NOT_FOUND);
}

TEST_F(WindowsFileSystemTest, NeverReplacesAReadOnlyPage) {
  folder_.Write("page.htm", "<p>old</p>");
  // The attribute is taken off again at the end of the test, because Windows refuses to delete a
  // read-only file.
  ASSERT_TRUE(::SetFileAttributesA(folder_.File("page.htm").c_str(), FILE_ATTRIBUTE_READONLY));
  std::unique_ptr<OpenedFile> old;
  ASSERT_TRUE(root_->OpenFile("page.htm", ListedAs::Unknown, old));

  // The refusal carries both a system code and a reason in words, unlike the folder opened as a
  // file above, whose code is 0.
  const IoStatus replaced = Replace("page.htm", "<p>new</p>", old.get());
  EXPECT_FALSE(replaced.ok());
  EXPECT_EQ(replaced.code(), ERROR_ACCESS_DENIED);
  EXPECT_NE(replaced.error().find("read-only"), std::string::npos) << replaced.error();
  EXPECT_EQ(folder_.Read("page.htm"), "<p>old</p>");
  EXPECT_NE(Attributes("page.htm") & FILE_ATTRIBUTE_READONLY, 0u);
  // The refused temporary file went with its object.
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"page.htm"}));
  ::SetFileAttributesA(folder_.File("page.htm").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The old page, read as many times as asked, gives its replacement its attributes.
TEST_F(WindowsFileSystemTest, ReplacesAnOpenPageKeepingItsAttributes) {
  folder_.Write("page.htm", "<p>old</p>");
  ASSERT_TRUE(::SetFileAttributesA(folder_.File("page.htm").c_str(),
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  std::unique_ptr<OpenedFile> old;
  ASSERT_TRUE(root_->OpenFile("page.htm", ListedAs::Unknown, old));
  std::string read;
  // The second read must start at the beginning again and replace the string's contents: appending
  // would give 20 bytes instead of 10.
  for (int time = 0; time < 2; ++time) {
    ASSERT_TRUE(old->ReadAll(read));
    EXPECT_EQ(read, "<p>old</p>");
  }
  EXPECT_TRUE(old->status().isFile);
  EXPECT_EQ(old->status().size, 10u);
  FileStatus named;
  ASSERT_TRUE(root_->StatusOf("page.htm", named));
  // The open handle and a lookup by name must give the same identity for the same file.
  EXPECT_EQ(old->status().inode, named.inode);
  EXPECT_EQ(old->status().device, named.device);

  // More than one write call takes: pieces are written 4 MiB at a time.
  const std::string big(9u << 20, 'x');
  std::unique_ptr<TempFile> temp;
  ASSERT_TRUE(root_->CreateTemp("page.htm", kUserOnlyMode, temp));
  // The big piece alone needs at least three writes, of 4, 4 and 1 MiB. The second call must
  // continue where this one ended, for 3 + 9437184 + 4 bytes in all.
  ASSERT_TRUE(temp->Write({"<p>", big}));
  ASSERT_TRUE(temp->Write({"</p>"}));
  // The old page is still open here, so the replacement has to work while its handle is held.
  const IoStatus committed = temp->Commit("page.htm", old.get(), true);
  ASSERT_TRUE(committed) << committed.error();
  EXPECT_TRUE(temp->Discard());  // nothing left to remove

  // The old file is gone from the name: a second read finds another there.
  read = "stale";
  // The failed read must also empty the string, so a caller cannot take the earlier text for the
  // page's.
  const IoStatus reread = old->ReadAll(read);
  EXPECT_FALSE(reread.ok());
  EXPECT_NE(reread.error().find("no longer the file"), std::string::npos) << reread.error();
  EXPECT_EQ(read, "");
  EXPECT_EQ(folder_.Read("page.htm"), "<p>" + big + "</p>");
  // Windows sets the archive bit on new files by itself, so the hidden bit is the one that shows
  // the attributes were carried over.
  EXPECT_EQ(Attributes("page.htm") & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"page.htm"}));
}

// A temporary file is held open by its run; one a killed run left is closed, and goes.
TEST_F(WindowsFileSystemTest, RemovesOnlyTheTempsNoRunHolds) {
  folder_.Write("page.htm", "<p>a</p>");
  folder_.Write("page.htm.carvemontrix-0badf00d", "left by a killed run");
  folder_.Write("page.htm.carvemontrix-0badf00", "not ours: seven digits");
  folder_.Write("page.htm.carvemontrix-0badf00g", "not ours: no hex digit");
  std::unique_ptr<TempFile> held;
  ASSERT_TRUE(root_->CreateTemp("page.htm", kUserOnlyMode, held));
  ASSERT_TRUE(held->Write({"in the works"}));
  const std::vector<std::string> before = folder_.Names();
  // The page, the three files written by hand and the held temporary file, which has a name in the
  // folder while it is being written.
  ASSERT_EQ(before.size(), 5u);

  std::vector<std::string> removed;
  ASSERT_TRUE(root_->RemoveAbandonedTemps(removed));
  // Paths are reported in full, not as bare names.
  EXPECT_EQ(removed, (std::vector<std::string>{folder_.File("page.htm.carvemontrix-0badf00d")}));
  std::vector<std::string> after = before;
  std::erase(after, "page.htm.carvemontrix-0badf00d");
  EXPECT_EQ(folder_.Names(), after);

  // The held file must still be usable after the removal, not merely still listed.
  ASSERT_TRUE(held->Commit("page.htm", nullptr, false));
  EXPECT_EQ(folder_.Read("page.htm"), "in the works");
}

TEST_F(WindowsFileSystemTest, TellsAFolderByItsIdentity) {
  folder_.Write("sub/page.htm", "<p>a</p>");
  std::unique_ptr<Folder> again;
  std::unique_ptr<Folder> sub;
  ASSERT_TRUE(Open(folder_.path().string(), again));
  ASSERT_TRUE(root_->OpenFolder("sub", false, sub));
  FileStatus first, second, inner, listed;
  ASSERT_TRUE(root_->Status(first));
  ASSERT_TRUE(again->Status(second));
  ASSERT_TRUE(sub->Status(inner));
  ASSERT_TRUE(root_->StatusOf("sub", listed));
  EXPECT_TRUE(first.isFolder);
  // Two statuses that were never filled in could both hold 0 and compare equal below.
  EXPECT_NE(first.inode, 0u);
  EXPECT_EQ(first.inode, second.inode);
  EXPECT_EQ(first.device, second.device);
  EXPECT_NE(first.inode, inner.inode);
  // The folder's own handle and its parent's lookup by name must agree.
  EXPECT_EQ(inner.inode, listed.inode);
  EXPECT_EQ(sub->path(), folder_.File("sub"));

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(sub->List(entries));
  // One entry means that the "." and ".." which Windows lists in a folder are left out.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "page.htm");
  EXPECT_FALSE(entries[0].isFolder);
  EXPECT_FALSE(entries[0].isLink);
}

// A name that is no link leads to itself: its own folder and name.
TEST_F(WindowsFileSystemTest, FollowsANameToTheFolderThatHoldsIt) {
  folder_.Write("sub/page.htm", "<p>a</p>");
  std::unique_ptr<Folder> sub;
  ASSERT_TRUE(root_->OpenFolder("sub", false, sub));
  std::unique_ptr<Folder> holder;
  std::string name;
  ASSERT_TRUE(sub->FollowLink("page.htm", holder, name));
  EXPECT_EQ(name, "page.htm");
  FileStatus expected, found;
  ASSERT_TRUE(sub->Status(expected));
  ASSERT_TRUE(holder->Status(found));
  EXPECT_EQ(found.inode, expected.inode);
  std::unique_ptr<OpenedFile> file;
  // The folder and name handed back must work together as a pair to open the file.
  EXPECT_TRUE(holder->OpenFile(name, ListedAs::Unknown, file));
}

}  // namespace
}  // namespace carvemontrix::test
