#include "cli/backup/backup_dir.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "batch/clean_file.h"
#include "batch/path_rules.h"
#include "cli/backup/sha256.h"

namespace carvemontrix {
namespace {

IoStatus BadPath(const std::string& relative) {
  return IoStatus::Failure("'" + relative + "' is not a path below the backup folder");
}

// The part of a backup's path that stands for its root: the absolute path without what makes
// it absolute ("/var/www/site" gives "var/www/site", "C:\site" gives "C/site").
std::string RootKey(const std::string& root) {
  std::string key;
  for (const char c : root) {
    if (IsPathSeparator(c)) {
      if (!key.empty() && key.back() != '/') key += '/';
    } else if (c != ':') {
      key += c;
    }
  }
  if (!key.empty() && key.back() == '/') key.pop_back();
  return key;
}

#ifndef _WIN32
// Whoever may write a folder, or a folder above it, could put their own manifest and backups in
// it, which a restore run by this user (root, say) would write wherever and as whoever they
// name.
constexpr std::uint32_t kWritableByOthers = 0022;
constexpr std::uint32_t kSticky = 01000;

IoStatus NotTheUsers(const std::string& what, const FileStatus& status) {
  return IoStatus::Refusal(what + " belongs to user " + std::to_string(status.owner) +
                           ", not to user " + std::to_string(RunningUserId()) +
                           " running this; it is not trusted");
}

#endif

// A folder or file inside the backup folder: the user's, and no other's to write.
IoStatus CheckOwn(const FileStatus& status, const std::string& what) {
#ifdef _WIN32
  static_cast<void>(status);
  static_cast<void>(what);
#else
  if (status.owner != RunningUserId()) return NotTheUsers(what, status);
  if ((status.mode & kWritableByOthers) != 0)
    return IoStatus::Refusal(what + " may be written by others; it is not trusted");
#endif
  return IoStatus::Ok();
}
IoStatus CheckOwn(Folder& folder, const std::string& what) {
  FileStatus status;
  if (IoStatus looked = folder.Status(status); !looked) return looked;
  return CheckOwn(status, what);
}

// The rule OpenSSH applies to the files it trusts: the folder is the running user's and nobody
// else may write it, and each folder above it, up to "/", is the user's or root's and writable
// by nobody else. A sticky folder (/tmp) is allowed above: nobody else may move what it holds
// that is not theirs, and what it holds on the way is the user's or root's. The folders above
// are met through the opened folder's own "..", so a link on the way cannot hide one.
IoStatus CheckTrusted(Folder& folder, const std::string& path) {
#ifdef _WIN32
  static_cast<void>(folder);
  static_cast<void>(path);
  return IoStatus::Ok();
#else
  FileStatus status;
  if (IoStatus looked = folder.Status(status); !looked) return looked;
  const std::string named = "the backup folder " + path;
  if (status.owner != RunningUserId()) return NotTheUsers(named, status);
  if ((status.mode & kWritableByOthers) != 0)
    return IoStatus::Refusal(named +
                             " may be written by others, who could change a backup before it "
                             "is restored; make it the user's alone (chmod go-w)");
  std::string above = AbsolutePath(path);
  std::unique_ptr<Folder> up;
  for (Folder* here = &folder;; here = up.get()) {
    std::unique_ptr<Folder> parent;
    if (IoStatus opened = here->OpenFolder("..", false, parent); !opened) return opened;
    FileStatus parentStatus;
    if (IoStatus looked = parent->Status(parentStatus); !looked) return looked;
    if (parentStatus.device == status.device && parentStatus.inode == status.inode)
      return IoStatus::Ok();  // "/" is its own parent
    above = std::string(FolderOfFile(above));
    const std::string what = "the folder " + above + " above the backup folder " + path;
    if (parentStatus.owner != RunningUserId() && parentStatus.owner != 0)
      return NotTheUsers(what, parentStatus);
    if ((parentStatus.mode & kWritableByOthers) != 0 && (parentStatus.mode & kSticky) == 0)
      return IoStatus::Refusal(what +
                               " may be written by others, who could put another folder in its "
                               "place; it is not trusted");
    status = parentStatus;
    up = std::move(parent);
  }
#endif
}

}  // namespace

RunStamp StampRun(std::string options) {
  const auto now = std::chrono::system_clock::now();
  const std::int64_t ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  RunStamp stamp;
  stamp.started = UtcTime(ns);
  // "2026-12-22T10:36:54.123456789Z" gives "20261222T103654Z".
  for (const char c : stamp.started.substr(0, 19)) {
    if (c != '-' && c != ':') stamp.id += c;
  }
  char random[16];
  std::snprintf(random, sizeof random, "-%06x",
                static_cast<unsigned>(std::random_device()() & 0xFFFFFF));
  stamp.id += std::string("Z") + random;
  stamp.options = std::move(options);
  return stamp;
}

BackupDir::BackupDir(std::unique_ptr<Folder> folder, std::string path, bool sync)
    : folder_(std::move(folder)), path_(std::move(path)), sync_(sync) {}

IoStatus BackupDir::Open(FileSystem& files, const std::string& path, bool sync, bool make,
                         std::unique_ptr<BackupDir>& opened) {
  std::unique_ptr<Folder> folder;
  IoStatus open = files.OpenFolder(path, folder);
  if (!open && open.nothingThere() && make) {
    std::unique_ptr<Folder> parent;
    if (IoStatus up = files.OpenFolder(FolderOfFile(path), parent); !up) return up;
    const std::string name(FileNameOf(path));
    if (IoStatus made = parent->MakeFolder(name); !made && !made.alreadyThere()) return made;
    open = parent->OpenFolder(name, false, folder);
  }
  if (!open) return open;
  if (IoStatus trusted = CheckTrusted(*folder, path); !trusted) return trusted;
  opened.reset(new BackupDir(std::move(folder), path, sync));
  return IoStatus::Ok();
}

IoStatus BackupDir::FolderAt(const std::string& relative, bool make,
                             std::shared_ptr<Folder>& folder) {
  folder = folder_;
  if (relative.empty()) return IoStatus::Ok();
  std::vector<std::string> parts;
  if (!SplitRelativePath(relative, parts)) return BadPath(relative);
  std::string walked;
  for (const std::string& part : parts) {
    walked += (walked.empty() ? "" : "/") + part;
    if (const auto found = made_.find(walked); found != made_.end()) {
      folder = found->second;
      continue;
    }
    if (make) {
      if (IoStatus made = folder->MakeFolder(part); !made && !made.alreadyThere()) return made;
    }
    std::unique_ptr<Folder> next;
    if (IoStatus opened = folder->OpenFolder(part, false, next); !opened) return opened;
    if (IoStatus own = CheckOwn(*next, "the folder " + walked + " of the backup folder"); !own)
      return own;
    folder = std::move(next);
    if (make) made_[walked] = folder;
  }
  return IoStatus::Ok();
}

IoStatus BackupDir::Save(ManifestEntry& entry, const RunStamp& stamp, std::string_view saved) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> parts;
  if (!SplitRelativePath(entry.relative, parts)) return BadPath(entry.relative);
  const std::string key = RootKey(entry.root);
  std::string folderPath = stamp.id + (key.empty() ? "" : "/" + key);
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) folderPath += "/" + parts[i];
  std::shared_ptr<Folder> folder;
  if (IoStatus found = FolderAt(folderPath, true, folder); !found) return found;

  // One file rewritten twice in a run (named twice, with --repeat) keeps both of its backups.
  std::string name = parts.back();
  FileStatus there;
  for (int attempt = 2; folder->StatusOf(name, there); ++attempt)
    name = parts.back() + "." + std::to_string(attempt);
  std::unique_ptr<TempFile> temp;
  if (IoStatus created = folder->CreateTemp(name, kUserOnlyMode, temp); !created) return created;
  if (IoStatus written = temp->Write({saved}); !written) return written;
  if (IoStatus timed = temp->SetModified(entry.modifiedNs); !timed) return timed;
  if (IoStatus committed = temp->Commit(name, nullptr, sync_); !committed) return committed;

  entry.run = stamp.id;
  entry.runStarted = stamp.started;
  entry.options = stamp.options;
  entry.backup = folderPath + "/" + name;
  if (!manifestChecked_) {
    // Only a manifest of the user's own is written to.
    std::string text;
    if (IoStatus read = ReadManifestText(text); !read) return read;
    manifestChecked_ = true;
  }
  return folder_->AppendLine(std::string(kManifestName), ManifestLine(entry) + "\n", sync_);
}

IoStatus BackupDir::ReadManifestText(std::string& text) {
  text.clear();
  std::unique_ptr<OpenedFile> file;
  if (IoStatus opened = folder_->OpenFile(std::string(kManifestName), ListedAs::Unknown, file);
      !opened) {
    // A run that rewrote no file wrote no line: there is nothing to put back.
    return opened.nothingThere() ? IoStatus::Ok() : opened;
  }
  if (IoStatus own = CheckOwn(file->status(), "the manifest"); !own) return own;
  return file->ReadAll(text);
}

IoStatus BackupDir::ReadBackup(const std::string& relative, std::uint64_t maxSize,
                               std::string& bytes) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> parts;
  if (!SplitRelativePath(relative, parts)) return BadPath(relative);
  std::string holder;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) holder += (i == 0 ? "" : "/") + parts[i];
  std::shared_ptr<Folder> folder;
  if (IoStatus found = FolderAt(holder, false, folder); !found) return found;
  std::unique_ptr<OpenedFile> file;
  if (IoStatus opened = folder->OpenFile(parts.back(), ListedAs::Unknown, file); !opened)
    return opened;
  if (IoStatus own = CheckOwn(file->status(), "the backup"); !own) return own;
  if (file->status().size > maxSize) return IoStatus::Refusal(SizeLimitRefusal(maxSize));
  return file->ReadAll(bytes);
}

std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return path;
  std::string normal = absolute.lexically_normal().string();
  while (normal.size() > 1 && IsPathSeparator(normal.back())) normal.pop_back();
  return normal;
}

std::string RelativePath(const std::string& root, const std::string& path) {
  const std::string prefix = JoinPath(root, "");
  if (root != "." && path.compare(0, prefix.size(), prefix) == 0) return path.substr(prefix.size());
  if (root == "." && path.compare(0, 2, "./") == 0) return path.substr(2);
  return path;
}

void RecordRewrite(ManifestEntry& entry, const FileStatus& status, std::string_view before,
                   std::string_view after) {
  entry.sha256Before = Sha256Hex(before);
  entry.sha256After = Sha256Hex(after);
  entry.sizeBefore = before.size();
  entry.sizeAfter = after.size();
  entry.mode = status.mode & 07777;
  entry.owner = status.owner;
  entry.group = status.group;
  entry.modifiedNs = status.modifiedNs;
}

}  // namespace carvemontrix
