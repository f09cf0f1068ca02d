// How the step keeps files safe:
//
// - A file is never written in place. The cleaned text goes to a new file beside it, which is
//   flushed, given the old file's permission bits and renamed over it; until that rename the old
//   file is whole, and when any part fails the new file is removed. A file that cannot be read is
//   never written at all, so an unreadable page cannot become one holding only the marker.
// - The backup is the text as loaded, staged beside its ".old" name before cleaning and put in
//   place only when the file is about to be rewritten. A file that needs no cleaning leaves any
//   ".old" already there alone: after a second run over a cleaned page, its ".old" still holds
//   the page as it was before the first.
// - The backup is committed before the file is replaced: should the replacement then fail, the
//   file is unchanged and the ".old" holds the same text, so nothing is lost either way. A backup
//   that cannot be written stops the step before the file is touched.
// - A symbolic link is cleaned through: the file it leads to is replaced (beside itself, with its
//   backup beside it) and the link stays as it was. Renaming over the link would put a plain file
//   in its place and leave the file it points to infected.
// - A file with several hard links is refused: a new file renamed over one name would part that
//   name from the others, which would keep the infected text.
// - A file that changed after it was looked at (another size, modification time or identity)
//   is not replaced: whoever changed it did so for a reason, and the cleaned text would undo it.
// - Should the replacement fail after a new backup was put in place, that backup is removed
//   again: the file is unchanged, so the folder is left as it was. A ".old" that stood there
//   before the step has been replaced by then, as a successful step would have replaced it; it
//   now holds a copy of the unchanged file.
#include "batch/clean_file.h"

#include <utility>

#include "batch/path_rules.h"
#include "engine/html_page_cleaner.h"
#include "engine/text_search.h"
#include "engine/web_archive_cleaner.h"

namespace carvemontrix {
namespace {

// A new file beside `target` that takes target's place on Commit and is removed otherwise.
class StagedFile {
 public:
  StagedFile(FileSystem& files, std::string target) : files_(files), target_(std::move(target)) {}
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile() {
    if (!temp_.empty()) files_.RemoveFile(temp_);
  }

  const std::string& target() const { return target_; }

  // Writes the buffer's whole text to the new file.
  IoStatus Write(EditBuffer& buffer) {
    if (IoStatus created = files_.CreateTempBeside(target_, temp_); !created) {
      temp_.clear();
      return IoStatus::Failure("cannot create a temporary file in its folder: " + created.error());
    }
    return buffer.SaveFile(temp_);
  }

  IoStatus Commit(const FileStatus& keepFrom, bool sync) {
    IoStatus committed = files_.CommitTemp(temp_, target_, keepFrom, sync);
    if (committed) temp_.clear();
    return committed;
  }

 private:
  FileSystem& files_;
  std::string target_;
  std::string temp_;  // empty once committed or when never created
};

// A saved web archive: the extension of the file's own name is ".mht" in any letter case.
bool IsWebArchive(const std::string& path) {
  constexpr std::string_view kWebArchiveExtension = ".mht";
  const std::string_view extension = ExtensionOf(path);
  return extension.size() == kWebArchiveExtension.size() &&
         EqualIgnoringCase(extension.data(), kWebArchiveExtension.data(), extension.size());
}

FileReport Missing(FileReport report, const FileStatus& status) {
  report.result = FileResult::Missing;
  report.error = !status.exists    ? "no such file"
                 : status.isFolder ? "is a folder"
                                   : "not a regular file";
  return report;
}

// Whether the file at the path is still the one looked at before it was read.
bool Unchanged(const FileStatus& before, const FileStatus& now) {
  return now.exists && now.device == before.device && now.inode == before.inode &&
         now.size == before.size && now.modifiedNs == before.modifiedNs;
}

FileReport Failed(FileReport report, std::string error) {
  report.result = FileResult::Failed;
  report.sizeAfter.reset();
  report.error = std::move(error);
  return report;
}

}  // namespace

std::string_view FileResultName(FileResult result) {
  switch (result) {
    case FileResult::Cleaned:
      return "cleaned";
    case FileResult::AlreadyCleaned:
      return "already-cleaned";
    case FileResult::NotApplicable:
      return "not-applicable";
    case FileResult::Missing:
      return "missing";
    case FileResult::Failed:
      return "failed";
  }
  return "failed";
}

FileReport CleanFile(const std::string& path, const CleaningOptions& options, EditBuffer& buffer,
                     FileSystem& files, ProgressIndicator& progress, BackupNames& backups,
                     const CleanFileSettings& settings) {
  FileReport report;
  const FileStatus status = files.Status(path);
  if (!status.exists || !status.isFile) return Missing(std::move(report), status);
  report.sizeBefore = status.size;
  if (status.linkCount > 1) {
    return Failed(std::move(report),
                  "has " + std::to_string(status.linkCount) +
                      " hard links; replacing it would part this name from the others, which "
                      "would keep the old text");
  }
  // Where the cleaned text goes: the file itself, or the file its symbolic link leads to.
  std::string target = path;
  if (status.isLink) {
    if (IoStatus resolved = files.ResolveLink(path, target); !resolved) {
      return Failed(std::move(report),
                    "cannot find the file the symbolic link leads to: " + resolved.error());
    }
  }
  if (IoStatus loaded = buffer.LoadFile(path); !loaded) {
    return Failed(std::move(report), "cannot read: " + loaded.error());
  }

  std::optional<StagedFile> backup;
  if (options.keepOldFile) {
    backup.emplace(files, backups.Claim(target));
    if (IoStatus written = backup->Write(buffer); !written) {
      return Failed(std::move(report),
                    "cannot write the backup " + backup->target() + ": " + written.error());
    }
  }

  FileOutcome outcome;
  void (*const clean)(const CleaningContext&) =
      IsWebArchive(path) ? CleanWebArchive : CleanHtmlPage;
  clean({buffer, options, progress, outcome, settings.observer});
  if (outcome.alreadyCleaned && settings.lookInsideMarked) {
    // The cleaner left the buffer as loaded; this cleaning is never written.
    CleaningOptions repeated = options;
    repeated.allowRepeatedProcessing = true;
    FileOutcome inside;
    clean({buffer, repeated, progress, inside, settings.observer});
    report.stillHolds = inside.removed;
  }
  progress.SetProgress(0);
  report.removed = outcome.removed;
  if (!outcome.Cleaned()) {
    report.result = outcome.alreadyCleaned ? FileResult::AlreadyCleaned : FileResult::NotApplicable;
    report.sizeAfter = status.size;
    return report;
  }

  StagedFile cleaned(files, target);
  if (IoStatus written = cleaned.Write(buffer); !written) {
    return Failed(std::move(report), "cannot write: " + written.error());
  }
  if (!Unchanged(status, files.Status(target))) {
    return Failed(std::move(report), std::string(kChangedWhileCleaning));
  }
  bool backupIsNew = false;
  if (backup) {
    backupIsNew = !files.Status(backup->target()).exists;
    if (IoStatus committed = backup->Commit(status, settings.sync); !committed) {
      return Failed(std::move(report),
                    "cannot write the backup " + backup->target() + ": " + committed.error());
    }
    report.backupPath = backup->target();
  }
  if (IoStatus committed = cleaned.Commit(status, settings.sync); !committed) {
    std::string error = "cannot replace: " + committed.error();
    if (backupIsNew && files.RemoveFile(backup->target())) {
      report.backupPath.clear();
    } else if (backup) {
      error += " (the file is unchanged; " + backup->target() + " holds a copy of it)";
    }
    return Failed(std::move(report), std::move(error));
  }

  report.result = FileResult::Cleaned;
  const FileStatus after = files.Status(target);
  report.sizeAfter = after.exists ? after.size : static_cast<std::uint64_t>(buffer.TextLength());
  return report;
}

}  // namespace carvemontrix
