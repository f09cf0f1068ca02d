// The system file layer on POSIX: temporary files, with no name until they are committed where
// the file system allows and named throughout where it does not, and the removal of those a
// killed process left behind.
#include "engine/fs/internal/file_system_posix.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_folder.h"

namespace carvemontrix {

// Names the kind in test names and failure messages.
void PrintTo(PosixTempFiles temps, std::ostream* out) {
  *out << (temps == PosixTempFiles::Named ? "named" : "nameless");
}

namespace test {
namespace {

namespace fs = std::filesystem;

class PosixFileSystemTest : public ::testing::TestWithParam<PosixTempFiles> {
 protected:
  bool Nameless() const { return GetParam() == PosixTempFiles::NamelessWherePossible; }
  std::unique_ptr<FileSystem> MakeFiles() const { return MakePosixFileSystem(GetParam()); }
  // The test's folder, opened through `files`.
  std::unique_ptr<Folder> Open(FileSystem& files, const TempFolder& folder) const {
    std::unique_ptr<Folder> opened;
    EXPECT_TRUE(files.OpenFolder(folder.path().string(), opened));
    return opened;
  }
  // A temporary file for `name` in `folder` holding `bytes`.
  std::unique_ptr<TempFile> MakeTemp(Folder& folder, const std::string& name,
                                     const std::vector<std::string_view>& bytes) const {
    std::unique_ptr<TempFile> temp;
    EXPECT_TRUE(folder.CreateTemp(name, kUserOnlyMode, temp));
    if (temp) {
      EXPECT_TRUE(temp->Write(bytes));
    }
    return temp;
  }

  std::unique_ptr<FileSystem> files_ = MakeFiles();
  TempFolder folder_;
};

INSTANTIATE_TEST_SUITE_P(Temps, PosixFileSystemTest,
                         ::testing::Values(PosixTempFiles::NamelessWherePossible,
                                           PosixTempFiles::Named),
                         ::testing::PrintToStringParamName());

TEST_P(PosixFileSystemTest, ATemporaryFileHasANameOnlyWhereItMust) {
  folder_.Write("index.html", "old");
  const std::unique_ptr<Folder> folder = Open(*files_, folder_);
  ASSERT_TRUE(folder);
  const std::unique_ptr<TempFile> temp = MakeTemp(*folder, "index.html", {"ne", "w"});
  ASSERT_TRUE(temp);
  const std::vector<std::string> names = folder_.Names();
  if (Nameless()) {
    EXPECT_EQ(names, std::vector<std::string>{"index.html"});
  } else {
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(\.carvemontrix-\w{6})"))) << names[0];
    EXPECT_EQ(folder_.Read(names[0]), "new");  // the name is the temporary file's
  }
  std::unique_ptr<OpenedFile> old;
  ASSERT_TRUE(folder->OpenFile("index.html", ListedAs::Unknown, old));
  ASSERT_TRUE(temp->Commit("index.html", old.get(), true));
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"index.html"});
  EXPECT_EQ(folder_.Read("index.html"), "new");
}

// The descriptors this process holds.
std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// A replacement's descriptor, and its lock, go when its source's does: whether the numbers
// follow one another or not, and for more replacements than the source takes over.
TEST_P(PosixFileSystemTest, AReplacementsDescriptorGoesWithItsSources) {
  const struct {
    const char* what;
    int replacements;
    bool gap;  // another descriptor opened between the source's and the first replacement's
  } cases[] = {{"a backup and the replacement", 2, false},
               {"numbers apart", 2, true},
               {"more than the source takes over", 3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string page = folder_.Write("index.html", "old");
    const std::unique_ptr<Folder> folder = Open(*files_, folder_);
    ASSERT_TRUE(folder);
    const std::size_t before = OpenDescriptors();
    std::unique_ptr<OpenedFile> old;
    ASSERT_TRUE(folder->OpenFile("index.html", ListedAs::Unknown, old));
    const int between = c.gap ? ::open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;
    for (int i = 0; i < c.replacements; ++i) {
      const std::unique_ptr<TempFile> temp = MakeTemp(*folder, "index.html", {"new"});
      ASSERT_TRUE(temp);
      ASSERT_TRUE(temp->Commit("index.html", old.get(), false));
    }
    old.reset();
    if (between >= 0) ::close(between);
    EXPECT_EQ(OpenDescriptors(), before);
    const int again = ::open(page.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(again, 0);
    EXPECT_EQ(::flock(again, LOCK_EX | LOCK_NB), 0) << "the replacement is still locked";
    ::close(again);
    EXPECT_EQ(folder_.Read("index.html"), "new");
  }
}

TEST_P(PosixFileSystemTest, ARemovedTemporaryFileLeavesTheFolderAsItWas) {
  folder_.Write("index.html", "old");
  const std::unique_ptr<Folder> folder = Open(*files_, folder_);
  ASSERT_TRUE(folder);
  const struct {
    const char* how;
    bool discard;  // otherwise the handle is dropped
  } cases[] = {{"discarded", true}, {"dropped", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    std::unique_ptr<TempFile> temp = MakeTemp(*folder, "index.html", {"new"});
    ASSERT_TRUE(temp);
    if (c.discard) {
      EXPECT_TRUE(temp->Discard());
      EXPECT_EQ(folder_.Snapshot(), (std::map<std::string, std::string>{{"index.html", "old"}}));
      EXPECT_FALSE(temp->Commit("index.html", nullptr, false));
    }
    temp.reset();
    EXPECT_EQ(folder_.Snapshot(), (std::map<std::string, std::string>{{"index.html", "old"}}));
  }
}

TEST_P(PosixFileSystemTest, ARefusedRenameLeavesNoNameBehind) {
  folder_.Write("index.html", "old");
  fs::create_directory(folder_.File("folder.html"));
  folder_.Write("folder.html/inside", "x");
  const std::unique_ptr<Folder> folder = Open(*files_, folder_);
  ASSERT_TRUE(folder);
  const std::unique_ptr<TempFile> temp = MakeTemp(*folder, "index.html", {"new"});
  ASSERT_TRUE(temp);
  EXPECT_FALSE(temp->Commit("folder.html", nullptr, false));
  EXPECT_TRUE(temp->Discard());
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"folder.html", "index.html"}));
}

// Two runs over one folder: one is killed while it writes, the other goes on meanwhile.
TEST_P(PosixFileSystemTest, ARunRemovesTheTemporaryFileOfAKilledRunButNotOfARunningOne) {
  folder_.Write("index.html", "old");
  folder_.Write("other.html", "old");
  const std::unique_ptr<Folder> folder = Open(*files_, folder_);
  ASSERT_TRUE(folder);
  const std::unique_ptr<TempFile> running = MakeTemp(*folder, "index.html", {"new"});
  ASSERT_TRUE(running);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::unique_ptr<FileSystem> killedRun = MakeFiles();
    std::unique_ptr<Folder> there;
    std::unique_ptr<TempFile> killed;
    const bool made = killedRun->OpenFolder(folder_.path().string(), there) &&
                      there->CreateTemp("other.html", kUserOnlyMode, killed) &&
                      killed->Write({"half"});
    ::_exit(made ? 0 : 1);  // killed: its descriptors close, its names stay
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::vector<std::string> left;
  for (const std::string& name : folder_.Names())  // the killed run's, not the running one's
    if (name.rfind(".carvemontrix-", 0) == 0 && folder_.Read(name) == "half")
      left.push_back(folder_.File(name));
  EXPECT_EQ(left.size(), Nameless() ? 0u : 1u);

  std::vector<std::string> removed;
  const std::unique_ptr<FileSystem> nextRun = MakeFiles();
  const std::unique_ptr<Folder> again = Open(*nextRun, folder_);
  ASSERT_TRUE(again);
  ASSERT_TRUE(again->RemoveAbandonedTemps(removed));
  EXPECT_EQ(removed, left);
  ASSERT_TRUE(running->Commit("index.html", nullptr, false));
  EXPECT_EQ(folder_.Snapshot(),
            (std::map<std::string, std::string>{{"index.html", "new"}, {"other.html", "old"}}));
}

// A site's pages often belong to the web server's group, which reads them; a user who is not
// root but belongs to that group keeps it on the files it rewrites.
TEST_P(PosixFileSystemTest, AUserWhoIsNotRootKeepsAGroupItBelongsTo) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  constexpr uid_t kUser = 65534;
  constexpr gid_t kPrimaryGroup = 65534, kWebGroup = 65533, kForeignGroup = 65532;
  const struct {
    gid_t fileGroup;
    gid_t groupAfter;
  } cases[] = {{kWebGroup, kWebGroup}, {kForeignGroup, kPrimaryGroup}};
  ASSERT_EQ(::chown(folder_.path().c_str(), kUser, kPrimaryGroup), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE("the file's group " + std::to_string(c.fileGroup));
    const std::string page = folder_.Write("index.html", "old");
    ASSERT_EQ(::chown(page.c_str(), kUser, c.fileGroup), 0);
    ASSERT_EQ(::chmod(page.c_str(), 0640), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::setgroups(1, &kWebGroup) != 0 || ::setgid(kPrimaryGroup) != 0 || ::setuid(kUser) != 0)
        ::_exit(2);
      std::unique_ptr<FileSystem> files = MakeFiles();
      std::unique_ptr<Folder> folder;
      std::unique_ptr<OpenedFile> old;
      std::unique_ptr<TempFile> temp;
      const bool done = files->OpenFolder(folder_.path().string(), folder) &&
                        folder->OpenFile("index.html", ListedAs::Unknown, old) &&
                        folder->CreateTemp("index.html", old->status().mode, temp) &&
                        temp->Write({"new"}) && temp->Commit("index.html", old.get(), false);
      ::_exit(done ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(folder_.Read("index.html"), "new");
    struct stat after {};
    ASSERT_EQ(::stat(page.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, kUser);
    EXPECT_EQ(after.st_gid, c.groupAfter);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
  }
}

// A new file is the run's own and has the group its folder gives: one that passes its group on
// (set-group-ID) gives another than the run's, which a file of the run's own group must not get.
TEST_P(PosixFileSystemTest, AReplacedFileKeepsItsOwnerAndGroupWhateverTheFolderGives) {
  if (::geteuid() != 0 || ::getegid() != 0) GTEST_SKIP() << "giving files away needs root";
  constexpr id_t kUser = 65534, kWebGroup = 65533;
  const struct {
    const char* what;
    gid_t folderGroup;
    mode_t folderMode;
    uid_t owner;
    gid_t group;
  } cases[] = {
      {"the run's own, in a folder of the run's group", 0, 0755, 0, 0},
      {"the run's own, in a folder that passes on another group", kWebGroup, 02775, 0, 0},
      {"of the folder's group, which it passes on", kWebGroup, 02775, 0, kWebGroup},
      {"another user's, in a folder of the run's group", 0, 0755, kUser, kUser},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    ASSERT_EQ(::chown(folder.path().c_str(), 0, c.folderGroup), 0);
    ASSERT_EQ(::chmod(folder.path().c_str(), c.folderMode), 0);
    const std::string page = folder.Write("index.html", "old");
    ASSERT_EQ(::chown(page.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(page.c_str(), 0640), 0);
    std::unique_ptr<FileSystem> files = MakeFiles();
    std::unique_ptr<Folder> opened = Open(*files, folder);
    ASSERT_TRUE(opened);
    std::unique_ptr<OpenedFile> old;
    ASSERT_TRUE(opened->OpenFile("index.html", ListedAs::Unknown, old));
    std::unique_ptr<TempFile> temp = MakeTemp(*opened, "index.html", {"new"});
    ASSERT_TRUE(temp);
    ASSERT_TRUE(temp->Commit("index.html", old.get(), false));
    EXPECT_EQ(folder.Read("index.html"), "new");
    struct stat after {};
    ASSERT_EQ(::stat(page.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, c.owner);
    EXPECT_EQ(after.st_gid, c.group);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
  }
}

// What RemoveAbandonedTemps does with one entry of a folder.
struct AbandonedCase {
  const char* what;
  const char* name;
  const char* bytes;  // nullptr: not a plain file (see `make`)
  enum Make { File, LockedFile, OldFile, Link, Folder } make;
  bool removed;
};

TEST_P(PosixFileSystemTest, RemovesOnlyTemporaryFilesNobodyHolds) {
  const AbandonedCase cases[] = {
      {"left by a killed run", ".carvemontrix-Ab12Cd", "text", AbandonedCase::File, true},
      {"left by a killed run of an earlier version", ".index.html.carvemontrix-Ab12Cd", "text",
       AbandonedCase::File, true},
      {"still written by a running cleaner", ".carvemontrix-Ab12Cd", "text",
       AbandonedCase::LockedFile, false},
      {"empty and just made", ".carvemontrix-Ab12Cd", "", AbandonedCase::File, false},
      {"empty and old", ".carvemontrix-Ab12Cd", "", AbandonedCase::OldFile, true},
      {"a page", "index.html", "text", AbandonedCase::File, false},
      {"five letters after the mark", ".carvemontrix-Ab12C", "text", AbandonedCase::File, false},
      {"not hidden", "index.html.carvemontrix-Ab12Cd", "text", AbandonedCase::File, false},
      {"an empty name before the mark", "..carvemontrix-Ab12Cd", "text", AbandonedCase::File,
       false},
      {"a link named like one", ".carvemontrix-Ab12Cd", nullptr, AbandonedCase::Link, false},
      {"a folder named like one", ".carvemontrix-Ab12Cd", nullptr, AbandonedCase::Folder, false},
  };
  for (const AbandonedCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write("page.html", "keep");
    const std::string path = folder.File(c.name);
    int held = -1;
    switch (c.make) {
      case AbandonedCase::File:
      case AbandonedCase::LockedFile:
      case AbandonedCase::OldFile:
        folder.Write(c.name, c.bytes);
        break;
      case AbandonedCase::Link:
        fs::create_symlink("page.html", path);
        break;
      case AbandonedCase::Folder:
        fs::create_directory(path);
        break;
    }
    if (c.make == AbandonedCase::LockedFile) {
      held = ::open(path.c_str(), O_RDONLY);
      ASSERT_EQ(::flock(held, LOCK_EX), 0);
    }
    if (c.make == AbandonedCase::OldFile) {
      const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    std::vector<std::string> removed;
    const std::unique_ptr<Folder> opened = Open(*files_, folder);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(opened->RemoveAbandonedTemps(removed));
    if (held >= 0) ::close(held);
    EXPECT_EQ(removed, c.removed ? std::vector<std::string>{path} : std::vector<std::string>{});
    EXPECT_EQ(fs::exists(fs::symlink_status(path)), !c.removed);
    EXPECT_EQ(folder.Read("page.html"), "keep");
  }
}

TEST_P(PosixFileSystemTest, AFolderThatCannotBeOpenedIsAFailure) {
  std::unique_ptr<Folder> folder;
  const IoStatus opened = files_->OpenFolder(folder_.File("missing"), folder);
  EXPECT_FALSE(opened);
  EXPECT_EQ(opened.code(), ENOENT);
  EXPECT_FALSE(folder);
}

TEST_P(PosixFileSystemTest, RemovedPathsAreOnlyThoseOfThisCall) {
  std::vector<std::string> removed{"stale"};
  const std::unique_ptr<Folder> folder = Open(*files_, folder_);
  ASSERT_TRUE(folder);
  ASSERT_TRUE(folder->RemoveAbandonedTemps(removed));
  EXPECT_TRUE(removed.empty());
}

TEST_P(PosixFileSystemTest, AMadeFolderIsTheUsersAloneAndIsMadeOnce) {
  const std::unique_ptr<Folder> folder = Open(*files_, folder_);
  ASSERT_TRUE(folder);
  ASSERT_TRUE(folder->MakeFolder("backups"));
  struct stat info {};
  ASSERT_EQ(::stat(folder_.File("backups").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0077, 0u);
  const IoStatus again = folder->MakeFolder("backups");
  EXPECT_FALSE(again);
  EXPECT_TRUE(again.alreadyThere());
}

TEST_P(PosixFileSystemTest, AppendLineAddsToAFileItMakesAndNeverFollowsALink) {
  const std::unique_ptr<Folder> folder = Open(*files_, folder_);
  ASSERT_TRUE(folder);
  ASSERT_TRUE(folder->AppendLine("log", "one\n", true));
  ASSERT_TRUE(folder->AppendLine("log", "two\n", false));
  EXPECT_EQ(folder_.Read("log"), "one\ntwo\n");
  struct stat info {};
  ASSERT_EQ(::stat(folder_.File("log").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  folder_.Write("elsewhere", "kept");
  fs::create_symlink(folder_.File("elsewhere"), folder_.File("link"));
  EXPECT_FALSE(folder->AppendLine("link", "more\n", true));
  EXPECT_EQ(folder_.Read("elsewhere"), "kept");
  ASSERT_EQ(::mkfifo(folder_.File("fifo").c_str(), 0600), 0);
  EXPECT_FALSE(
      folder->AppendLine("fifo", "more\n", true));  // at once, without waiting for a reader
}

// A line is never run into another: one cut short by a killed process is ended first, and one
// that cannot be written whole (the disk full midway, here a limit on the file's size) is cut
// back, so the lines after it stand on their own once there is room again.
TEST_P(PosixFileSystemTest, AppendLineWritesALineWholeOrNotAtAll) {
  const std::unique_ptr<Folder> folder = Open(*files_, folder_);
  ASSERT_TRUE(folder);
  folder_.Write("cut", "one\ntw");
  ASSERT_TRUE(folder->AppendLine("cut", "three\n", false));
  EXPECT_EQ(folder_.Read("cut"), "one\ntw\nthree\n");

  ASSERT_TRUE(folder->AppendLine("full", "one\n", false));
  const std::string line(100, 'x');
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = before;
  limit.rlim_cur = 50;  // the line stops midway
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const IoStatus full = folder->AppendLine("full", line + "\n", true);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(full);
  EXPECT_EQ(folder_.Read("full"), "one\n");
  ASSERT_TRUE(folder->AppendLine("full", "three\n", true));
  EXPECT_EQ(folder_.Read("full"), "one\nthree\n");
}

// The temporary name does not grow with the file's: a file with the longest name a folder takes
// can be replaced as well.
TEST_P(PosixFileSystemTest, AFileWithTheLongestNameCanBeReplaced) {
  const std::string name = std::string(NAME_MAX - 5, 'n') + ".html";
  folder_.Write(name, "old");
  const std::unique_ptr<Folder> folder = Open(*files_, folder_);
  ASSERT_TRUE(folder);
  const std::unique_ptr<TempFile> temp = MakeTemp(*folder, name, {"new"});
  ASSERT_TRUE(temp);
  std::unique_ptr<OpenedFile> old;
  ASSERT_TRUE(folder->OpenFile(name, ListedAs::Unknown, old));
  const IoStatus committed = temp->Commit(name, old.get(), true);
  EXPECT_TRUE(committed) << committed.error();
  EXPECT_EQ(folder_.Read(name), "new");
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{name});
}

// A file watched for writers: one open for writing already is refused, and an open for
// writing after the watch began is noted (a lease, which the file's owner or root may take).
TEST_P(PosixFileSystemTest, AWatchedFileTellsOfEveryWriter) {
  folder_.Write("page.html", "old");
  const std::unique_ptr<Folder> folder = Open(*files_, folder_);
  ASSERT_TRUE(folder);
  {
    const int writer = ::open(folder_.File("page.html").c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    std::unique_ptr<OpenedFile> file;
    ASSERT_TRUE(folder->OpenFile("page.html", ListedAs::Unknown, file));
    bool watched = true;
    const IoStatus watching = file->WatchForWriters(watched);
    ::close(writer);
    if (watching) GTEST_SKIP() << "this file system keeps no leases";
    EXPECT_NE(watching.error().find("open for writing elsewhere"), std::string::npos);
  }
  std::unique_ptr<OpenedFile> file;
  ASSERT_TRUE(folder->OpenFile("page.html", ListedAs::Unknown, file));
  bool watched = false;
  ASSERT_TRUE(file->WatchForWriters(watched));
  ASSERT_TRUE(watched);
  EXPECT_FALSE(file->WriterCame());
  const int reader = ::open(folder_.File("page.html").c_str(), O_RDONLY);
  EXPECT_FALSE(file->WriterCame()) << "a reader is no writer";
  ::close(reader);
  // Without waiting for the lease to go, the open says so, and the lease is broken.
  EXPECT_LT(::open(folder_.File("page.html").c_str(), O_WRONLY | O_NONBLOCK), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);
  EXPECT_TRUE(file->WriterCame());
  // The break is signalled on the way back from that open and the lease let go at once: the
  // writer's next open is not held, as an owner saving a page is never held by a run.
  const int writer = ::open(folder_.File("page.html").c_str(), O_WRONLY | O_NONBLOCK);
  EXPECT_GE(writer, 0) << std::strerror(errno);
  if (writer >= 0) ::close(writer);
  EXPECT_TRUE(file->WriterCame()) << "a lease let go still tells of the writer";
}

// What stands under the name when a replacement takes its place: the file read, or something
// else (an editor's save, a writer's open) that must stay as it is.
TEST_P(PosixFileSystemTest, AReplacementSwapsBackWhatItWasNotMadeFrom) {
  const struct {
    const char* what;
    bool saveAnother;  // the name given to another file, as an editor saves
    bool openToWrite;  // the file opened for writing
    bool replaced;
  } cases[] = {
      {"the file read", false, false, true},
      {"another file saved under the name", true, false, false},
      {"the file read, opened for writing", false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder here;
    here.Write("page.html", "old");
    std::unique_ptr<Folder> folder;
    ASSERT_TRUE(files_->OpenFolder(here.path().string(), folder));
    std::unique_ptr<OpenedFile> file;
    ASSERT_TRUE(folder->OpenFile("page.html", ListedAs::Unknown, file));
    bool watched = false;
    ASSERT_TRUE(file->WatchForWriters(watched));
    const std::unique_ptr<TempFile> temp = MakeTemp(*folder, "page.html", {"new"});
    ASSERT_TRUE(temp);
    if (c.saveAnother) {
      here.Write("saved", "edited");
      fs::rename(here.File("saved"), here.File("page.html"));
    }
    if (c.openToWrite) {
      if (!watched) GTEST_SKIP() << "this file system keeps no leases";
      EXPECT_LT(::open(here.File("page.html").c_str(), O_WRONLY | O_NONBLOCK), 0);
    }
    const IoStatus committed = temp->CommitOver("page.html", *file, *file, false);
    EXPECT_EQ(committed.ok(), c.replaced) << committed.error();
    EXPECT_EQ(here.Read("page.html"), c.replaced ? "new" : c.saveAnother ? "edited" : "old");
    if (!c.replaced) {
      EXPECT_EQ(committed.error(), kChangedWhileCleaning);
      EXPECT_TRUE(temp->Discard());
    }
    EXPECT_EQ(here.Names(), std::vector<std::string>{"page.html"});
  }
}

// A new file for a name that nothing had takes it only while nothing has it: a file made there
// meanwhile stays as it is, and so does the new file, to be discarded.
TEST_P(PosixFileSystemTest, ANewFileTakesANameOnlyWhileNothingHasIt) {
  const struct {
    const char* what;
    const char* there;  // what someone made under the name meanwhile; null: nothing
  } cases[] = {{"nothing there", nullptr}, {"a page made meanwhile", "made again"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder here;
    std::unique_ptr<Folder> folder;
    ASSERT_TRUE(files_->OpenFolder(here.path().string(), folder));
    const std::unique_ptr<TempFile> temp = MakeTemp(*folder, "page.html", {"restored"});
    ASSERT_TRUE(temp);
    if (c.there) here.Write("page.html", c.there);
    const IoStatus committed = temp->CommitNew("page.html", nullptr, true);
    EXPECT_EQ(committed.ok(), c.there == nullptr) << committed.error();
    EXPECT_EQ(here.Read("page.html"), c.there ? c.there : "restored");
    if (c.there) {
      EXPECT_TRUE(committed.alreadyThere()) << committed.error();
      EXPECT_TRUE(temp->Discard());
    }
    EXPECT_EQ(here.Names(), std::vector<std::string>{"page.html"});
  }
}

TEST_P(PosixFileSystemTest, ACommittedFileKeepsTheModificationTimeItWasGiven) {
  const std::unique_ptr<Folder> folder = Open(*files_, folder_);
  ASSERT_TRUE(folder);
  const std::unique_ptr<TempFile> temp = MakeTemp(*folder, "page.html", {"text"});
  ASSERT_TRUE(temp);
  constexpr std::int64_t kModified = 1234567890123456789;
  ASSERT_TRUE(temp->SetModified(kModified));
  ASSERT_TRUE(temp->Commit("page.html", nullptr, true));
  FileStatus status;
  ASSERT_TRUE(folder->StatusOf("page.html", status));
  EXPECT_EQ(status.modifiedNs, kModified);
}

}  // namespace
}  // namespace test
}  // namespace carvemontrix
