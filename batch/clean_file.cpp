// How the step keeps files safe:
//
// - A file is never written in place. The cleaned text goes to a new file beside it, which is
//   flushed, given the old file's owner, permission bits and extended attributes and renamed
//   over it; until that rename the old file is whole, and when any part fails the new file is
//   removed. Everything the step knows of the file comes from the one handle its bytes come
//   from, so a file swapped in meanwhile can neither lend its owner to these bytes nor its bytes
//   to this owner. A file that cannot be read is
//   never written at all, so an unreadable page cannot become one holding only the marker.
// - The backup is the text as loaded, staged beside its ".old" name before cleaning and put in
//   place only when the file is about to be rewritten. A file that needs no cleaning (marked
//   already, or holding nothing to remove while the settings ask no marker for it) is not
//   written and leaves any ".old" already there alone: after a second run over a cleaned page,
//   its ".old" still holds the page as it was before the first.
// - A file the program may not write (read-only) is refused before anything is written: no
//   backup takes the place of an earlier ".old" for it.
// - The backup is committed before the file is replaced: should the replacement then fail, the
//   file is unchanged and the ".old" holds the same text, so nothing is lost either way. A backup
//   that cannot be written stops the step before the file is touched.
// - A symbolic link is cleaned through: the file it leads to is replaced (beside itself, with its
//   backup beside it) and the link stays as it was. Renaming over the link would put a plain file
//   in its place and leave the file it points to infected. The file layer follows a link only
//   when its owner may touch what it leads to.
// - A file with several hard links is refused: a new file renamed over one name would part that
//   name from the others, which would keep the infected text.
// - A file that changed after it was looked at (another size, modification time or identity)
//   is not replaced: whoever changed it did so for a reason, and the cleaned text would undo it.
//   Its bytes are known to stay as read up to the replacement: a read lease is taken before
//   they are read (a file open for writing elsewhere is refused), and anyone who opens it to
//   write breaks it; the new file is swapped with the old in one step and the old one looked
//   at after, so that an edit saved or begun at that instant is swapped back untouched. Where
//   no lease can be had (another user's file, a file system without leases) the file is read
//   again and compared just before the rename. A verdict that leaves a file as it is (already
//   cleaned, not applicable) is checked the same way, so it is never about other bytes.
// - Should the replacement fail after a new backup was put in place, that backup is removed
//   again: the file is unchanged, so the folder is left as it was. A ".old" that stood there
//   before the step has been replaced by then, as a successful step would have replaced it; it
//   now holds a copy of the unchanged file.
#include "batch/clean_file.h"

#include <memory>
#include <new>
#include <utility>

#include "batch/path_rules.h"
#include "engine/archive/web_archive_cleaner.h"
#include "engine/html_page_cleaner.h"
#include "engine/text/text_search.h"

namespace carvemontrix {
namespace {

// A new file in `folder` that takes the place of `name` on Commit and is removed otherwise.
class StagedFile {
 public:
  StagedFile(Folder& folder, std::string name) : folder_(folder), name_(std::move(name)) {}

  const std::string& name() const { return name_; }

  // Writes the buffer's whole text to the new file, which Commit gives the attributes of
  // `keepFrom`.
  IoStatus Write(EditBuffer& buffer, const OpenedFile& keepFrom) {
    if (IoStatus created = folder_.CreateTemp(name_, keepFrom.status().mode, temp_); !created) {
      return IoStatus::SystemError(
          created.code(), "cannot create a temporary file in its folder: " + created.error());
    }
    return buffer.SaveFile(*temp_);
  }

  IoStatus Commit(const OpenedFile& keepFrom, bool sync) {
    return temp_->Commit(name_, &keepFrom, sync);
  }
  // Takes the place of `replaced`, which the name names, only while it stays as it was read.
  IoStatus CommitOver(const OpenedFile& replaced, bool sync) {
    return temp_->CommitOver(name_, replaced, replaced, sync);
  }

  // The size of the file it became or becomes.
  std::uint64_t size() const { return temp_->size(); }

 private:
  Folder& folder_;
  std::string name_;
  std::unique_ptr<TempFile> temp_;  // discarded with this unless committed
};

FileReport Missing(FileReport report, std::string error) {
  report.result = FileResult::Missing;
  report.error = std::move(error);
  return report;
}

FileReport Failed(FileReport report, std::string error, int code = 0) {
  report.result = FileResult::Failed;
  report.sizeAfter.reset();
  report.error = std::move(error);
  report.errorCode = code;
  return report;
}

FileReport Failed(FileReport report, const std::string& what, const IoStatus& failure) {
  return Failed(std::move(report), failure.Described(what), failure.code());
}

// A name that cannot be looked at: missing when nothing is there, failed for any other reason
// (a folder we may not search, say), with the system's words either way.
FileReport NotLookedAt(FileReport report, const IoStatus& failure) {
  if (failure.nothingThere()) return Missing(std::move(report), "no such file");
  return Failed(std::move(report), "cannot look at it: ", failure);
}

// The path for reports of `name` in a folder reached through a link: in the user's own terms,
// so a link in the current folder gives a name without "./".
std::string ReportPath(const Folder& folder, const std::string& name) {
  return folder.path() == "." ? name : JoinPath(folder.path(), name);
}

std::string DroppedBitsWarning(std::uint32_t mode) {
  constexpr std::uint32_t kSetUserId = 04000;
  constexpr std::uint32_t kSetGroupId = 02000;
  if ((mode & kSetIdBits) == kSetIdBits) return "set-user-ID and set-group-ID bits dropped";
  if ((mode & kSetUserId) != 0) return "set-user-ID bit dropped";
  if ((mode & kSetGroupId) != 0) return "set-group-ID bit dropped";
  return {};
}

}  // namespace

Cleaner CleanerFor(const std::string& path) {
  const KnownExtension* known = FindKnownExtension(ExtensionOf(path));
  return known != nullptr && known->kind == FileKind::WebArchive ? CleanWebArchive
                                                                 : CleanPageOrArchive;
}

std::string_view FileResultName(FileResult result) {
  switch (result) {
    case FileResult::Cleaned:
      return "cleaned";
    case FileResult::NothingFound:
      return "nothing-found";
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

bool StillAsRead(OpenedFile& file, const AsRead& read) {
  if (read.watched) return !file.WriterCame();
  std::string again;
  return file.ReadAll(again) && again == read.bytes;
}

bool Unchanged(const FileStatus& read, const FileStatus& now) {
  return now.exists && now.device == read.device && now.inode == read.inode &&
         now.size == read.size && now.modifiedNs == read.modifiedNs;
}

std::optional<FileReport> FindTarget(Folder& folder, const std::string& name,
                                     const std::string& path, FileTarget& target) {
  target.folder = &folder;
  target.name = name;
  target.path = path;
  if (IoStatus looked = folder.StatusOf(name, target.status); !looked)
    return NotLookedAt(FileReport{}, looked);
  if (target.status.isLink) {
    if (IoStatus followed = folder.FollowLink(name, target.linked, target.name); !followed) {
      if (followed.nothingThere()) return Missing(FileReport{}, "no such file");
      return Failed(FileReport{}, "cannot find the file the symbolic link leads to: ", followed);
    }
    target.folder = target.linked.get();
    target.path = ReportPath(*target.linked, target.name);
    if (IoStatus looked = target.folder->StatusOf(target.name, target.status); !looked)
      return NotLookedAt(FileReport{}, looked);
  }
  if (target.status.isFolder) return Missing(FileReport{}, "is a folder");
  if (!target.status.isFile) return Missing(FileReport{}, "not a regular file");
  return std::nullopt;
}

namespace {

// The backup staged for a file, and its path for reports.
struct StagedBackup {
  StagedFile file;
  std::string path;
};

// Stages the loaded text beside the ".old" name claimed for the file.
IoStatus StageBackup(const FileTarget& target, const OpenedFile& file, EditBuffer& buffer,
                     BackupNames& backups, std::optional<StagedBackup>& backup) {
  const std::string path = backups.Claim(target.path);
  backup.emplace(StagedBackup{StagedFile(*target.folder, std::string(FileNameOf(path))), path});
  return backup->file.Write(buffer, file);
}

// Runs the cleaner over the loaded text and counts what it removed into the report.
FileOutcome CleanLoaded(const std::string& path, const CleaningOptions& options, EditBuffer& buffer,
                        ProgressIndicator& progress, const CleanFileSettings& settings,
                        FileReport& report) {
  FileOutcome outcome;
  CleanerFor(path)({buffer, options, progress, outcome, settings.listeners});
  progress.SetProgress(0);
  report.removed = outcome.removed;
  report.reason = outcome.reason;
  if (settings.listeners.keeper) report.kept = outcome.kept;
  return outcome;
}

// What a cleaning with repeats allowed would still remove from the text in the buffer: the file
// as the step leaves it, or as the cleaner left it when it found nothing to remove. The text is
// cleaned in the buffer, never to be written. None when the progress sink stopped it.
std::optional<FragmentCounts> StillHeld(const std::string& path, const CleaningOptions& options,
                                        EditBuffer& buffer, ProgressIndicator& progress,
                                        const CleanFileSettings& settings) {
  CleaningOptions repeated = options;
  repeated.allowRepeatedProcessing = true;
  FileOutcome inside;
  CleanerFor(path)({buffer, repeated, progress, inside, settings.listeners});
  progress.SetProgress(0);
  if (inside.stopped) return std::nullopt;
  return inside.removed;
}

// A file the step has nothing to write for stays as it is.
FileReport LeftAsItIs(FileReport report, FileResult result, std::uint64_t size) {
  report.result = result;
  report.sizeAfter = size;
  return report;
}

// Puts the cleaned text in the file's place, the backup first, and reports `result`. `before` is
// the text as loaded, for the settings' rewrite backup. Whatever fails, the file is as it was.
FileReport Replace(const FileTarget& target, OpenedFile& file, const AsRead& read,
                   std::string_view before, EditBuffer& buffer, std::optional<StagedBackup>& backup,
                   const CleanFileSettings& settings, FileResult result, FileReport report) {
  Folder& folder = *target.folder;
  const FileStatus& status = file.status();
  StagedFile cleaned(folder, target.name);
  if (IoStatus written = cleaned.Write(buffer, file); !written)
    return Failed(std::move(report), "cannot write: ", written);
  FileStatus now;
  if (!folder.StatusOf(target.name, now) || !Unchanged(status, now) || !StillAsRead(file, read))
    return Failed(std::move(report), std::string(kChangedWhileCleaning));
  // Asked before any backup takes the place of an earlier one or a copy is kept, for a file
  // that will not be replaced after all; the replacement asks again. With neither, that second
  // asking is the first.
  if (backup || settings.rewriteBackup) {
    if (IoStatus replaceable = folder.MayReplace(target.name); !replaceable)
      return Failed(std::move(report), "cannot replace: ", replaceable);
  }
  if (settings.rewriteBackup) {
    if (IoStatus backedUp = settings.rewriteBackup->BackUp(file, before, buffer.GetText());
        !backedUp)
      return Failed(std::move(report), "cannot keep what it was: ", backedUp);
  }
  bool backupIsNew = false;
  if (backup) {
    FileStatus earlier;
    backupIsNew = !folder.StatusOf(backup->file.name(), earlier);
    if (IoStatus committed = backup->file.Commit(file, settings.sync); !committed) {
      return Failed(std::move(report), "cannot write the backup " + backup->path + ": ", committed);
    }
    report.backupPath = backup->path;
  }
  if (IoStatus committed = cleaned.CommitOver(file, settings.sync); !committed) {
    std::string error = "cannot replace: " + committed.error();
    if (backupIsNew && folder.Remove(backup->file.name())) {
      report.backupPath.clear();
    } else if (backup) {
      error += " (the file is unchanged; " + backup->path + " holds a copy of it)";
    }
    return Failed(std::move(report), std::move(error), committed.code());
  }

  report.result = result;
  report.written = true;
  report.warning = DroppedBitsWarning(status.mode);
  report.sizeAfter = cleaned.size();
  return report;
}

// Writes the cleaned text in the buffer back, or leaves the file as it is, as the cleaner's
// outcome and the settings say.
FileReport Settle(const FileTarget& target, OpenedFile& file, const AsRead& read,
                  std::string_view before, EditBuffer& buffer, std::optional<StagedBackup>& backup,
                  const CleanFileSettings& settings, const FileOutcome& outcome,
                  FileReport report) {
  // A verdict that leaves the file as it is holds only of the bytes it still holds.
  const auto leave = [&](FileResult result) {
    if (!StillAsRead(file, read))
      return Failed(std::move(report), std::string(kChangedWhileCleaning));
    return LeftAsItIs(std::move(report), result, file.status().size);
  };
  if (outcome.result == CleaningResult::AlreadyCleaned) return leave(FileResult::AlreadyCleaned);
  if (outcome.result == CleaningResult::NotApplicable) return leave(FileResult::NotApplicable);
  const FileResult result =
      outcome.removed.Total() != 0 ? FileResult::Cleaned : FileResult::NothingFound;
  if (result == FileResult::NothingFound && !settings.markNothingFound) return leave(result);
  return Replace(target, file, read, before, buffer, backup, settings, result, std::move(report));
}

// The step from the loading of the opened file on.
FileReport CleanOpened(const FileTarget& target, const std::string& path, OpenedFile& file,
                       AsRead& read, FileReport report, const CleaningOptions& options,
                       EditBuffer& buffer, ProgressIndicator& progress, BackupNames& backups,
                       const CleanFileSettings& settings) {
  // Unwatched, the bytes are kept as the file gave them (a buffer may hold them otherwise).
  // A file deleted or replaced once opened may not read at all where a read asks its name.
  const auto unread = [&](const IoStatus& failure) {
    FileStatus now;
    if (!target.folder->StatusOf(target.name, now) || !Unchanged(file.status(), now))
      return Failed(std::move(report), std::string(kChangedWhileCleaning));
    return Failed(std::move(report), "cannot read: ", failure);
  };
  if (!read.watched) {
    if (IoStatus copied = file.ReadAll(read.bytes); !copied) return unread(copied);
  }
  if (IoStatus loaded = buffer.LoadFile(file); !loaded) return unread(loaded);
  std::optional<StagedBackup> backup;
  if (options.keepOldFile) {
    if (IoStatus written = StageBackup(target, file, buffer, backups, backup); !written)
      return Failed(std::move(report), "cannot write the backup " + backup->path + ": ", written);
  }
  const std::string before = settings.rewriteBackup ? buffer.GetText() : std::string();
  const FileOutcome outcome = CleanLoaded(path, options, buffer, progress, settings, report);
  // Half cleaned: the staged backup goes with its handle.
  if (outcome.stopped) return Failed(std::move(report), std::string(kStoppedWhileCleaning));
  report = Settle(target, file, read, before, buffer, backup, settings, outcome, std::move(report));
  // Text the cleaner passed over for its marker is looked inside as the step leaves it.
  const bool markedLeft =
      outcome.result == CleaningResult::AlreadyCleaned || outcome.markedPartsLeft;
  if (settings.lookInsideMarked && markedLeft && report.result != FileResult::Failed) {
    std::optional<FragmentCounts> held = StillHeld(path, options, buffer, progress, settings);
    // A file written stays reported as written; what it still holds was not all looked at.
    if (held) {
      report.stillHolds = *held;
    } else if (!report.written) {
      return Failed(std::move(report), std::string(kStoppedWhileCleaning));
    }
  }
  return report;
}

// Why a file opened for cleaning is left as it is before it is loaded; empty when it is not.
std::string Refusal(const FileStatus& status, const CleanFileSettings& settings) {
  if (status.linkCount > 1) {
    return "has " + std::to_string(status.linkCount) +
           " hard links; replacing it would part this name from the others, which would keep "
           "the old text";
  }
  if (status.size > settings.maxSize) return SizeLimitRefusal(settings.maxSize);
  return {};
}

}  // namespace

std::string SizeLimitRefusal(std::uint64_t maxSize) {
  return "larger than the size limit of " + std::to_string(maxSize) + " bytes; left as it is";
}

FileReport CleanFile(Folder& folder, const std::string& name, ListedAs listed,
                     const std::string& path, const CleaningOptions& options, EditBuffer& buffer,
                     ProgressIndicator& progress, BackupNames& backups,
                     const CleanFileSettings& settings) {
  // Almost every name is a regular file, and opening one opens nothing else: so the name is
  // opened at once. Only when that fails is it looked at on its own, to follow a link there or
  // to say what it is.
  FileTarget located;
  located.folder = &folder;
  located.name = name;
  located.path = path;
  FileReport report;
  std::unique_ptr<OpenedFile> file;
  if (!folder.OpenFile(name, listed, file)) {
    if (std::optional<FileReport> failed = FindTarget(folder, name, path, located)) return *failed;
    if (IoStatus opened = located.folder->OpenFile(located.name, ListedAs::Unknown, file); !opened)
      return Failed(std::move(report), "cannot read: ", opened);
  }
  const FileStatus& status = file->status();
  report.sizeBefore = status.size;
  if (std::string refused = Refusal(status, settings); !refused.empty())
    return Failed(std::move(report), std::move(refused));
  AsRead read;
  if (IoStatus watching = file->WatchForWriters(read.watched); !watching)
    return Failed(std::move(report), "cannot read: ", watching);
  // Unwatched, the step keeps a copy of what it read and reads the file again to compare.
  const std::uint64_t copies = (read.watched ? 1 : 3) + (settings.observerKeepsAsMuch ? 1 : 0);
  const MemoryBudget::Hold memory(settings.memory, copies * status.size);
  try {
    report = CleanOpened(located, path, *file, read, std::move(report), options, buffer, progress,
                         backups, settings);
  } catch (const std::bad_alloc&) {
    // Whatever was staged went with its handles; the file is as it was.
    progress.SetProgress(0);
    report = Failed(std::move(report), "not enough memory to clean it; left as it is");
  }
  buffer.SetText({});  // the memory goes back with the budget's share
  return report;
}

FileReport CleanFileAtPath(FileSystem& files, const std::string& path,
                           const CleaningOptions& options, EditBuffer& buffer,
                           ProgressIndicator& progress, BackupNames& backups,
                           const CleanFileSettings& settings) {
  std::unique_ptr<Folder> folder;
  if (IoStatus opened = files.OpenFolder(FolderOfFile(path), folder); !opened)
    return NotLookedAt(FileReport{}, opened);
  return CleanFile(*folder, std::string(FileNameOf(path)), ListedAs::Unknown, path, options, buffer,
                   progress, backups, settings);
}

}  // namespace carvemontrix
