#include "batch/folder_scan.h"

#include <cerrno>
#include <set>
#include <utility>

#include "batch/path_rules.h"

namespace carvemontrix {

std::shared_ptr<const FolderTrail> FolderTrail::Root(std::shared_ptr<Folder> opened) {
  std::shared_ptr<FolderTrail> trail(new FolderTrail());
  trail->path_ = opened->path();
  trail->root_ = std::move(opened);
  return trail;
}

std::shared_ptr<const FolderTrail> FolderTrail::Child(const std::string& name, bool throughLink,
                                                      const FileStatus& seen) const {
  std::shared_ptr<FolderTrail> trail(new FolderTrail());
  // shared_from_this needs this trail to be held by a shared_ptr already; the private constructor
  // leaves Root and Child as the ways to make one, and both see to that.
  trail->parent_ = shared_from_this();
  trail->name_ = name;
  trail->throughLink_ = throughLink;
  trail->device_ = seen.device;
  trail->inode_ = seen.inode;
  trail->path_ = JoinPath(path_, name);
  return trail;
}

IoStatus FolderTrail::Open(std::shared_ptr<Folder>& folder) const {
  if (!parent_) {
    folder = root_;
    return IoStatus::Ok();
  }
  // Recursion goes up to the root first, then opens downwards: for root/a/b it opens and checks a,
  // then b inside that handle. The caller's `folder` is set only when every step succeeded.
  std::shared_ptr<Folder> parent;
  if (IoStatus opened = parent_->Open(parent); !opened) return opened;
  std::unique_ptr<Folder> child;
  if (IoStatus opened = parent->OpenFolder(name_, throughLink_, child); !opened) return opened;
  FileStatus now;
  // The identity is read from the handle just opened, not by name, so what is compared is the very
  // folder that will be returned.
  if (IoStatus looked = child->Status(now); !looked) return looked;
  if (now.device != device_ || now.inode != inode_) {
    return IoStatus::Failure("the folder " + path_ + " was moved or replaced after it was scanned");
  }
  folder = std::move(child);
  return IoStatus::Ok();
}

namespace {

class Scan {
 public:
  Scan(const ScanOptions& options, ScanResults& results) : options_(options), results_(results) {}

  // Where a folder lies below the scan's root, for the patterns: its path from there ("" for
  // the root), and whether an include pattern took it or a folder above it.
  struct Place {
    std::string relative;
    bool included = false;
  };

  // Lists `folder`, which `status` says what it is (as its own handle gave it).
  void Enter(const std::shared_ptr<const FolderTrail>& trail, Folder& folder,
             const FileStatus& status, int depth, const Place& place) {
    if (!FirstVisit(status, depth)) {
      if (status.device == 0 && status.inode == 0) {
        results_.problems.push_back(
            {trail->path(), "not entered: more than " +
                                std::to_string(options_.depthLimitWithoutIdentity) +
                                " folders deep where folders have no identity to tell a loop"});
      }
      return;
    }
    std::vector<FolderEntry> entries;
    if (IoStatus listed = folder.List(entries); !listed) {
      results_.problems.push_back({trail->path(), listed.Described("cannot list the folder: ")});
      return;
    }
    bool holdsTemps = false;
    for (const FolderEntry& entry : entries) {
      holdsTemps = holdsTemps || entry.isTemp;
      const KnownExtension* known = FindKnownExtension(ExtensionOf(entry.name));
      const bool accepted = known != nullptr && (known->scannedAlways || options_.withMhtml);
      if (entry.isLink) {
        Link(trail, folder, entry.name, accepted, depth, place);
      } else if (entry.isFolder) {
        if (options_.withSubfolders) Subfolder(trail, folder, entry.name, false, depth, place);
      } else if (accepted && !entry.isSpecial && TakesFile(place, entry.name)) {
        results_.files.push_back({trail, entry.name, JoinPath(trail->path(), entry.name),
                                  entry.inode != 0 ? status.device : 0, entry.inode,
                                  ListedAsOf(entry)});
      }
    }
    if (holdsTemps) results_.foldersWithTemps.push_back(trail);
  }

 private:
  // The path below the root of the entry `name` of the folder at `place`.
  static std::string Below(const Place& place, const std::string& name) {
    return place.relative.empty() ? name : place.relative + "/" + name;
  }

  // Whether the patterns let the file `name` of the folder at `place` be taken.
  bool TakesFile(const Place& place, const std::string& name) const {
    const PathPatterns* patterns = options_.patterns;
    if (!patterns) return true;
    const std::string relative = Below(place, name);
    if (patterns->Excludes(relative, false)) return false;
    return place.included || !patterns->hasIncludes() || patterns->Includes(relative, false);
  }

  void Subfolder(const std::shared_ptr<const FolderTrail>& trail, Folder& folder,
                 const std::string& name, bool throughLink, int depth, const Place& place) {
    Place inside;
    if (const PathPatterns* patterns = options_.patterns) {
      inside.relative = Below(place, name);
      if (patterns->Excludes(inside.relative, true)) return;
      inside.included = place.included || patterns->Includes(inside.relative, true);
    }
    std::unique_ptr<Folder> child;
    FileStatus seen;
    IoStatus opened = folder.OpenFolder(name, throughLink, child);
    if (opened) opened = child->Status(seen);
    if (!opened) {
      results_.problems.push_back(
          {JoinPath(trail->path(), name), opened.Described("cannot open the folder: ")});
      return;
    }
    Enter(trail->Child(name, throughLink, seen), *child, seen, depth + 1, inside);
  }

  // A symbolic link: a find when it leads to a file, a folder to enter when it leads to one and
  // links are followed. What it leads to is looked at under the file layer's link rule.
  void Link(const std::shared_ptr<const FolderTrail>& trail, Folder& folder,
            const std::string& name, bool accepted, int depth, const Place& place) {
    const bool entered = options_.withSubfolders && options_.followFolderLinks;
    accepted = accepted && TakesFile(place, name);
    if (!accepted && !entered) return;
    std::unique_ptr<Folder> holder;
    std::string nameThere;
    FileStatus reached;
    IoStatus followed = folder.FollowLink(name, holder, nameThere);
    if (followed) followed = holder->StatusOf(nameThere, reached);
    if (!followed && followed.code() == EISDIR) {
      reached.isFolder = true;  // the link's text ends in a folder ("..", "sub/")
    } else if (!followed) {
      // A dangling link leads nowhere; any other link that cannot be followed (a loop, one we
      // may not follow) is an entry the scan could not look at, and says so.
      if (!followed.nothingThere()) {
        results_.problems.push_back({JoinPath(trail->path(), name),
                                     followed.Described("cannot follow the symbolic link: ")});
      }
      return;
    }
    if (reached.isFolder) {
      if (entered) Subfolder(trail, folder, name, true, depth, place);
    } else if (accepted) {
      results_.files.push_back({trail, name, JoinPath(trail->path(), name)});
    }
  }

  // Asking also records the visit, so ask once per folder: insert gives true for a new device and
  // inode pair, false for a repeat. Without an identity only depth decides: with a limit of 64,
  // depth 64 is entered and 65 refused.
  bool FirstVisit(const FileStatus& status, int depth) {
    if (status.device == 0 && status.inode == 0) return depth <= options_.depthLimitWithoutIdentity;
    return visited_.insert({status.device, status.inode}).second;
  }

  const ScanOptions& options_;
  ScanResults& results_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> visited_;
};

}  // namespace

void ScanFolder(const std::shared_ptr<const FolderTrail>& root, const ScanOptions& options,
                ScanResults& results) {
  std::shared_ptr<Folder> folder;
  if (IoStatus opened = root->Open(folder); !opened) {
    results.problems.push_back({root->path(), opened.Described("cannot open the folder: ")});
    return;
  }
  FileStatus status;
  if (IoStatus looked = folder->Status(status); !looked) {
    results.problems.push_back({root->path(), looked.Described("cannot list the folder: ")});
    return;
  }
  Scan(options, results).Enter(root, *folder, status, 0, {});
}

void ScanFolder(FileSystem& files, const std::string& folder, const ScanOptions& options,
                ScanResults& results) {
  std::unique_ptr<Folder> opened;
  if (IoStatus open = files.OpenFolder(folder, opened); !open) {
    results.problems.push_back({folder, open.Described("cannot list the folder: ")});
    return;
  }
  // The trail takes over the open handle, so finds are later reopened from it and not from the
  // path.
  ScanFolder(FolderTrail::Root(std::move(opened)), options, results);
}

}  // namespace carvemontrix
