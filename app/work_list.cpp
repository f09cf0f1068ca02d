/*
 * Turns the given paths into the work of a run: a flat list of items, and chains of indexes into
 * that list which group the paths leading to one file. CollectWork passes files, named directly or
 * found by scanning a folder, to the Collector, which picks the chain by device and inode. A
 * folder that could not be listed becomes an item carrying its failure report. BackupClaimOrder
 * later walks the items in list order and yields the paths to claim backup names for.
 */
#include "app/work_list.h"

#include <map>
#include <set>
#include <utility>

#include "batch/path_rules.h"

namespace carvemontrix {
namespace {

using Identity = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

class Collector {
 public:
  Collector(FileSystem& files, WorkList& work) : files_(files), work_(work) {}

  void Add(std::string path) {
    const FileStatus status = files_.Status(path);
    const std::size_t index = work_.items.size();
    work_.items.push_back({std::move(path), status.size, std::nullopt});
    // Without an identity (nothing there, or a file system that gives none) an item is a chain
    // of its own.
    const bool known = status.isFile && (status.device != 0 || status.inode != 0);
    if (known) {
      // The 0 is a placeholder until the new chain's index is known. If items 0 and 2 share an
      // identity and item 1 has its own, the chains end as {0, 2} and {1}.
      const auto [found, isNew] = chainOf_.try_emplace({status.device, status.inode}, 0);
      if (!isNew) {
        work_.chains[found->second].push_back(index);
        return;
      }
      found->second = work_.chains.size();
    }
    work_.chains.push_back({index});
  }

  void AddUnlisted(const ScanProblem& problem) {
    FileReport report;
    report.result = FileResult::Failed;
    report.error = "cannot list the folder: " + problem.error;
    work_.chains.push_back({work_.items.size()});
    work_.items.push_back({problem.path, 0, std::move(report)});
  }

 private:
  FileSystem& files_;
  WorkList& work_;
  std::map<Identity, std::size_t> chainOf_;
};

}  // namespace

WorkList CollectWork(FileSystem& files, const std::vector<std::string>& paths,
                     const ScanOptions& scan) {
  WorkList work;
  Collector collector(files, work);
  std::set<std::string> foldersSeen;
  const auto addFolder = [&](std::string folder) {
    if (foldersSeen.insert(folder).second) work.folders.push_back(std::move(folder));
  };
  for (const std::string& path : paths) {
    if (!files.Status(path).isFolder) {
      collector.Add(path);
      addFolder(FolderOfFile(path));
      continue;
    }
    ScanResults found;
    ScanFolder(files, path, scan, found);
    for (std::string& folder : found.folders) addFolder(std::move(folder));
    for (std::string& page : found.paths) collector.Add(std::move(page));
    for (const ScanProblem& problem : found.problems) collector.AddUnlisted(problem);
    // A folder with scan problems is not counted as empty, since its contents are not fully known.
    if (found.paths.empty() && found.problems.empty()) work.emptyFolders.push_back(path);
  }
  return work;
}

std::vector<std::string> BackupClaimOrder(FileSystem& files, const WorkList& work) {
  std::vector<std::string> order;
  for (const WorkItem& item : work.items) {
    if (item.settled) continue;
    const FileStatus status = files.Status(item.path);
    if (!status.isFile) continue;
    std::string target = item.path;
    // A linked file claims its backup under the path the link leads to, so that path is listed
    // instead of the link's own.
    if (status.isLink && !files.ResolveLink(item.path, target)) continue;
    order.push_back(std::move(target));
  }
  return order;
}

}  // namespace carvemontrix
