// CleanFile: the per-file step of a run, shared by the desktop run and the command-line cleaner.
//
// One call takes one path through the whole step: it checks that the path names a regular file,
// loads it into the buffer, stages the backup, hands the buffer to the cleaner its extension
// calls for, writes the cleaned text back and says what happened. Every failure is reported
// with its reason, and no failure leaves a file half written: a file that could not be read is
// never written, and a write that fails leaves the old file whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "batch/backup_names.h"
#include "engine/cleaning.h"
#include "engine/edit_buffer.h"
#include "engine/file_system.h"

namespace carvemontrix {

enum class FileResult {
  Cleaned,         // cleaned and written back
  AlreadyCleaned,  // holds the cleaned marker and repeats are off; left as it was
  NotApplicable,   // a web archive whose HTML part has an encoding we do not handle; left as it was
  Missing,         // nothing there, or not a regular file
  Failed,          // could not be read, backed up or written; the file is as it was
};

// The result's name in reports: "cleaned", "already-cleaned", "not-applicable", "missing",
// "failed".
std::string_view FileResultName(FileResult result);

struct FileReport {
  FileResult result = FileResult::Missing;
  std::uint64_t sizeBefore = 0;
  // The file's size after the step; none when the step did not get as far as a result.
  std::optional<std::uint64_t> sizeAfter;
  std::string backupPath;  // the ".old" copy written for this file; empty: none
  std::string error;       // why the file is Missing or Failed
  FragmentCounts removed;
  // What an AlreadyCleaned file would lose if cleaned again; looked for only when the settings
  // ask, zero otherwise.
  FragmentCounts stillHolds;
};

// How the step writes, apart from what the user chose in CleaningOptions.
struct CleanFileSettings {
  bool sync = true;  // flush every replaced file to disk before it takes the old one's place
  // Told of each fragment the cleaner removes; none: nobody watches.
  FragmentObserver* observer = nullptr;
  // A file that holds the marker is cleaned once more in the buffer, repeats allowed, to count
  // what it still holds (the observer is told of it too); it is never written. An earlier
  // version marked pages whose injection it missed, and an attacker can write the marker.
  bool lookInsideMarked = false;
};

// The reason given for a file that changed between being read and being replaced.
inline constexpr std::string_view kChangedWhileCleaning = "changed while being cleaned";

// `backups` hands out the ".old" names of the whole run; `progress` is reset to 0 after the
// cleaner has run.
FileReport CleanFile(const std::string& path, const CleaningOptions& options, EditBuffer& buffer,
                     FileSystem& files, ProgressIndicator& progress, BackupNames& backups,
                     const CleanFileSettings& settings);

}  // namespace carvemontrix
