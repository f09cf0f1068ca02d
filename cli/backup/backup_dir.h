// BackupDir: the folder of --backup-dir, where a run saves each file it rewrites as it was,
// outside the tree it cleans, and its manifest (manifest.h) that says where each one went.
//
// A file's backup is DIR/RUN/ROOT/RELATIVE: RUN the run's id, ROOT the absolute path of the
// folder it was found under (without its leading separator), RELATIVE its path below that. Runs
// and roots are kept apart, so no backup ever takes another's place. DIR and everything made in
// it is the user's alone, reached by handles like the trees we clean; a DIR that others may
// write is refused, as they could swap a backup before it is restored.
//
// The order makes the manifest safe: the backup is written, flushed and named first, then its
// line is appended and flushed, and only then does the cleaned file replace the old one. A run
// killed anywhere leaves no line naming a backup that is not there; at worst a line names a file
// that was not yet replaced, which a restore finds holding its "before" bytes and leaves.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "cli/backup/manifest.h"
#include "engine/fs/file_system.h"

namespace carvemontrix {

// What every line of one run shares.
struct RunStamp {
  std::string id;       // "20261222T103654Z-3f9a1c": the start, and a random part
  std::string started;  // UtcTime of the start
  std::string options;  // a JSON object
};

// A stamp for a run starting now, with `options` as its JSON object.
RunStamp StampRun(std::string options);

class BackupDir {
 public:
  // Opens DIR; with `make`, makes it (for the user alone) when it is missing but its parent is
  // not.
  static IoStatus Open(FileSystem& files, const std::string& path, bool sync, bool make,
                       std::unique_ptr<BackupDir>& opened);

  const std::string& path() const { return path_; }

  // Saves `saved` as the backup of the file `entry` names (its root and relative path) and
  // appends the entry's line, with `stamp`'s run, its start, its options and the backup's path
  // filled in. May be called from several threads at once.
  IoStatus Save(ManifestEntry& entry, const RunStamp& stamp, std::string_view saved);

  // The manifest's text as it stands.
  IoStatus ReadManifestText(std::string& text);
  // The bytes of the backup at `relative` below DIR (an entry's "backup"); one larger than
  // `maxSize` is refused before a byte is read.
  IoStatus ReadBackup(const std::string& relative, std::uint64_t maxSize, std::string& bytes);

 private:
  BackupDir(std::unique_ptr<Folder> folder, std::string path, bool sync);

  // The folder at `relative` (components apart by "/"), made on the way when `make` is set.
  IoStatus FolderAt(const std::string& relative, bool make, std::shared_ptr<Folder>& folder);

  std::mutex mutex_;
  std::shared_ptr<Folder> folder_;
  std::string path_;
  bool sync_;
  bool manifestChecked_ = false;                         // its owner, once
  std::map<std::string, std::shared_ptr<Folder>> made_;  // by relative path
};

// Fills in what `entry` says of a rewrite of its file from `before` to `after`: their hashes and
// sizes, and the file's permission bits, owner, group and time as `status` gives them before.
void RecordRewrite(ManifestEntry& entry, const FileStatus& status, std::string_view before,
                   std::string_view after);

// The absolute, lexically normal form of a path, for the manifest's "root".
std::string AbsolutePath(const std::string& path);

// The path of a file below the folder it was found under: `path` without `root` in front.
std::string RelativePath(const std::string& root, const std::string& path);

}  // namespace carvemontrix
