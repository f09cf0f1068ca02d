// CleanFile: the per-file step of a run, shared by the desktop run and the command-line cleaner.
//
// One call takes one file through the whole step: it opens the name as a regular file (a
// symbolic link is followed to the file it leads to, under the file layer's rule), loads it
// into the buffer, stages the backup, hands the buffer to the cleaner its extension
// calls for, writes the cleaned text back and says what happened. Every failure is reported
// with its reason, and no failure leaves a file half written: a file that could not be read is
// never written, and a write that fails leaves the old file whole.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "batch/backup_names.h"
#include "batch/memory_budget.h"
#include "engine/cleaning.h"
#include "engine/fs/file_system.h"
#include "engine/text/edit_buffer.h"

namespace carvemontrix {

enum class FileResult {
  Cleaned,  // fragments removed, and written back
  // The cleaner removed nothing (what the keeper kept counts as nothing): left as it was, or
  // written with the marker alone when the settings ask for that.
  NothingFound,
  AlreadyCleaned,  // holds the cleaned marker and repeats are off; left as it was
  NotApplicable,  // a web archive that cannot be cleaned safely (`reason` says why); left as it was
  Missing,        // nothing there, or not a regular file
  Failed,         // could not be read, backed up or written; the file is as it was
};

// The result's name in reports: "cleaned", "nothing-found", "already-cleaned", "not-applicable",
// "missing", "failed".
std::string_view FileResultName(FileResult result);

struct FileReport {
  FileResult result = FileResult::Missing;
  std::uint64_t sizeBefore = 0;
  // The file's size after the step; none when the step did not get as far as a result.
  std::optional<std::uint64_t> sizeAfter;
  bool written = false;    // a new text took the file's place (in a dry run: would have)
  std::string backupPath;  // the ".old" copy written for this file; empty: none
  std::string error;       // why the file is Missing or Failed
  int errorCode = 0;       // the system's error behind `error`; 0: none, or the step's own
  std::string warning;     // what a cleaned file did not keep (set-ID bits, say); empty: none
  // Why a web archive is NotApplicable, or why a cleaned one kept an HTML part as it was.
  std::string reason;
  FragmentCounts removed;
  // What a cleaning with repeats allowed would still remove from the file as the step leaves it,
  // where the cleaner passed over marked text (a marked file, an archive's marked HTML parts);
  // looked for only when the settings ask, zero otherwise.
  FragmentCounts stillHolds;
  // The fragments found but kept at the word of the settings' keeper; none without one.
  std::optional<FragmentCounts> kept;
};

// Told of a file just before the step replaces it, once its new text is written beside it and
// found unchanged: the command-line cleaner backs up there what the file was (--backup-dir). A
// failure stops the step before the file is touched.
class RewriteBackup {
 public:
  virtual ~RewriteBackup() = default;
  // `before` is the file's text as read, `after` the text about to take its place.
  virtual IoStatus BackUp(const OpenedFile& file, std::string_view before,
                          std::string_view after) = 0;
};

// How the step writes, apart from what the user chose in CleaningOptions.
struct CleanFileSettings {
  bool sync = true;  // flush every replaced file to disk before it takes the old one's place
  // A file the cleaner removes nothing from is written all the same, marked (the desktop
  // program's way); otherwise it keeps every byte, its time and its ".old", and gets no backup.
  bool markNothingFound = true;
  // Told of the fragments the cleaner finds, and asked which stay; they outlive the step.
  FragmentListeners listeners = {};
  // A file in which the cleaner passed over marked text (the whole file, or some HTML parts of
  // an archive) is cleaned once more in the buffer after the step, repeats allowed, to count
  // what it still holds (the observers are told of it too); that cleaning is never written. An
  // earlier version marked pages whose injection it missed, and an attacker can write the
  // marker.
  bool lookInsideMarked = false;
  // A file larger than this is reported as failed and left alone, before a byte is read.
  std::uint64_t maxSize = std::numeric_limits<std::uint64_t>::max();
  // Shared with the steps running at the same time: the step holds its file's size in it while
  // the file is in memory. None: no limit.
  MemoryBudget* memory = nullptr;
  // An observer keeps up to as many bytes again as the file (a preview of it, the fragments of
  // a census): the step holds that too in `memory`.
  bool observerKeepsAsMuch = false;
  RewriteBackup* rewriteBackup = nullptr;  // none: nothing is backed up apart from the ".old"
};

// The reason given for a file larger than `maxSize`, left alone before it is read.
std::string SizeLimitRefusal(std::uint64_t maxSize);

// The reason given for a file whose cleaning the progress sink stopped
// (ProgressIndicator::StopRequested): nothing of it was written.
inline constexpr std::string_view kStoppedWhileCleaning =
    "stopped while being cleaned; left as it is";

// The file a name leads to: the name itself, or the end of its symbolic link.
struct FileTarget {
  Folder* folder = nullptr;        // holds the file: the folder named, or `linked`
  std::unique_ptr<Folder> linked;  // the folder a link led to
  std::string name;                // the file's name there
  std::string path;                // for reports and the ".old" name
  FileStatus status;               // as looked at there
};

// The cleaner the step hands a file of this path to: the web-archive cleaner for a name whose
// extension kKnownExtensions calls a web archive; for every other, the page cleaner, or the
// archive cleaner when the text begins as a multipart message does.
using Cleaner = void (*)(const CleaningContext&);
Cleaner CleanerFor(const std::string& path);

// What is known of the bytes read from a file: that nobody opened it for writing since
// (OpenedFile::WatchForWriters), or else what they were, to read the file again against.
struct AsRead {
  bool watched = false;
  std::string bytes;  // needed only when not watched
};

// Whether `file` still holds what was read from it: nobody opened it for writing, or (where
// the system watches nothing) it reads the same again. A verdict or a replacement made from
// bytes that are no longer the file's would be about another file.
bool StillAsRead(OpenedFile& file, const AsRead& read);

// Whether the file under a name is still the one that was read: same identity, size and time.
bool Unchanged(const FileStatus& read, const FileStatus& now);

// Finds the regular file that `name` in `folder` leads to; when there is none (nothing there, a
// folder, a link not followed), gives the report for it.
std::optional<FileReport> FindTarget(Folder& folder, const std::string& name,
                                     const std::string& path, FileTarget& target);

// Cleans the file `name` in `folder`, which a listing of the folder may have given as a regular
// file (`listed`); `path` names it in the report. `backups` hands out the ".old" names of the
// whole run; `progress` is reset to 0 after the cleaner has run.
FileReport CleanFile(Folder& folder, const std::string& name, ListedAs listed,
                     const std::string& path, const CleaningOptions& options, EditBuffer& buffer,
                     ProgressIndicator& progress, BackupNames& backups,
                     const CleanFileSettings& settings);
// The same for a file named by its path, whose folder is opened as the path says.
FileReport CleanFileAtPath(FileSystem& files, const std::string& path,
                           const CleaningOptions& options, EditBuffer& buffer,
                           ProgressIndicator& progress, BackupNames& backups,
                           const CleanFileSettings& settings);

}  // namespace carvemontrix
