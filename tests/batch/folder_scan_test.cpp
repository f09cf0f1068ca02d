// The folder scan over real folders: which entries are found, which folders are entered, the
// order, and the guards against links that lead back.
#include "batch/folder_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "batch/path_rules.h"
#include "engine/fs/forwarding_file_system.h"
#include "tests/support/temp_folder.h"

namespace carvemontrix::test {
namespace {

namespace fs = std::filesystem;

// Keeps the order of results.files, so a test about order can compare this directly, while tests
// that don't care about order pass it through Relative.
std::vector<std::string> PathsOf(const ScanResults& results) {
  std::vector<std::string> paths;
  for (const FoundFile& found : results.files) paths.push_back(found.path);
  return paths;
}

// A file system whose every folder is a `Bent` one: a ForwardingFolder that bends one call.
template <class Bent>
class BentFolders final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;

 protected:
  // Bent is built from the wrapped folder and this file system, so it must have a constructor
  // taking both. The bent classes below get theirs by inheriting ForwardingFolder's constructors.
  std::unique_ptr<carvemontrix::Folder> WrapFolder(
      std::unique_ptr<carvemontrix::Folder> folder) override {
    return std::make_unique<Bent>(std::move(folder), *this);
  }
};

// GoogleTest builds a new fixture for each test, so every test starts with its own root_ and with
// no problems recorded.
class FolderScan : public ::testing::Test {
 protected:
  // Returns the found paths in scan order and leaves the problems in problems_. These are replaced
  // on each call, so they describe the latest scan only.
  std::vector<std::string> Scan(const std::string& folder, ScanOptions options) {
    ScanResults results;
    ScanFolder(files_, folder, options, results);
    problems_ = results.problems;
    return PathsOf(results);
  }
  // Scans root_ itself; every option other than withSubfolders stays at its default.
  std::vector<std::string> Scan(bool withSubfolders) {
    ScanOptions options;
    options.withSubfolders = withSubfolders;
    return Scan(root_.path().string(), options);
  }
  // The found paths relative to the root, sorted, with "/" between the parts.
  std::vector<std::string> Relative(std::vector<std::string> paths) const {
    // lexically_relative works on the text of the path and resolves no links, so a file reached
    // through a link keeps the link's name, as in "folderlink/far.htm".
    for (std::string& path : paths)
      path = fs::path(path).lexically_relative(root_.path()).generic_string();
    // The order in which a real folder lists its entries isn't fixed, so expected lists are
    // written sorted and compared with sorted finds.
    std::sort(paths.begin(), paths.end());
    return paths;
  }
  void Folder(const std::string& name) const { fs::create_directories(root_.File(name)); }

  TempFolder root_;
  // Must be declared before files_, which is bound to the object this pointer owns; members are
  // initialised in the order of their declaration.
  std::unique_ptr<FileSystem> system_ = MakeSystemFileSystem();
  FileSystem& files_ = *system_;
  std::vector<ScanProblem> problems_;
};

using Paths = std::vector<std::string>;

TEST_F(FolderScan, TakesRegularFilesWithAnAcceptedExtensionOfTheirOwnName) {
  // "index.PHTML" shows that letter case doesn't matter, and "page.htm.bak" that only the last
  // extension counts. "old.shtm" and "README" are passed over in both scans.
  for (const char* name : {"index.PHTML", "old.shtm", "a.htm", "b.html", "c.dhtml", "d.shtml",
                           "e.mht", "notes.txt", "README", "page.htm.bak", "f.mhtml"})
    root_.Write(name, "x");
  EXPECT_EQ(Relative(Scan(false)),
            (Paths{"a.htm", "b.html", "c.dhtml", "d.shtml", "e.mht", "index.PHTML"}));
  // The command-line cleaner's scan takes today's archives too.
  ScanOptions options;
  // Adds "f.mhtml" and nothing else to the finds; "e.mht" is taken with or without it.
  options.withMhtml = true;
  EXPECT_EQ(Relative(Scan(root_.path().string(), options)),
            (Paths{"a.htm", "b.html", "c.dhtml", "d.shtml", "e.mht", "f.mhtml", "index.PHTML"}));
}

TEST_F(FolderScan, EntersDottedFoldersAndNeverTakesAFolder) {
  root_.Write("example.com/index.html", "x");
  root_.Write("example.com/www.v2/deep.htm", "x");
  // The folder has an accepted extension of its own, yet only the file inside it may appear among
  // the finds.
  root_.Write("pages.htm/inner.mht", "x");
  // Has no files, so it could show up only if the folder itself were taken for a page.
  Folder("empty.html");
  root_.Write("top.htm", "x");

  EXPECT_EQ(Relative(Scan(true)), (Paths{"example.com/index.html", "example.com/www.v2/deep.htm",
                                         "pages.htm/inner.mht", "top.htm"}));
  EXPECT_EQ(Relative(Scan(false)), (Paths{"top.htm"}));
}

TEST_F(FolderScan, ChosenFolderWithADotInItsPathIsScannedAllTheWay) {
  root_.Write("my.site/sub/page.htm", "x");
  ScanOptions options;
  options.withSubfolders = true;
  EXPECT_EQ(Relative(Scan(root_.File("my.site"), options)), (Paths{"my.site/sub/page.htm"}));
}

// Lists every folder backwards, to show that the scan keeps the order it is given.
class ReversedListing final : public ForwardingFolder {
 public:
  using ForwardingFolder::ForwardingFolder;
  // The sort has to follow the forwarded call, which fills entries. The status of that call is
  // handed on unchanged.
  IoStatus List(std::vector<FolderEntry>& entries) override {
    IoStatus status = ForwardingFolder::List(entries);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name > b.name; });
    return status;
  }
};

// The root lists as z.htm, m, a.htm, so everything found in m has to stand between the two files.
// That holds only if the scan enters a folder when it meets it, rather than after the files beside
// it. Relative would sort this order away, so full paths are compared.
TEST_F(FolderScan, KeepsTheListingOrderWithSubfolderFindsInPlace) {
  root_.Write("a.htm", "x");
  root_.Write("m/inner.htm", "x");
  root_.Write("m/n/deeper.htm", "x");
  root_.Write("z.htm", "x");
  BentFolders<ReversedListing> reversed(*system_);
  ScanOptions options;
  options.withSubfolders = true;
  ScanResults results;
  ScanFolder(reversed, root_.path().string(), options, results);
  const std::string root = root_.path().string();
  const std::string m = JoinPath(root, "m");
  // Backwards, "n" comes before "inner.htm" in m.
  EXPECT_EQ(PathsOf(results),
            (Paths{JoinPath(root, "z.htm"), JoinPath(JoinPath(m, "n"), "deeper.htm"),
                   JoinPath(m, "inner.htm"), JoinPath(root, "a.htm")}));
}

// Fails the listing of the folders named "locked".
class UnlistableWhenLocked final : public ForwardingFolder {
 public:
  using ForwardingFolder::ForwardingFolder;
  IoStatus List(std::vector<FolderEntry>& entries) override {
    // Returns before forwarding, so entries stays as the caller passed it and the real folder is
    // never listed.
    if (FileNameOf(path()) == "locked") return IoStatus::Failure("Permission denied");
    return ForwardingFolder::List(entries);
  }
};

TEST_F(FolderScan, FolderThatCannotBeListedIsReportedAndTheRestScanned) {
  root_.Write("locked/secret.htm", "x");
  root_.Write("open/page.htm", "x");
  BentFolders<UnlistableWhenLocked> files(*system_);
  ScanOptions options;
  options.withSubfolders = true;
  ScanResults results;
  ScanFolder(files, root_.path().string(), options, results);
  EXPECT_EQ(Relative(PathsOf(results)), (Paths{"open/page.htm"}));
  // An ASSERT, not an EXPECT, because the lines after it index problems[0], which must exist.
  ASSERT_EQ(results.problems.size(), 1u);
  EXPECT_EQ(results.problems[0].path, JoinPath(root_.path().string(), "locked"));
  // The scan puts its own words in front of the error text that List returned.
  EXPECT_EQ(results.problems[0].error, "cannot list the folder: Permission denied");
}

// Here the chosen folder itself is at fault, and it is reported by its own path, just as a
// subfolder is.
TEST_F(FolderScan, MissingFolderIsAProblemWithNoFinds) {
  EXPECT_TRUE(Scan(root_.File("gone"), {}).empty());
  ASSERT_EQ(problems_.size(), 1u);
  EXPECT_EQ(problems_[0].path, root_.File("gone"));
}

#ifndef _WIN32
TEST_F(FolderScan, OtherKindsOfEntryAreNotTaken) {
  // The pipe's name has an accepted extension, so only its kind can keep it out of the finds.
  ASSERT_EQ(::mkfifo(root_.File("pipe.htm").c_str(), 0600), 0);
  root_.Write("page.htm", "x");
  EXPECT_EQ(Relative(Scan(true)), (Paths{"page.htm"}));
}

TEST_F(FolderScan, LinkLeadingBackAboveItselfEndsTheDescent) {
  root_.Write("site/a.htm", "x");
  root_.Write("site/sub/b.htm", "x");
  // "loop" leads to its grandparent and "top" to the scanned root. If either were entered, a.htm
  // would be found again under a longer path such as "site/sub/loop/a.htm".
  fs::create_directory_symlink(root_.File("site"), root_.File("site/sub/loop"));
  fs::create_directory_symlink(root_.path(), root_.File("site/sub/top"));
  EXPECT_EQ(Relative(Scan(true)), (Paths{"site/a.htm", "site/sub/b.htm"}));
}

TEST_F(FolderScan, FolderLinksAreFollowedOrPassedOverFileLinksAreTaken) {
  // The link targets lie outside root_, so they can be found only through the links, and no link
  // leads back to a folder being scanned.
  TempFolder elsewhere;
  elsewhere.Write("linked/far.htm", "x");
  elsewhere.Write("target.htm", "x");
  fs::create_directory_symlink(elsewhere.File("linked"), root_.File("folderlink"));
  fs::create_symlink(elsewhere.File("target.htm"), root_.File("filelink.htm"));
  // The target is never written, so the link leads nowhere and is left out despite its accepted
  // extension.
  fs::create_symlink(elsewhere.File("gone.htm"), root_.File("dangling.htm"));
  root_.Write("own.htm", "x");

  EXPECT_EQ(Relative(Scan(true)), (Paths{"filelink.htm", "folderlink/far.htm", "own.htm"}));
  ScanOptions noFolderLinks;
  noFolderLinks.withSubfolders = true;
  // Affects links to folders only: "filelink.htm" is still taken, while "far.htm" drops out along
  // with its folder.
  noFolderLinks.followFolderLinks = false;
  EXPECT_EQ(Relative(Scan(root_.path().string(), noFolderLinks)),
            (Paths{"filelink.htm", "own.htm"}));
}

// Lists every entry without its kind, as a file system that keeps none does.
class KindlessListing final : public ForwardingFolder {
 public:
  using ForwardingFolder::ForwardingFolder;
  IoStatus List(std::vector<FolderEntry>& entries) override {
    IoStatus status = ForwardingFolder::List(entries);
    // Names are kept and only the kinds are cleared. Since own.htm must still be found, the scan
    // has to learn the kind in some other way than from the listing.
    for (FolderEntry& entry : entries) entry.isFile = entry.isFolder = entry.isLink = false;
    return status;
  }
};

// The step opens a find the listing gave as a regular file without looking at it first, so a
// find says so only when the listing did.
TEST_F(FolderScan, AFindIsListedAsARegularFileOnlyWhereTheListingSaidSo) {
  TempFolder elsewhere;
  fs::create_symlink(elsewhere.Write("target.htm", "x"), root_.File("link.htm"));
  root_.Write("own.htm", "x");
  BentFolders<KindlessListing> kindless(*system_);
  // Both cases scan the same folder on disk. The link is Unknown in each, and own.htm changes from
  // RegularFile to Unknown once the listing gives no kinds.
  const struct {
    const char* listing;
    FileSystem& files;
    std::map<std::string, ListedAs> listed;
  } cases[] = {
      {"with kinds", files_, {{"link.htm", ListedAs::Unknown}, {"own.htm", ListedAs::RegularFile}}},
      {"without kinds",
       kindless,
       {{"link.htm", ListedAs::Unknown}, {"own.htm", ListedAs::Unknown}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.listing);
    ScanResults results;
    ScanFolder(c.files, root_.path().string(), {}, results);
    std::map<std::string, ListedAs> listed;
    // Keyed by name, which is enough as the two names differ. Comparing whole maps also catches a
    // find that is missing or one too many.
    for (const FoundFile& found : results.files) listed[found.name] = found.listed;
    EXPECT_EQ(listed, c.listed);
  }
}

// Gives folders no identity, as on a file system without inode numbers.
class NoIdentity final : public ForwardingFolder {
 public:
  using ForwardingFolder::ForwardingFolder;
  // Forwards first, because the real call fills in status; clearing the two fields before it would
  // have no effect.
  IoStatus Status(FileStatus& status) override {
    IoStatus looked = ForwardingFolder::Status(status);
    status.device = 0;
    status.inode = 0;
    return looked;
  }
};

TEST_F(FolderScan, DepthLimitEndsALoopWhereFoldersHaveNoIdentity) {
  root_.Write("a.htm", "x");
  // The link leads to the folder that holds it, so "back/back/back" can go on repeating and each
  // level shows a.htm again.
  fs::create_directory_symlink(root_.path(), root_.File("back"));
  BentFolders<NoIdentity> files(*system_);
  ScanOptions options;
  options.withSubfolders = true;
  // With no identity to compare, only this limit stops the descent. With 3, the finds are a.htm,
  // back/a.htm, back/back/a.htm and back/back/back/a.htm, which makes four.
  options.depthLimitWithoutIdentity = 3;
  ScanResults results;
  ScanFolder(files, root_.path().string(), options, results);
  // The root and three levels through the link.
  EXPECT_EQ(results.files.size(), 4u);
}
#endif

}  // namespace
}  // namespace carvemontrix::test
