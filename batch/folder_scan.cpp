#include "batch/folder_scan.h"

#include <set>
#include <utility>

#include "batch/path_rules.h"

namespace carvemontrix {
namespace {

class Scan {
 public:
  Scan(FileSystem& files, const ScanOptions& options, ScanResults& results)
      : files_(files), options_(options), results_(results) {}

  void Folder(const std::string& folder, const FileStatus& status, int depth) {
    if (!FirstVisit(status, depth)) return;
    std::vector<FolderEntry> entries;
    if (IoStatus listed = files_.ListFolder(folder, entries); !listed) {
      results_.problems.push_back({folder, listed.error()});
      return;
    }
    results_.folders.push_back(folder);
    for (const FolderEntry& entry : entries) {
      const std::string path = JoinPath(folder, entry.name);
      // A plain file of another kind is not worth a status call.
      if (!entry.isLink && !entry.isFolder && !IsAcceptedExtension(ExtensionOf(path))) continue;
      const FileStatus found = files_.Status(path);
      if (found.isFolder) {
        if (options_.withSubfolders && (!entry.isLink || options_.followFolderLinks))
          Folder(path, found, depth + 1);
      } else if (found.isFile && IsAcceptedExtension(ExtensionOf(path))) {
        results_.paths.push_back(path);
      }
    }
  }

 private:
  bool FirstVisit(const FileStatus& status, int depth) {
    if (status.device == 0 && status.inode == 0) return depth <= options_.depthLimitWithoutIdentity;
    return visited_.insert({status.device, status.inode}).second;
  }

  FileSystem& files_;
  const ScanOptions& options_;
  ScanResults& results_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> visited_;
};

}  // namespace

void ScanFolder(FileSystem& files, const std::string& folder, const ScanOptions& options,
                ScanResults& results) {
  Scan(files, options, results).Folder(folder, files.Status(folder), 0);
}

}  // namespace carvemontrix
