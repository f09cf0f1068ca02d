#include "cli/restore.h"

#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>

#include "batch/backup_names.h"
#include "batch/clean_file.h"
#include "batch/path_rules.h"
#include "cli/backup/backup_dir.h"
#include "cli/backup/given_metadata.h"
#include "cli/backup/sha256.h"
#include "cli/interruption.h"
#include "cli/json/json_text.h"
#include "cli/keep_list.h"
#include "cli/lost_report.h"
#include "cli/report/cli_program.h"
#include "cli/report/run_summary.h"
#include "cli/report/shown_name.h"
#include "cli/run_inputs.h"
#include "cli/work_list.h"
#include "engine/text/memory_edit_buffer.h"

namespace carvemontrix {
namespace {

// Restored and AlreadyRestored count as handled; the other three go to the error stream and make
// the run exit with kExitSomeFilesFailed.
enum class Outcome { Restored, AlreadyRestored, Changed, Gone, Failed };

// These names appear in the text lines, as JSON values and as the labels of the summary counts, so
// a change shows in all three.
std::string_view OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Restored:
      return "restored";
    case Outcome::AlreadyRestored:
      return "already-restored";
    case Outcome::Changed:
      return "changed";
    case Outcome::Gone:
      return "missing";
    case Outcome::Failed:
      return "failed";
  }
  return "failed";
}

bool IsProblem(Outcome outcome) {
  return outcome != Outcome::Restored && outcome != Outcome::AlreadyRestored;
}

constexpr std::string_view kChangedSince = "changed since it was cleaned; left as it is";

struct FileRestore {
  Outcome outcome = Outcome::Failed;
  std::string message;  // why, for a problem
  bool recreated = false;
  bool overwritten = false;  // put back over what the file held since it was cleaned
  // The run was asked to stop before anything of the file was written: it is not reported,
  // as a file never begun is not.
  bool stopped = false;
};

FileRestore Stopped() { return {Outcome::Failed, {}, false, false, true}; }

FileRestore Problem(Outcome outcome, std::string message) {
  return {outcome, std::move(message), false, false};
}

// The restore of one file, which fails alone when memory runs out: whatever it had made went
// with its handles, and the page is as it was.
template <typename RestoreOne>
FileRestore WithinMemory(const RestoreOne& restore) {
  try {
    return restore();
  } catch (const std::bad_alloc&) {
    return Problem(Outcome::Failed, "not enough memory to restore it; left as it is");
  }
}

// A verdict on a page from the bytes read from it, unless they are no longer its bytes.
FileRestore Verdict(OpenedFile& page, const AsRead& read, FileRestore verdict) {
  if (StillAsRead(page, read)) return verdict;
  return Problem(Outcome::Failed, "changed while being read; left as it is");
}

// Opens and reads the page a restore is to replace; the problem when it cannot, or when the page
// has other names that a replacement would part it from.
std::optional<FileRestore> ReadPage(const FileTarget& target, std::uint64_t maxSize,
                                    std::unique_ptr<OpenedFile>& page, AsRead& read) {
  if (IoStatus opened = target.folder->OpenFile(target.name, ListedAs::Unknown, page); !opened)
    return Problem(Outcome::Failed, opened.Described("cannot read: "));
  if (page->status().linkCount > 1) {
    return Problem(Outcome::Failed, "has " + std::to_string(page->status().linkCount) +
                                        " hard links; left as it is");
  }
  if (page->status().size > maxSize) return Problem(Outcome::Failed, SizeLimitRefusal(maxSize));
  if (IoStatus watching = page->WatchForWriters(read.watched); !watching)
    return Problem(Outcome::Failed, watching.Described("cannot read: "));
  if (IoStatus readAll = page->ReadAll(read.bytes); !readAll)
    return Problem(Outcome::Failed, readAll.Described("cannot read: "));
  return std::nullopt;
}

// Puts `bytes` in the place of `name` in `holder` the way cleaning replaces a page: a new file
// beside it, flushed, given `metadata`'s owner, group, permission bits and attributes (and
// `modifiedNs` when there is one), renamed over it, and only while the name still names
// `current` as it was read (or, without one, nothing). The error says what failed.
IoStatus Replace(Folder& holder, const std::string& name, OpenedFile* current, const AsRead& read,
                 std::string_view bytes, const OpenedFile& metadata,
                 std::optional<std::int64_t> modifiedNs, bool sync) {
  std::unique_ptr<TempFile> temp;
  if (IoStatus created = holder.CreateTemp(name, metadata.status().mode, temp); !created)
    return IoStatus::Failure(created.Described("cannot create a temporary file: "));
  if (IoStatus written = temp->Write({bytes}); !written)
    return IoStatus::Failure(written.Described("cannot write: "));
  if (modifiedNs) {
    if (IoStatus timed = temp->SetModified(*modifiedNs); !timed)
      return IoStatus::Failure(timed.Described("cannot set its time: "));
  }
  constexpr std::string_view kChangedWhileRestoring = "changed while being restored; left as it is";
  FileStatus now;
  const bool there = holder.StatusOf(name, now).ok();
  if (current ? !there || !Unchanged(current->status(), now) || !StillAsRead(*current, read)
              : there)
    return IoStatus::Failure(std::string(kChangedWhileRestoring));
  const IoStatus committed = current ? temp->CommitOver(name, *current, metadata, sync)
                                     : temp->CommitNew(name, &metadata, sync);
  if (committed.error() == kChangedWhileCleaning || (!current && committed.alreadyThere()))
    return IoStatus::Failure(std::string(kChangedWhileRestoring));
  if (!committed) return IoStatus::Failure(committed.Described("cannot replace: "));
  return IoStatus::Ok();
}

// Whether the file `absolute` lies at or below one of `filters` (all of them absolute).
bool Selected(const std::string& absolute, const std::vector<std::string>& filters) {
  if (filters.empty()) return true;
  for (const std::string& filter : filters) {
    if (absolute == filter) return true;
    const std::string prefix = JoinPath(filter, "");
    // A path shorter than the prefix simply compares as different, so no length check is needed.
    if (absolute.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

class Restore {
 public:
  // Options() reads config_, so config_ must stay declared before stamp_: members are initialized
  // in the order of their declaration.
  Restore(const CliConfig& config, const CliEnvironment& environment, BackupDir& dir)
      : config_(config), environment_(environment), dir_(dir), stamp_(StampRun(Options())) {}

  const RunStamp& stamp() const { return stamp_; }

  bool Stopping() const { return Interrupted(environment_.interruption); }

  // Removes what a killed run left in `folder`, once a restore; a dry run removes nothing.
  void Tidy(Folder& folder) {
    if (!config_.dryRun && tidied_.insert(folder.path()).second)
      RemoveAbandonedTempsIn(folder, environment_.errors);
  }

  FileRestore One(const ManifestEntry& entry) {
    // The folder that holds the file, reached from its root by name.
    std::unique_ptr<Folder> folder;
    if (IoStatus opened = environment_.files.OpenFolder(entry.root, folder); !opened)
      return Problem(Outcome::Failed, opened.Described("cannot open " + entry.root + ": "));
    std::vector<std::string> parts;
    if (!SplitRelativePath(entry.relative, parts))
      return Problem(Outcome::Failed, "the manifest's path of it is not below its root");
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      std::unique_ptr<Folder> next;
      if (IoStatus opened = folder->OpenFolder(parts[i], entry.followLinks, next); !opened)
        return Problem(Outcome::Failed, opened.Described("cannot open its folder: "));
      folder = std::move(next);
    }

    FileTarget target;
    std::unique_ptr<OpenedFile> current;
    AsRead read;
    const std::string& currentBytes = read.bytes;
    bool overwritten = false;
    // A restore killed while it replaced a page there may have left a temporary file beside it,
    // perhaps the page's text it had just swapped out: tidied before any verdict.
    Tidy(*folder);
    const std::optional<FileReport> missing = FindTarget(*folder, parts.back(), entry.path, target);
    if (!missing) Tidy(*target.folder);
    if (missing) {
      if (missing->result != FileResult::Missing || missing->error != "no such file")
        return Problem(Outcome::Failed, missing->error);
      if (!config_.force) return Problem(Outcome::Gone, "is gone; --force makes it again");
    } else {
      if (std::optional<FileRestore> unread =
              ReadPage(target, config_.fileSettings.maxSize, current, read))
        return *unread;
      if (Stopping()) return Stopped();
      const std::string now = Simulated(entry).value_or(Sha256Hex(currentBytes));
      // A cleaning that removed nothing from a marked page (--repeat) wrote the same bytes: only
      // the time tells whether it is back.
      const bool back =
          now == entry.sha256Before && (now != entry.sha256After || Simulated(entry) ||
                                        current->status().modifiedNs == entry.modifiedNs);
      if (back) return Verdict(*current, read, {Outcome::AlreadyRestored, {}, false, false});
      if (now != entry.sha256After) {
        // What it holds now is kept under this restore's run like any page it replaces.
        if (!config_.overwriteChanged) return Problem(Outcome::Changed, std::string(kChangedSince));
        overwritten = true;
      }
    }

    // Each step of reading and hashing a page of the size limit takes a fraction of a second:
    // a stop asked meanwhile is met before the next, and before anything is written.
    if (Stopping()) return Stopped();
    std::string saved;
    if (IoStatus read = dir_.ReadBackup(entry.backup, config_.fileSettings.maxSize, saved); !read)
      return Problem(Outcome::Failed,
                     read.Described("cannot read its backup " + entry.backup + ": "));
    if (Stopping()) return Stopped();
    const bool savedIntact = Sha256Hex(saved) == entry.sha256Before;
    if (Stopping()) return Stopped();
    if (!savedIntact) {
      return Problem(Outcome::Failed, "its backup " + entry.backup +
                                          " no longer holds what was saved; left as it is");
    }
    const bool recreated = current == nullptr;
    const FileRestore restored{Outcome::Restored, {}, recreated, overwritten};
    if (config_.dryRun) {
      simulated_[Key(entry)] = entry.sha256Before;
      return current ? Verdict(*current, read, restored) : restored;
    }
    if (current) {
      // What the page holds now is kept too, so that this restore can be undone.
      ManifestEntry undo = entry;
      undo.action = "restore";
      RecordRewrite(undo, current->status(), currentBytes, saved);
      if (IoStatus backedUp = dir_.Save(undo, stamp_, currentBytes); !backedUp)
        return Problem(Outcome::Failed, backedUp.Described("cannot keep what it holds now: "));
    }
    Folder& holder = current ? *target.folder : *folder;
    const GivenMetadata metadata(entry.mode, entry.owner, entry.group, current.get());
    if (IoStatus replaced =
            Replace(holder, current ? target.name : parts.back(), current.get(), read, saved,
                    metadata, entry.modifiedNs, config_.fileSettings.sync);
        !replaced)
      return Problem(Outcome::Failed, replaced.error());
    return restored;
  }

 private:
  static std::string Key(const ManifestEntry& entry) {
    return JoinPath(entry.root, entry.relative);
  }
  // In a dry run, what a file would hold after the lines taken so far, by its hash.
  std::optional<std::string> Simulated(const ManifestEntry& entry) const {
    const auto found = simulated_.find(Key(entry));
    if (found == simulated_.end()) return std::nullopt;
    return found->second;
  }
  std::string Options() const {
    std::string options = "{\"restore\": ";
    AppendJsonString(options, config_.restoreFrom);
    options += ", \"run\": ";
    if (config_.run) {
      AppendJsonString(options, *config_.run);
    } else {
      options += "null";
    }
    return options + ", \"force\": " + (config_.force ? "true" : "false") +
           ", \"overwrite_changed\": " + (config_.overwriteChanged ? "true" : "false") + "}";
  }

  const CliConfig& config_;
  const CliEnvironment& environment_;
  BackupDir& dir_;
  RunStamp stamp_;
  std::map<std::string, std::string> simulated_;
  std::set<std::string> tidied_;  // the folders whose abandoned temporary files are gone
};

// The lines and the summary of a restore, and its exit code.
class RestoreReport {
 public:
  RestoreReport(const CliConfig& config, const CliEnvironment& environment)
      : config_(config),
        out_(environment.out),
        errors_(environment.errors),
        loss_(environment),
        summary_(config.summary.value_or(environment.outIsTerminal)),
        counts_({OutcomeName(Outcome::Restored), OutcomeName(Outcome::AlreadyRestored),
                 OutcomeName(Outcome::Changed), OutcomeName(Outcome::Gone),
                 OutcomeName(Outcome::Failed)}) {}

  // `from` is where the bytes put back come from; `run` the run that wrote them, if known.
  void File(const std::string& path, const std::string& run, const std::string& from,
            const FileRestore& result) {
    ++done_;
    counts_.Add(result.outcome);
    if (IsProblem(result.outcome)) {
      allHandled_ = false;
      errors_ << kProgramName << ": " << ShownName(path) << ": " << ShownName(result.message);
      // Whoever changed it may want the two side by side, or the original back after all.
      if (result.outcome == Outcome::Changed && config_.mode == CliConfig::Mode::Restore)
        errors_ << "; its original is " << ShownName(from)
                << " (--overwrite-changed puts it back, keeping what it holds)";
      errors_ << "\n";
      loss_.Note();
    }
    if (config_.quiet) return;
    if (config_.json) {
      std::string line = "{\"path\": ";
      AppendJsonString(line, path);
      line += ", \"outcome\": \"" + std::string(OutcomeName(result.outcome)) + "\", \"run\": ";
      if (run.empty()) {
        line += "null";
      } else {
        AppendJsonString(line, run);
      }
      line += ", \"from\": ";
      AppendJsonString(line, from);
      line += std::string(", \"recreated\": ") + (result.recreated ? "true" : "false");
      line += std::string(", \"overwritten\": ") + (result.overwritten ? "true" : "false");
      line += ", \"error\": ";
      if (result.message.empty()) {
        line += "null";
      } else {
        AppendJsonString(line, result.message);
      }
      out_ << line << "}\n";
    } else if (!IsProblem(result.outcome)) {
      out_ << OutcomeName(result.outcome) << "  " << ShownName(path) << "  ("
           << (result.outcome == Outcome::AlreadyRestored
                   ? "holds what it held before it was cleaned"
                   : std::string(result.recreated ? "made again" : "put back") + " from " +
                         ShownName(from) +
                         (result.overwritten
                              ? ", over what it held since, which this restore's run keeps"
                              : ""))
           << ")\n";
    }
    loss_.Note();
  }

  // Ends the report; `undo` is the run of `undoFrom` that can undo this one, empty when none can.
  int Finish(std::size_t total, int interruption, const std::string& undo,
             const std::string& undoFrom) {
    undoFrom_ = undoFrom;
    const RunTotals totals{
        .total = total, .done = done_, .dryRun = config_.dryRun, .interruption = interruption};
    if (summary_) {
      if (config_.json) {
        counts_.WriteJsonOpening(out_, totals);
        std::string run = "null";
        if (!undo.empty()) {
          run.clear();
          AppendJsonString(run, undo);
        }
        out_ << ", \"undo_run\": " << run
             << ", \"dry_run\": " << (config_.dryRun ? "true" : "false") << "}}\n";
      } else {
        counts_.WriteText(out_, totals);
        out_ << "\n";
        if (!undo.empty() && counts_.Of(Outcome::Restored) != 0)
          out_ << "  undo with: " << UndoCommand(undoFrom_, undo) << "\n";
      }
    }
    out_.flush();
    if (interruption != 0) return ReportInterrupted(errors_, done_, total, interruption);
    loss_.Note();
    // A dry run's report was all it was for: one whose reader went away ends quietly.
    return loss_.End(!config_.dryRun, allHandled_ ? kExitAllHandled : kExitSomeFilesFailed);
  }

 private:
  const CliConfig& config_;
  std::ostream& out_;
  std::ostream& errors_;
  ReportLoss loss_;
  std::size_t done_ = 0;
  // Once false it stays false: a single problem decides the exit code for the whole run.
  bool allHandled_ = true;
  bool summary_;
  OutcomeCounts counts_;
  std::string undoFrom_;
};

}  // namespace

std::string UndoCommand(const std::string& dir, const std::string& run) {
  return std::string(kProgramName) + " --restore " + ShellWord(AbsolutePath(dir)) + " --run " +
         ShellWord(run);
}

int RunRestore(const CliConfig& config, const CliEnvironment& environment) {
  std::unique_ptr<BackupDir> dir;
  ManifestContents manifest;
  if (!OpenManifest(config.restoreFrom, config, environment, dir, manifest))
    return kExitSomeFilesFailed;
  if (config.run && std::none_of(manifest.entries.begin(), manifest.entries.end(),
                                 [&](const ManifestEntry& e) { return e.run == *config.run; })) {
    environment.errors << kProgramName << ": "
                       << ShownName("the manifest of " + config.restoreFrom + " holds no run '" +
                                    *config.run + "'")
                       << " (--list-runs " << ShownName(config.restoreFrom)
                       << " lists its runs); no file was touched\n";
    return kExitUsage;
  }
  std::vector<std::string> filters;
  for (const std::string& path : config.paths) filters.push_back(AbsolutePath(path));

  // Each file's lines, newest first, the files in the order of their newest lines: a file
  // cleaned by several runs goes back step by step, and is counted and reported once.
  std::vector<std::vector<const ManifestEntry*>> files;
  std::map<std::string, std::size_t> fileOf;
  for (auto entry = manifest.entries.rbegin(); entry != manifest.entries.rend(); ++entry) {
    const bool taken = config.run ? entry->run == *config.run : entry->action == "clean";
    const std::string key = JoinPath(entry->root, entry->relative);
    if (!taken || !Selected(key, filters)) continue;
    const auto [found, isNew] = fileOf.try_emplace(key, files.size());
    if (isNew) files.emplace_back();
    files[found->second].push_back(&*entry);
  }

  Restore restore(config, environment, *dir);
  RestoreReport report(config, environment);
  int interruption = 0;
  for (const std::vector<const ManifestEntry*>& steps : files) {
    if (interruption == 0 && environment.interruption) interruption = environment.interruption();
    if (interruption != 0) break;
    FileRestore result{Outcome::AlreadyRestored, {}, false, false};
    const ManifestEntry* from = steps.front();
    bool stopped = false;
    for (const ManifestEntry* step : steps) {
      const FileRestore done = WithinMemory([&] { return restore.One(*step); });
      if (done.stopped) {
        stopped = true;
        break;
      }
      if (IsProblem(done.outcome) || done.outcome == Outcome::Restored) from = step;
      if (IsProblem(done.outcome)) {
        result = done;
        break;
      }
      if (done.outcome == Outcome::Restored) result.outcome = Outcome::Restored;
      result.recreated |= done.recreated;
      result.overwritten |= done.overwritten;
    }
    // A file stopped after a step of it was put back is reported as far as it went.
    if (!stopped || result.outcome == Outcome::Restored)
      report.File(steps.front()->path, from->run, JoinPath(config.restoreFrom, from->backup),
                  result);
    if (stopped) {
      interruption = environment.interruption();
      break;
    }
  }
  return report.Finish(files.size(), interruption, config.dryRun ? "" : restore.stamp().id,
                       config.restoreFrom);
}

namespace {

// Why the ".old" beside a page may not lend it its bytes; empty when it may. In a folder others
// write (a shared sticky one, say) anyone may plant a ".old" beside a page not theirs.
std::string UntrustedOld(const FileStatus& old, const FileStatus& page) {
  if (old.owner == page.owner || old.owner == RunningUserId()) return {};
  return "belongs to user " + std::to_string(old.owner) + ", not to the page's owner " +
         std::to_string(page.owner);
}

// Puts back the ".old" beside one page, when the page holds what cleaning it gives.
FileRestore RestoreOldOf(const WorkItem& item, const CliConfig& config, const KeepList* keepList,
                         BackupDir* undo, const RunStamp& stamp, int (*interruption)(),
                         std::string& from) {
  std::shared_ptr<Folder> folder;
  if (IoStatus opened = item.folder->Open(folder); !opened)
    return Problem(Outcome::Failed, opened.Described("cannot open its folder: "));
  FileTarget target;
  if (std::optional<FileReport> missing = FindTarget(*folder, item.name, item.path, target))
    return Problem(Outcome::Gone, missing->error);
  std::unique_ptr<OpenedFile> page;
  AsRead read;
  const std::string& pageBytes = read.bytes;
  if (std::optional<FileRestore> unread = ReadPage(target, config.fileSettings.maxSize, page, read))
    return *unread;

  bool anyOld = false;
  std::optional<FileRestore> refused;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::string name = BackupNameCandidate(target.name, attempt);
    const std::string oldPath = BackupNameCandidate(target.path, attempt);
    std::unique_ptr<OpenedFile> old;
    if (IoStatus opened = target.folder->OpenFile(name, ListedAs::Unknown, old); !opened) {
      if (!opened.nothingThere())
        refused = Problem(Outcome::Failed, opened.Described("cannot read " + oldPath + ": "));
      continue;
    }
    if (std::string untrusted = UntrustedOld(old->status(), page->status()); !untrusted.empty()) {
      refused = Problem(Outcome::Failed, oldPath + " " + untrusted + "; not put back");
      continue;
    }
    if (old->status().size > config.fileSettings.maxSize) {
      refused = Problem(Outcome::Failed,
                        oldPath + " is " + SizeLimitRefusal(config.fileSettings.maxSize));
      continue;
    }
    std::string oldBytes;
    if (IoStatus readAll = old->ReadAll(oldBytes); !readAll) {
      refused = Problem(Outcome::Failed, readAll.Described("cannot read " + oldPath + ": "));
      continue;
    }
    anyOld = true;
    from = oldPath;
    if (oldBytes == pageBytes) return Verdict(*page, read, {Outcome::AlreadyRestored, {}, false});
    MemoryEditBuffer buffer;
    buffer.SetText(oldBytes);
    std::optional<ListKeeper> keeper;
    if (keepList) keeper.emplace(*keepList);
    InterruptibleProgress progress(interruption);
    FileOutcome outcome;
    CleanerFor(target.path)(
        {buffer, config.options, progress, outcome, {{}, keeper ? &*keeper : nullptr}});
    if (outcome.stopped) return Stopped();
    if (outcome.result != CleaningResult::Cleaned || buffer.GetText() != pageBytes) continue;
    if (config.dryRun) return Verdict(*page, read, {Outcome::Restored, {}, false});
    if (undo) {
      ManifestEntry entry;
      entry.action = "restore";
      entry.path = item.path;
      entry.root = item.root->absolute;
      entry.relative = item.Relative();
      RecordRewrite(entry, page->status(), pageBytes, oldBytes);
      if (IoStatus backedUp = undo->Save(entry, stamp, pageBytes); !backedUp)
        return Problem(Outcome::Failed, backedUp.Described("cannot keep what it holds now: "));
    }
    const FileStatus& status = page->status();
    const GivenMetadata metadata(status.mode, status.owner, status.group, page.get());
    if (IoStatus replaced = Replace(*target.folder, target.name, page.get(), read, oldBytes,
                                    metadata, std::nullopt, config.fileSettings.sync);
        !replaced)
      return Problem(Outcome::Failed, replaced.error());
    return {Outcome::Restored, {}, false};
  }
  if (refused) return *refused;
  if (!anyOld) return Problem(Outcome::Gone, "has no \".old\" beside it");
  return Problem(Outcome::Changed, std::string(kChangedSince));
}

}  // namespace

int RunRestoreOld(const CliConfig& config, const CliEnvironment& environment) {
  RunInputs inputs;
  if (const std::optional<int> failed = OpenRunInputs(config, environment, inputs)) return *failed;
  const WorkList work =
      CollectWork(environment.files, config.paths, ScanFor(config), ItemSizes::NotWanted);
  std::vector<bool> named;
  for (const WorkItem& item : work.items) {
    bool isNamed = false;
    for (const std::string& path : config.paths) isNamed |= item.path == path;
    named.push_back(isNamed);
  }
  const RunStamp stamp = StampRun(R"({"restore_old": true})");
  RestoreReport report(config, environment);
  std::size_t total = 0;
  int interruption = 0;
  for (std::size_t i = 0; i < work.items.size(); ++i) {
    const WorkItem& item = work.items[i];
    if (interruption == 0 && environment.interruption) interruption = environment.interruption();
    if (interruption != 0) break;
    std::string from;
    FileRestore result;
    if (item.settled) {
      result =
          Problem(item.settled->result == FileResult::Missing ? Outcome::Gone : Outcome::Failed,
                  item.settled->error);
    } else {
      result = WithinMemory([&] {
        return RestoreOldOf(item, config, inputs.keepList ? &*inputs.keepList : nullptr,
                            inputs.backupDir.get(), stamp, environment.interruption, from);
      });
      if (result.stopped) {
        ++total;
        interruption = environment.interruption();
        break;
      }
      // A page found in a folder that has no ".old" was not cleaned with --backup: not a page
      // to restore.
      if (from.empty() && result.outcome == Outcome::Gone && !named[i]) continue;
    }
    ++total;
    report.File(item.path, {}, from, result);
  }
  return report.Finish(total, interruption, inputs.backupDir ? stamp.id : "",
                       config.backupDir.value_or(""));
}

}  // namespace carvemontrix
