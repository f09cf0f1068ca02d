#include "cli/work_list.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "batch/path_rules.h"
#include "cli/backup/backup_dir.h"
#include "cli/report/cli_program.h"
#include "cli/report/shown_name.h"

namespace carvemontrix {
namespace {

using Identity = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

struct IdentityHash {
  std::size_t operator()(const Identity& identity) const {
    return std::hash<std::uint64_t>()(identity.first * 0x9E3779B97F4A7C15u ^ identity.second);
  }
};

class Collector {
 public:
  Collector(WorkList& work, ItemSizes sizes) : work_(work), sizes_(sizes) {}

  // The items added from now on were found from the PATH of this index.
  void FoundFrom(std::size_t named) { named_ = named; }

  // `listed`: the file's identity as a listing gave it, zeros where none did; `listedAs`, what
  // the listing said it was.
  void Add(const std::shared_ptr<const FolderTrail>& trail, std::string name, std::string path,
           const std::shared_ptr<const WorkRoot>& root, Identity listed = {},
           ListedAs listedAs = ListedAs::Unknown) {
    work_.items.push_back(
        {std::move(path), trail, std::move(name), listedAs, 0, {}, nullptr, root, named_});
    listed_.push_back(listed);
    allListed_ = allListed_ && listed != Identity{};
  }

  void AddSettled(std::string path, FileReport report) {
    work_.items.push_back({std::move(path),
                           nullptr,
                           {},
                           ListedAs::Unknown,
                           0,
                           {},
                           std::make_unique<const FileReport>(std::move(report)),
                           nullptr,
                           named_});
    listed_.emplace_back();
  }

  // Room for `count` more items, growing as adding them one by one would, but once.
  void Expect(std::size_t count) {
    const std::size_t needed = work_.items.size() + count;
    if (needed <= work_.items.capacity()) return;
    const std::size_t room = std::max(needed, 2 * work_.items.capacity());
    work_.items.reserve(room);
    listed_.reserve(room);
  }

  // Forms the chains, in item order. When every file came from a listing that numbered it and
  // no size is wanted, the listings' identities are the ones to compare: they tell two names
  // of one file as the files' own would. Otherwise every file is looked at: a link's end and a
  // named file have no other identity, and a listing's number need not be the file's own.
  void Finish() {
    const bool look = sizes_ == ItemSizes::Wanted || !allListed_;
    chainOf_.reserve(work_.items.size());
    work_.chains.reserve(work_.items.size());
    for (std::size_t index = 0; index < work_.items.size(); ++index) {
      WorkItem& item = work_.items[index];
      Identity identity;
      if (item.settled) {
        // A chain of its own, as below.
      } else if (look) {
        identity = Locate(item);
      } else {
        identity = listed_[index];
        item.target = item.path;
      }
      // Without an identity (nothing there, or a file system that gives none) an item is a
      // chain of its own.
      if (identity != Identity{}) {
        const auto [found, isNew] = chainOf_.try_emplace(identity, work_.chains.size());
        if (!isNew) {
          work_.chains[found->second].push_back(index);
          continue;
        }
      }
      work_.chains.push_back({index});
    }
  }

 private:
  // Looks at the file the item names; its identity, zeros when it has none.
  Identity Locate(WorkItem& item) {
    if (item.folder != openTrail_) {
      openTrail_ = item.folder;
      open_.reset();
      if (!item.folder->Open(open_)) open_.reset();
    }
    FileTarget target;
    if (!open_ || FindTarget(*open_, item.name, item.path, target)) return {};
    item.size = target.status.size;
    item.target = std::move(target.path);
    return {target.status.device, target.status.inode};
  }

  WorkList& work_;
  const ItemSizes sizes_;
  std::size_t named_ = 0;
  std::vector<Identity> listed_;  // per item
  bool allListed_ = true;
  std::unordered_map<Identity, std::size_t, IdentityHash> chainOf_;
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

std::shared_ptr<const WorkRoot> RootOf(const std::string& named) {
  return std::make_shared<const WorkRoot>(WorkRoot{AbsolutePath(named), named});
}

}  // namespace

std::string WorkItem::Relative() const { return RelativePath(root->named, path); }

WorkList CollectWork(FileSystem& files, const std::vector<std::string>& paths,
                     const ScanOptions& scan, ItemSizes sizes) {
  WorkList work;
  Collector collector(work, sizes);
  std::set<std::string> foldersSeen;
  struct NamedFolder {
    std::shared_ptr<const FolderTrail> trail;
    std::shared_ptr<const WorkRoot> root;
  };
  std::map<std::string, NamedFolder> namedFolders;
  const auto addFolder = [&](const std::shared_ptr<const FolderTrail>& folder) {
    if (foldersSeen.insert(folder->path()).second) work.foldersToTidy.push_back(folder);
  };
  for (std::size_t named = 0; named < paths.size(); ++named) {
    const std::string& path = paths[named];
    collector.FoundFrom(named);
    if (!files.Status(path).isFolder) {
      // A named file: its folder is opened as the user wrote it, once for all its files.
      const std::string folderPath = FolderOfFile(path);
      NamedFolder& folder = namedFolders[folderPath];
      if (!folder.trail) {
        std::unique_ptr<Folder> opened;
        if (IoStatus open = files.OpenFolder(folderPath, opened); !open) {
          collector.AddSettled(path, Unreachable("cannot open its folder: ", open));
          namedFolders.erase(folderPath);
          continue;
        }
        folder = {FolderTrail::Root(std::move(opened)), RootOf(folderPath)};
      }
      collector.Add(folder.trail, std::string(FileNameOf(path)), path, folder.root);
      addFolder(folder.trail);
      continue;
    }
    ScanResults found;
    ScanFolder(files, path, scan, found);
    for (const auto& folder : found.foldersWithTemps) addFolder(folder);
    const std::shared_ptr<const WorkRoot> root = RootOf(path);
    collector.Expect(found.files.size() + found.problems.size());
    for (FoundFile& page : found.files) {
      collector.Add(page.folder, std::move(page.name), std::move(page.path), root,
                    {page.device, page.inode}, page.listed);
    }
    for (ScanProblem& problem : found.problems) {
      FileReport report;
      report.result = FileResult::Failed;
      report.error = std::move(problem.error);
      collector.AddSettled(std::move(problem.path), std::move(report));
    }
    if (found.files.empty() && found.problems.empty()) work.emptyFolders.push_back(path);
  }
  collector.Finish();
  return work;
}

std::vector<std::string> BackupClaimOrder(const WorkList& work) {
  std::vector<std::string> order;
  for (const WorkItem& item : work.items) {
    if (!item.target.empty()) order.push_back(item.target);
  }
  return order;
}

void RemoveAbandonedTempsIn(Folder& folder, std::ostream& errors) {
  std::vector<std::string> removed;
  if (!folder.RemoveAbandonedTemps(removed)) return;
  for (const std::string& path : removed) {
    errors << kProgramName << ": removed " << ShownName(path)
           << ", a temporary file left by a run that was killed\n";
  }
}

}  // namespace carvemontrix
