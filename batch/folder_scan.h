// ScanFolder: collects the pages and web archives in a folder, and in its subfolders on request.
//
// The desktop program's folder commands and the command-line cleaner both fill their lists with
// it. Entries are taken in the order the file system lists them; a subfolder's finds come before
// those of the entries listed after it.
//
// The scan walks by handles: each subfolder is opened by its name in the folder that holds it,
// never through a symbolic link unless links are to be followed, so a tree rearranged while it
// is scanned can only hide files from the scan, never lead it outside.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "batch/path_patterns.h"
#include "engine/fs/file_system.h"

namespace carvemontrix {

struct ScanOptions {
  bool withSubfolders = false;
  // When false, a symbolic link to a folder is not entered. A link to a file is taken either way:
  // cleaning it cleans the file it leads to.
  bool followFolderLinks = true;
  // How deep the scan descends where the file system gives folders no identity to recognise a
  // folder seen before (a link leading back above itself would otherwise never end).
  int depthLimitWithoutIdentity = 64;
  // Takes every known extension, ".mhtml" too (the command-line cleaner does).
  bool withMhtml = false;
  // What the scan leaves out besides, matched on paths below the folder it begins at; none:
  // nothing. An excluded folder is not entered.
  const PathPatterns* patterns = nullptr;
};

// A folder reached from a named root, and the way back to it: the same names from the same
// root, a link followed only where the scan followed one, and only while each folder on the way
// is the one the scan saw. A file found by a scan is opened again this way when it is cleaned,
// so that nothing between the scan and the cleaning can make the step work somewhere else.
class FolderTrail : public std::enable_shared_from_this<FolderTrail> {
 public:
  // The trail of a folder the user named, opened once for the whole run.
  static std::shared_ptr<const FolderTrail> Root(std::shared_ptr<Folder> opened);
  // The trail of the subfolder `name`, which the scan found to be `seen`.
  std::shared_ptr<const FolderTrail> Child(const std::string& name, bool throughLink,
                                           const FileStatus& seen) const;

  const std::string& path() const { return path_; }
  // Opens the folder again; a folder on the way that is no longer the one seen is a failure.
  IoStatus Open(std::shared_ptr<Folder>& folder) const;

 private:
  FolderTrail() = default;

  std::shared_ptr<const FolderTrail> parent_;  // none for a root
  std::shared_ptr<Folder> root_;               // a root's open folder
  std::string name_;                           // in the parent
  bool throughLink_ = false;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
  std::string path_;
};

// A file with an accepted extension, where the scan found it.
struct FoundFile {
  std::shared_ptr<const FolderTrail> folder;
  std::string name;
  std::string path;  // for reports and the desktop program's rows
  // A plain file's identity as the listing gave it (its folder's device, the listing's number);
  // zero for a link and where the listing gives no number.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  ListedAs listed = ListedAs::Unknown;  // what the listing said of the name
};

struct ScanProblem {
  std::string path;   // the folder that could not be opened or listed
  std::string error;  // why
};

// ScanResults: what one scan found.
struct ScanResults {
  std::vector<FoundFile> files;  // regular files (or links to files), in order found
  std::vector<ScanProblem> problems;
  // The folders whose listing showed a temporary file of this program's, in order.
  std::vector<std::shared_ptr<const FolderTrail>> foldersWithTemps;
};

// Appends to `results` every regular file under the folder `root` whose own name has an
// extension every scan takes (kKnownExtensions), or any known one with options.withMhtml. A
// subfolder is entered when the file system says it is a folder, whatever its name; a folder is
// never taken as a find. Each folder is listed once at most, so a link leading back to a folder
// already listed ends there.
void ScanFolder(const std::shared_ptr<const FolderTrail>& root, const ScanOptions& options,
                ScanResults& results);
// The same for a folder named by its path, opened as the user named it.
void ScanFolder(FileSystem& files, const std::string& folder, const ScanOptions& options,
                ScanResults& results);

}  // namespace carvemontrix
