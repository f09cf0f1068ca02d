/*
 * Puts saved pages back from the manifest of a backup folder. RunRestore walks the manifest from
 * its last line to its first and gives each selected line to Restore::One, which compares hashes,
 * keeps the page's present bytes as a new backup and then swaps the saved bytes in through a
 * temporary file. A page that fails a check is left as it is and the run goes on. A dry run makes
 * the same checks but only records the hash each page would have, so that older lines for the same
 * page build on it.
 */
#include "app/restore.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>

#include "app/backup_dir.h"
#include "app/cli_program.h"
#include "app/json_text.h"
#include "app/sha256.h"
#include "batch/clean_file.h"
#include "batch/path_rules.h"

namespace carvemontrix {
namespace {

enum class Outcome { Restored, AlreadyRestored, Changed, Gone, Failed };
// Must list the outcomes in the order they are declared: RunRestore counts by the enumerator's
// value and prints the names by position here.
constexpr std::array<Outcome, 5> kOutcomes = {Outcome::Restored, Outcome::AlreadyRestored,
                                              Outcome::Changed, Outcome::Gone, Outcome::Failed};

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
};

FileRestore Problem(Outcome outcome, std::string message) {
  return {outcome, std::move(message), false};
}

// The file a restored page is made from as far as its owner, group and permission bits go (the
// manifest's), with the extended attributes of the page it replaces, when there is one.
class RestoredMetadata final : public OpenedFile {
 public:
  // `current` is null when the page is made again. It is borrowed and must outlive this object.
  RestoredMetadata(const ManifestEntry& entry, const OpenedFile* current) : current_(current) {
    if (current) status_ = current->status();
    // Takes the permission bits from the manifest and the rest from the page: 0100644 with a
    // manifest mode of 0600 becomes 0100600.
    status_.mode = (status_.mode & ~07777u) | (entry.mode & 07777);
    status_.owner = entry.owner;
    status_.group = entry.group;
  }

  const FileStatus& status() const override { return status_; }
  // Serves as a source of metadata only. Failing keeps a caller from taking it for an empty file.
  IoStatus ReadAll(std::string& contents) override {
    contents.clear();
    return IoStatus::Failure("holds no bytes");
  }
  IoStatus ReadAttributes(std::vector<ExtendedAttribute>& attributes) const override {
    attributes.clear();
    return current_ ? current_->ReadAttributes(attributes) : IoStatus::Ok();
  }

 private:
  const OpenedFile* current_;
  FileStatus status_;
};

// Device and inode show a page that was replaced, size and time one that was rewritten in place.
bool Unchanged(const FileStatus& read, const FileStatus& now) {
  return now.exists && now.device == read.device && now.inode == read.inode &&
         now.size == read.size && now.modifiedNs == read.modifiedNs;
}

// Whether the file `absolute` lies at or below one of `filters` (all of them absolute).
bool Selected(const std::string& absolute, const std::vector<std::string>& filters) {
  if (filters.empty()) return true;
  for (const std::string& filter : filters) {
    if (absolute == filter) return true;
    // Relies on JoinPath ending the filter with a separator: "/www/a/" is a prefix of
    // "/www/a/x.html" but not of "/www/ab/x.html".
    const std::string prefix = JoinPath(filter, "");
    if (absolute.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

class Restore {
 public:
  Restore(const CliConfig& config, const CliEnvironment& environment, BackupDir& dir)
      : config_(config), environment_(environment), dir_(dir), stamp_(StampRun(Options())) {}

  const RunStamp& stamp() const { return stamp_; }

  // Undoes one manifest line. All checks come first, then the copy of the present contents, then
  // the temporary file; the page itself changes only in the Commit at the end, so each earlier
  // return leaves it as it was.
  FileRestore One(const ManifestEntry& entry) {
    // The folder that holds the file, reached from its root by name.
    std::unique_ptr<Folder> folder;
    if (IoStatus opened = environment_.files.OpenFolder(entry.root, folder); !opened)
      return Problem(Outcome::Failed, opened.Described("cannot open " + entry.root + ": "));
    std::vector<std::string> parts;
    std::string part;
    // The added "/" closes the last part. Empty parts are dropped, so "a//b.html" gives "a" and
    // "b.html".
    for (const char c : entry.relative + '/') {
      if (!IsPathSeparator(c)) {
        part += c;
      } else if (!part.empty()) {
        parts.push_back(std::move(part));
        // A moved-from string has no guaranteed contents, so it is emptied before the next part.
        part.clear();
      }
    }
    // A ".." could lead out of the root, and without any part there is no file name.
    if (parts.empty() || std::find(parts.begin(), parts.end(), "..") != parts.end())
      return Problem(Outcome::Failed, "the manifest's path of it is not below its root");
    // Opens every part but the last as a folder, each from the one before, and follows links only
    // where the manifest line says so.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      std::unique_ptr<Folder> next;
      if (IoStatus opened = folder->OpenFolder(parts[i], entry.followLinks, next); !opened)
        return Problem(Outcome::Failed, opened.Described("cannot open its folder: "));
      folder = std::move(next);
    }

    FileTarget target;
    std::unique_ptr<OpenedFile> current;
    std::string currentBytes;
    if (std::optional<FileReport> missing = FindTarget(*folder, parts.back(), entry.path, target)) {
      // Missing alone is not enough, so the text is compared too. It has to stay the same as the
      // message FindTarget gives.
      if (missing->result != FileResult::Missing || missing->error != "no such file")
        return Problem(Outcome::Failed, missing->error);
      if (!config_.force) return Problem(Outcome::Gone, "is gone; --force makes it again");
    } else {
      if (IoStatus opened = target.folder->OpenFile(target.name, current); !opened)
        return Problem(Outcome::Failed, opened.Described("cannot read: "));
      // The restored page is a new file that takes over the name; the other links would go on
      // holding the old bytes.
      if (current->status().linkCount > 1) {
        return Problem(Outcome::Failed, "has " + std::to_string(current->status().linkCount) +
                                            " hard links; left as it is");
      }
      if (IoStatus read = current->ReadAll(currentBytes); !read)
        return Problem(Outcome::Failed, read.Described("cannot read: "));
      // Simulated has a value only in a dry run, where the disk does not show what newer lines
      // would have done.
      const std::string now = Simulated(entry).value_or(Sha256Hex(currentBytes));
      // A cleaning that removed nothing from a marked page (--repeat) wrote the same bytes: only
      // the time tells whether it is back.
      const bool back = now == entry.sha256Before &&
                        (now != entry.sha256After || Simulated(entry) ||
                         current->status().modifiedNs == entry.modifiedNs);
      if (back) return {Outcome::AlreadyRestored, {}, false};
      // Neither the cleaned nor the saved contents: somebody edited the page, and a restore would
      // lose that work.
      if (now != entry.sha256After) return Problem(Outcome::Changed, std::string(kChangedSince));
    }

    std::string saved;
    if (IoStatus read = dir_.ReadBackup(entry.backup, saved); !read)
      return Problem(Outcome::Failed, read.Described("cannot read its backup " + entry.backup + ": "));
    // A damaged or altered backup must not replace a page, so it is checked before anything is
    // written.
    if (Sha256Hex(saved) != entry.sha256Before) {
      return Problem(Outcome::Failed, "its backup " + entry.backup +
                                          " no longer holds what was saved; left as it is");
    }
    const bool recreated = current == nullptr;
    // Two cleanings A to B and B to C come up newest first. The first line records B here, and the
    // line for A to B then finds the B it expects, though the disk still holds C.
    if (config_.dryRun) {
      simulated_[Key(entry)] = entry.sha256Before;
      return {Outcome::Restored, {}, recreated};
    }
    if (current) {
      // What the page holds now is kept too, so that this restore can be undone.
      ManifestEntry undo = entry;
      undo.action = "restore";
      // The hashes change places. The page is known to hold sha256After at this point, so for a
      // cleaning A to B the undo line says A to B backwards: it expects A and brings back B.
      undo.sha256Before = entry.sha256After;
      undo.sha256After = entry.sha256Before;
      undo.sizeBefore = currentBytes.size();
      undo.sizeAfter = saved.size();
      const FileStatus& status = current->status();
      // Mode, owner, group and time are those of the page as it is now, so an undo brings these
      // back as well.
      undo.mode = status.mode & 07777;
      undo.owner = status.owner;
      undo.group = status.group;
      undo.modifiedNs = status.modifiedNs;
      // Has to succeed before the page is replaced, or its present contents would be lost.
      if (IoStatus kept = dir_.Keep(undo, stamp_, currentBytes); !kept)
        return Problem(Outcome::Failed, kept.Described("cannot keep what it holds now: "));
    }
    // The target FindTarget filled in may lie in another folder or have another name than the
    // manifest's path. A missing page has no target, so the walked folder and the last part are
    // used.
    Folder& holder = current ? *target.folder : *folder;
    const std::string name = current ? target.name : parts.back();
    std::unique_ptr<TempFile> temp;
    if (IoStatus created = holder.CreateTemp(name, temp); !created)
      return Problem(Outcome::Failed, created.Described("cannot create a temporary file: "));
    if (IoStatus written = temp->Write({saved}); !written)
      return Problem(Outcome::Failed, written.Described("cannot write: "));
    // Set after the write, which would move the time again. The comparison of times above depends
    // on it when the two hashes are equal.
    if (IoStatus timed = temp->SetModified(entry.modifiedNs); !timed)
      return Problem(Outcome::Failed, timed.Described("cannot set its time: "));
    FileStatus now;
    const bool stillThere = holder.StatusOf(name, now).ok();
    // A page that was read must still be there unchanged, and one that was missing must still be
    // missing. Checking right before the commit keeps the time for an unnoticed change short.
    if (current ? !stillThere || !Unchanged(current->status(), now) : stillThere)
      return Problem(Outcome::Failed, "changed while being restored; left as it is");
    const RestoredMetadata metadata(entry, current.get());
    if (IoStatus committed = temp->Commit(name, &metadata, config_.fileSettings.sync); !committed)
      return Problem(Outcome::Failed, committed.Described("cannot replace: "));
    return {Outcome::Restored, {}, recreated};
  }

 private:
  static std::string Key(const ManifestEntry& entry) {
    return JoinPath(entry.root, entry.relative);
  }
  // In a dry run, what a file would hold after the lines taken so far, by its hash.
  std::optional<std::string> Simulated(const ManifestEntry& entry) const {
    // The map is filled only by dry runs, so a real run finds nothing here.
    const auto found = simulated_.find(Key(entry));
    if (found == simulated_.end()) return std::nullopt;
    return found->second;
  }
  // Builds a JSON object by hand for the run's stamp. The folder and run names come from the
  // command line and are therefore escaped.
  std::string Options() const {
    std::string options = "{\"restore\": ";
    AppendJsonString(options, config_.restoreFrom);
    options += ", \"run\": ";
    if (config_.run) {
      AppendJsonString(options, *config_.run);
    } else {
      options += "null";
    }
    return options + ", \"force\": " + (config_.force ? "true" : "false") + "}";
  }

  const CliConfig& config_;
  const CliEnvironment& environment_;
  BackupDir& dir_;
  // Must stay below config_: members are initialised in the order declared, and Options() reads
  // config_ to make the stamp.
  RunStamp stamp_;
  std::map<std::string, std::string> simulated_;
};

std::string JsonLine(const ManifestEntry& entry, const FileRestore& result) {
  std::string line = "{\"path\": ";
  AppendJsonString(line, entry.path);
  line += ", \"outcome\": \"" + std::string(OutcomeName(result.outcome)) + "\", \"run\": ";
  AppendJsonString(line, entry.run);
  line += ", \"backup\": ";
  AppendJsonString(line, entry.backup);
  line += ", \"recreated\": ";
  line += result.recreated ? "true" : "false";
  line += ", \"error\": ";
  if (result.message.empty()) {
    line += "null";
  } else {
    AppendJsonString(line, result.message);
  }
  return line + "}";
}

}  // namespace

int RunRestore(const CliConfig& config, const CliEnvironment& environment) {
  std::ostream& out = environment.out;
  std::ostream& errors = environment.errors;
  std::unique_ptr<BackupDir> dir;
  std::string text;
  IoStatus opened = BackupDir::Open(environment.files, config.restoreFrom,
                                    config.fileSettings.sync, false, dir);
  // One status carries the failure of either step, so a single message covers both.
  if (opened) opened = dir->ReadManifestText(text);
  if (!opened) {
    errors << kProgramName << ": "
           << opened.Described("cannot read the manifest of " + config.restoreFrom + ": ")
           << "\n";
    return kExitSomeFilesFailed;
  }
  const ManifestContents manifest = ReadManifest(text);
  // Damaged lines are counted and reported but do not stop the restore of the others.
  if (manifest.unreadableLines != 0) {
    errors << kProgramName << ": " << manifest.unreadableLines
           << " line(s) of the manifest could not be read (cut short by a run that was "
              "killed?); the others are taken\n";
  }
  std::vector<std::string> filters;
  // Selected compares whole absolute paths, so the names given are made absolute first.
  for (const std::string& path : config.paths) filters.push_back(AbsolutePath(path));

  Restore restore(config, environment, *dir);
  std::array<std::size_t, kOutcomes.size()> counts{};
  bool allHandled = true;
  std::size_t done = 0;
  std::size_t total = 0;
  int interruption = 0;
  // Newest first takes a page cleaned twice, A to B to C, back through B to A. In file order the
  // first line would expect B, find C and report the page as changed.
  for (auto entry = manifest.entries.rbegin(); entry != manifest.entries.rend(); ++entry) {
    // A named run is taken whole, its "restore" lines included, which is how a restore is undone.
    // Without a name only cleanings are taken, so that undo lines are not played back as well.
    const bool taken = config.run ? entry->run == *config.run : entry->action == "clean";
    if (!taken || !Selected(JoinPath(entry->root, entry->relative), filters)) continue;
    // Counted before the interruption is looked at: once interrupted, the loop goes on only to
    // learn the total.
    ++total;
    if (interruption != 0) continue;
    // The callback may be empty. A value other than 0 is kept, because it ends the work and goes
    // into the exit code.
    if (environment.interruption && (interruption = environment.interruption()) != 0) continue;
    const FileRestore result = restore.One(*entry);
    ++done;
    ++counts[static_cast<std::size_t>(result.outcome)];
    if (IsProblem(result.outcome)) {
      allHandled = false;
      errors << kProgramName << ": " << entry->path << ": " << result.message << "\n";
    }
    // Comes after the error line, so --quiet silences the report but not the problems.
    if (config.quiet) continue;
    if (config.json) {
      // JSON reports problems too; the text form leaves them to `errors`.
      out << JsonLine(*entry, result) << "\n";
    } else if (!IsProblem(result.outcome)) {
      out << OutcomeName(result.outcome) << "  " << entry->path << "  ("
          << (result.outcome == Outcome::AlreadyRestored
                  ? "holds what it held before it was cleaned"
                  : std::string(result.recreated ? "made again" : "put back") + " from " +
                        JoinPath(config.restoreFrom, entry->backup))
          << ")\n";
    }
  }
  // When the command line does not decide, a summary is shown only on a terminal.
  if (config.summary.value_or(environment.outIsTerminal)) {
    if (config.json) {
      out << "{\"summary\": {\"total\": " << total << ", \"done\": " << done
          << ", \"outcomes\": {";
      for (std::size_t i = 0; i < kOutcomes.size(); ++i)
        out << (i ? ", " : "") << "\"" << OutcomeName(kOutcomes[i]) << "\": " << counts[i];
      out << "}, \"run\": ";
      std::string run;
      AppendJsonString(run, restore.stamp().id);
      // A dry run has a stamp as well but keeps nothing under it, so its id is not given out.
      out << (config.dryRun ? "null" : run)
          << ", \"dry_run\": " << (config.dryRun ? "true" : "false") << "}}\n";
    } else {
      out << (config.dryRun ? "summary (dry run, nothing was written): " : "summary: ") << done
          << " of " << total << " files";
      for (std::size_t i = 0; i < kOutcomes.size(); ++i)
        out << (i ? ", " : ": ") << counts[i] << " " << OutcomeName(kOutcomes[i]);
      // counts[0] belongs to Restored, the first outcome; with none restored there is nothing to
      // undo.
      if (!config.dryRun && counts[0] != 0)
        out << "\n  undo with: --restore " << config.restoreFrom << " --run "
            << restore.stamp().id;
      out << "\n";
    }
  }
  out.flush();
  // An interruption takes precedence over a failed report and over problems with single files.
  if (interruption != 0) {
    errors << kProgramName << ": interrupted: " << done << " of " << total << " files done\n";
    return kExitSignalBase + interruption;
  }
  if (!out) return kExitSomeFilesFailed;
  return allHandled ? kExitAllHandled : kExitSomeFilesFailed;
}

}  // namespace carvemontrix
