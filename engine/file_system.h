// FileSystem: the one layer through which the program touches files.
//
// Every read, write, rename and listing goes through this interface, so that tests can put a
// fake in its place and make any single operation fail (disk full, a refused rename, a failing
// flush) to show that no file is lost when the system lets us down.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io_status.h"

namespace carvemontrix {

struct FileStatus {
  bool exists = false;
  bool isFile = false;    // a regular file (through a symbolic link when the path is one)
  bool isFolder = false;  // a folder (through a symbolic link when the path is one)
  bool isLink = false;    // the path itself is a symbolic link
  std::uint64_t size = 0;
  // Identity and metadata a replacement keeps or checks; zero where the platform has none.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t linkCount = 0;
  std::uint32_t mode = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::int64_t modifiedNs = 0;
};

struct FolderEntry {
  std::string name;
  bool isFolder = false;  // as the listing reports it, without following links
  bool isLink = false;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // What the path names, following a symbolic link; exists is false when nothing is there.
  virtual FileStatus Status(const std::string& path) = 0;
  // Replaces `contents` with the file's bytes.
  virtual IoStatus ReadFile(const std::string& path, std::string& contents) = 0;
  // Creates or truncates the file and writes the pieces one after the other.
  virtual IoStatus WriteFile(const std::string& path,
                             const std::vector<std::string_view>& pieces) = 0;
  // Creates a new, empty file in the folder of `path`, to be written through WriteFile with
  // the path that goes to `tempPath`. Where it has a name in the folder, the name is
  // recognisable as ours so that nothing mistakes it for a page; where the system allows, it
  // has none until CommitTemp, so that a process killed meanwhile leaves nothing behind.
  virtual IoStatus CreateTempBeside(const std::string& path, std::string& tempPath) = 0;
  // Makes the finished temporary file take the place of `path` in one step: flushes it to disk
  // first when `sync` is set, gives it the permission bits (and, where allowed, the owner and
  // group) of `keepFrom` when that exists, then renames it over `path`. A `path` the program
  // may not write is refused, as a write in place would be. On failure `path` is untouched;
  // the caller removes the temporary file with RemoveFile.
  virtual IoStatus CommitTemp(const std::string& tempPath, const std::string& path,
                              const FileStatus& keepFrom, bool sync) = 0;
  virtual IoStatus RemoveFile(const std::string& path) = 0;
  // Removes the temporary files in `folder` that a killed process left behind (a temporary file
  // has a name for the instant before its rename, or throughout where the system cannot make
  // one without a name); one that a running process is still working with stays. The paths
  // removed go to `removed`. A file system whose temporary files cannot be told apart removes
  // none.
  virtual IoStatus RemoveAbandonedTemps(const std::string& folder,
                                        std::vector<std::string>& removed) {
    (void)folder;
    removed.clear();
    return IoStatus::Ok();
  }
  // The path of the file a symbolic link finally leads to, so that a replacement can be made
  // there and the link stays. A file system without links gives the path itself.
  virtual IoStatus ResolveLink(const std::string& path, std::string& target) {
    target = path;
    return IoStatus::Ok();
  }
  // The folder's entries in the order the file system delivers them, "." and ".." left out.
  virtual IoStatus ListFolder(const std::string& path, std::vector<FolderEntry>& entries) = 0;
};

// The file system of the machine the program runs on.
std::unique_ptr<FileSystem> MakeSystemFileSystem();

}  // namespace carvemontrix
