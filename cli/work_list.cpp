#include "cli/work_list.h"

#include <map>
#include <set>
#include <utility>

#include "cli/backup_dir.h"
#include "batch/path_rules.h"

namespace carvemontrix {
namespace {

using Identity = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

class Collector {
 public:
  explicit Collector(WorkList& work) : work_(work) {}

  void Add(const std::shared_ptr<const FolderTrail>& trail, std::string name, std::string path,
           const std::string& root, const std::string& named) {
    const std::size_t index = work_.items.size();
    WorkItem item{std::move(path), trail, std::move(name), 0, {}, std::nullopt, root, {}};
    item.relative = RelativePath(named, item.path);
    FileTarget target;
    const bool known = Locate(item, target);
    work_.items.push_back(std::move(item));
    // Without an identity (nothing there, or a file system that gives none) an item is a chain
    // of its own.
    if (known) {
      const auto [found, isNew] =
          chainOf_.try_emplace({target.status.device, target.status.inode}, 0);
      if (!isNew) {
        work_.chains[found->second].push_back(index);
        return;
      }
      found->second = work_.chains.size();
    }
    work_.chains.push_back({index});
  }

  void AddSettled(std::string path, FileReport report) {
    work_.chains.push_back({work_.items.size()});
    work_.items.push_back({std::move(path), nullptr, {}, 0, {}, std::move(report), {}, {}});
  }

 private:
  // Looks at the file the item names; true when it is one with an identity.
  bool Locate(WorkItem& item, FileTarget& target) {
    if (item.folder != openTrail_) {
      openTrail_ = item.folder;
      open_.reset();
      if (!item.folder->Open(open_)) open_.reset();
    }
    if (!open_ || FindTarget(*open_, item.name, item.path, target)) return false;
    item.size = target.status.size;
    item.target = target.path;
    return target.status.device != 0 || target.status.inode != 0;
  }

  WorkList& work_;
  std::map<Identity, std::size_t> chainOf_;
  // The folder of the last item, open: the items of one folder come one after the other.
  std::shared_ptr<const FolderTrail> openTrail_;
  std::shared_ptr<Folder> open_;
};

FileReport Unreachable(const std::string& error, const IoStatus& status) {
  FileReport report;
  report.result = status.nothingThere() ? FileResult::Missing : FileResult::Failed;
  report.error = status.nothingThere() ? "no such file" : status.Described(error);
  report.errorCode = status.code();
  return report;
}

}  // namespace

WorkList CollectWork(FileSystem& files, const std::vector<std::string>& paths,
                     const ScanOptions& scan) {
  WorkList work;
  Collector collector(work);
  std::set<std::string> foldersSeen;
  std::map<std::string, std::shared_ptr<const FolderTrail>> namedFolders;
  const auto addFolder = [&](const std::shared_ptr<const FolderTrail>& folder) {
    if (foldersSeen.insert(folder->path()).second) work.folders.push_back(folder);
  };
  for (const std::string& path : paths) {
    if (!files.Status(path).isFolder) {
      // A named file: its folder is opened as the user wrote it, once for all its files.
      const std::string folderPath = FolderOfFile(path);
      std::shared_ptr<const FolderTrail>& trail = namedFolders[folderPath];
      if (!trail) {
        std::unique_ptr<Folder> opened;
        if (IoStatus open = files.OpenFolder(folderPath, opened); !open) {
          collector.AddSettled(path, Unreachable("cannot open its folder: ", open));
          namedFolders.erase(folderPath);
          continue;
        }
        trail = FolderTrail::Root(std::move(opened));
      }
      collector.Add(trail, std::string(FileNameOf(path)), path, AbsolutePath(folderPath),
                    folderPath);
      addFolder(trail);
      continue;
    }
    ScanResults found;
    ScanFolder(files, path, scan, found);
    for (const auto& folder : found.folders) addFolder(folder);
    const std::string root = AbsolutePath(path);
    for (FoundFile& page : found.files)
      collector.Add(page.folder, std::move(page.name), std::move(page.path), root, path);
    for (ScanProblem& problem : found.problems) {
      FileReport report;
      report.result = FileResult::Failed;
      report.error = std::move(problem.error);
      collector.AddSettled(std::move(problem.path), std::move(report));
    }
    if (found.files.empty() && found.problems.empty()) work.emptyFolders.push_back(path);
  }
  return work;
}

std::vector<std::string> BackupClaimOrder(const WorkList& work) {
  std::vector<std::string> order;
  for (const WorkItem& item : work.items) {
    if (!item.target.empty()) order.push_back(item.target);
  }
  return order;
}

}  // namespace carvemontrix
