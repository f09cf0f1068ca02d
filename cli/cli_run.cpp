#include "cli/cli_run.h"

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "batch/path_rules.h"
#include "carvemontrix_version.h"
#include "cli/backup/backup_dir.h"
#include "cli/cli_arguments.h"
#include "cli/json/json_text.h"
#include "cli/lost_report.h"
#include "cli/name_list.h"
#include "cli/named_file.h"
#include "cli/parallel_cleaning.h"
#include "cli/report/census.h"
#include "cli/report/check_metrics.h"
#include "cli/report/cli_program.h"
#include "cli/report/progress_bar.h"
#include "cli/report/report_sinks.h"
#include "cli/report/run_summary.h"
#include "cli/report/shown_name.h"
#include "cli/restore.h"
#include "cli/run_inputs.h"
#include "cli/run_listing.h"
#include "cli/work_list.h"

namespace carvemontrix {
namespace {

bool IsFailure(FileResult result) {
  return result == FileResult::Missing || result == FileResult::Failed;
}

// A killed run may have left a temporary file beside a file it was replacing: in the folders
// the work list names, and in those of the files its links lead to, which it replaces too.
void RemoveAbandonedTemps(const CliEnvironment& environment, const WorkList& work) {
  const auto tidy = [&](Folder& folder) { RemoveAbandonedTempsIn(folder, environment.errors); };
  for (const auto& trail : work.foldersToTidy) {
    std::shared_ptr<Folder> folder;
    if (trail->Open(folder)) tidy(*folder);
  }
  std::set<std::string> linkedFolders;
  for (const WorkItem& item : work.items) {
    if (!item.folder || item.target.empty() || item.target == item.path) continue;
    std::shared_ptr<Folder> folder;
    std::unique_ptr<Folder> holder;
    std::string nameThere;
    if (!item.folder->Open(folder) || !folder->FollowLink(item.name, holder, nameThere)) continue;
    if (linkedFolders.insert(holder->path()).second) tidy(*holder);
  }
}

// The run's options as the manifest keeps them.
std::string OptionsJson(const CliConfig& config) {
  const auto flag = [](bool value) { return value ? "true" : "false"; };
  return std::string("{\"iframes\": ") + flag(config.options.removeIframes) +
         ", \"scripts\": " + flag(config.options.removeScripts) +
         ", \"http\": " + flag(config.options.removeHttp) +
         ", \"backup\": " + flag(config.options.keepOldFile) +
         ", \"repeat\": " + flag(config.options.allowRepeatedProcessing) +
         ", \"mark_clean\": " + flag(config.fileSettings.markNothingFound) +
         ", \"recursive\": " + flag(config.recursive) +
         ", \"follow_links\": " + flag(config.followLinks) +
         ", \"keep_file\": " + flag(config.keepFile.has_value()) + "}";
}

// Whether the run draws a progress bar, which counts bytes.
bool ShowsProgress(const CliConfig& config, const CliEnvironment& environment) {
  return environment.errorsIsTerminal && !config.quiet;
}

// The files to clean; says which named folders hold none and tidies what killed runs left.
WorkList CollectFiles(const CliConfig& config, const CliEnvironment& environment) {
  WorkList work =
      CollectWork(environment.files, config.paths, ScanFor(config),
                  ShowsProgress(config, environment) ? ItemSizes::Wanted : ItemSizes::NotWanted);
  for (const std::string& folder : work.emptyFolders)
    environment.errors << kProgramName << ": " << ShownName(folder)
                       << ": no pages or web archives in this folder\n";
  if (!config.dryRun) RemoveAbandonedTemps(environment, work);
  return work;
}

CleaningJob JobFor(const CliConfig& config, const CliEnvironment& environment,
                   const RunInputs& inputs) {
  CleaningJob job;
  job.options = config.options;
  job.settings = config.fileSettings;
  job.dryRun = config.dryRun;
  job.preview = config.diff;
  job.census = config.census;
  job.keepList = inputs.keepList ? &*inputs.keepList : nullptr;
  job.knownServices = inputs.knownServices ? &*inputs.knownServices : nullptr;
  job.workers = config.jobs != 0 ? config.jobs : environment.processors;
  job.interruption = environment.interruption;
  job.backupDir = inputs.backupDir.get();
  if (job.backupDir) job.stamp = StampRun(OptionsJson(config));
  return job;
}

// The run a cleaning with --backup-dir is: its id, where its originals went and the command that
// undoes it, as the last lines of the report or as the "run" of the JSON summary.
class RunRecord {
 public:
  explicit RunRecord(const CleaningJob& job) : job_(job) {}

  bool kept() const { return job_.backupDir != nullptr; }
  void Add(const FileReport& report) { rewritten_ += report.written ? 1 : 0; }

  void WriteText(std::ostream& out) const {
    const std::string& id = job_.stamp.id;
    out << "run " << id << ": ";
    if (rewritten_ == 0) {
      out << "no file was rewritten, nothing to undo\n";
      return;
    }
    out << rewritten_ << (rewritten_ == 1 ? " file" : " files") << " rewritten, the originals in "
        << ShownName(JoinPath(DirPath(), id)) << "\n  undo with: " << Undo() << "\n";
  }
  std::string Json() const {
    std::string json = "{\"id\": ";
    AppendJsonString(json, job_.stamp.id);
    json += ", \"backup_dir\": ";
    AppendJsonString(json, DirPath());
    json += ", \"rewritten\": " + std::to_string(rewritten_) + ", \"undo\": ";
    if (rewritten_ == 0) {
      json += "null";
    } else {
      AppendJsonString(json, Undo());
    }
    return json + "}";
  }

 private:
  std::string DirPath() const { return AbsolutePath(job_.backupDir->path()); }
  std::string Undo() const { return UndoCommand(job_.backupDir->path(), job_.stamp.id); }

  const CleaningJob& job_;
  std::size_t rewritten_ = 0;
};

// The report of a cleaning run as it goes: each file's lines, the progress bar, the summary and
// the census at the end, and the exit code.
class CleanReport {
 public:
  CleanReport(const CliConfig& config, const CliEnvironment& environment, const WorkList& work,
              const CleaningJob& job, const RunInputs& inputs)
      : config_(config),
        environment_(environment),
        work_(work),
        inputs_(inputs),
        errorLines_(environment.errors),
        census_(config.fileSettings.maxSize, job.knownServices),
        run_(job),
        metrics_(config.paths),
        firstMention_(work.items.size()),
        rewritten_(work.items.size(), false),
        loss_(environment) {
    if (config.quiet) {
      // Only the error lines and the summary.
    } else if (config.json) {
      report_ = std::make_unique<JsonReportSink>(environment.out);
    } else {
      report_ = std::make_unique<TextReportSink>(environment.out, config.dryRun);
    }
    for (std::size_t i = 0; i < firstMention_.size(); ++i) firstMention_[i] = i;
    for (const std::vector<std::size_t>& chain : work.chains)
      for (const std::size_t index : chain) firstMention_[index] = chain.front();
    if (ShowsProgress(config, environment)) {
      std::uint64_t bytes = 0;
      for (const WorkItem& item : work.items) bytes += item.size;
      progress_ = std::make_unique<ProgressBar>(environment.errors, work.items.size(), bytes);
    }
  }

  CleaningCallbacks Callbacks() {
    CleaningCallbacks callbacks;
    callbacks.done = [this](std::size_t index, const ItemResult& result) {
      FileDone(index, result);
    };
    callbacks.poll = [this] { return Poll(); };
    return callbacks;
  }

  // Ends the report; returns the exit code.
  int Finish(const RunTotals& totals) {
    if (progress_) progress_->Clear();
    WriteEnd(totals);
    // A check stopped before its end leaves the figures of the last whole one, whose time shows
    // how old they are.
    if (config_.metrics && totals.interruption == 0 && !loss_.happened()) WriteMetrics(totals);
    loss_.Note();
    if (totals.interruption != 0)
      return ReportInterrupted(environment_.errors, totals.done, totals.total, totals.interruption);
    // What a dry run had to say was for the reader that went away; nothing is left undone.
    if (loss_.happened()) {
      return loss_.End(!config_.dryRun, kExitAllHandled,
                       "; stopped: " + std::to_string(totals.done) + " of " +
                           std::to_string(totals.total) + " files done");
    }
    if (config_.suggestKeep && !WriteKeepDraft()) return kExitSomeFilesFailed;
    // A line is to blame only where the list was asked: not when every file held the marker.
    if (searched_) WarnOfUnusedKeepLines(config_, inputs_, environment_.errors);
    // An infected file is what a check is for: it is said even when others could not be read.
    if (config_.check && wouldClean_) return kExitWouldClean;
    return allHandled_ ? kExitAllHandled : kExitSomeFilesFailed;
  }

 private:
  void FileDone(std::size_t index, const ItemResult& result) {
    const WorkItem& item = work_.items[index];
    const std::string& path = item.path;
    // The items of a chain are reported in their order: the first one's mention comes first.
    const std::size_t first = firstMention_[index];
    std::optional<EarlierMention> earlier;
    if (first != index) earlier = EarlierMention{work_.items[first].path, rewritten_[first]};
    if (result.report.written) rewritten_[first] = true;
    std::ostream& out = environment_.out;
    // The bar is wiped only when a line is about to be written on the terminal it is on.
    const bool linesOnTerminal =
        IsFailure(result.report.result) || (environment_.outIsTerminal && !config_.quiet);
    if (progress_ && linesOnTerminal) progress_->Clear();
    if (!result.preview.empty() && !config_.quiet)
      out << "--- " << ShownName(path) << "\n" << result.preview;
    if (report_) report_->FileDone(path, result.report, earlier ? &*earlier : nullptr);
    errorLines_.FileDone(path, result.report);
    summary_.Add(result.report);
    run_.Add(result.report);
    if (!earlier) metrics_.Add(item.named, result.report);  // each file once
    census_.Add(path, result.fragments);
    if (IsFailure(result.report.result)) allHandled_ = false;
    const FileResult outcome = result.report.result;
    searched_ = searched_ || outcome == FileResult::Cleaned ||
                outcome == FileResult::NothingFound ||
                (config_.fileSettings.lookInsideMarked && outcome == FileResult::AlreadyCleaned);
    if (result.report.result == FileResult::Cleaned || result.report.stillHolds.Total() != 0)
      wouldClean_ = true;
    if (progress_) {
      progress_->Advance(item.size);
      progress_->Draw();
    }
    loss_.Note();
  }

  void WriteMetrics(const RunTotals& totals) {
    const double ended =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (IoStatus written = WriteNamedFile(environment_.files, *config_.metrics,
                                          metrics_.Text(ended, totals.seconds), kMetricsMode,
                                          NameTaking::Replacing, config_.fileSettings.sync);
        !written) {
      environment_.errors << kProgramName << ": "
                          << ShownName(written.Described("cannot write the metrics " +
                                                         *config_.metrics + ": "))
                          << "\n";
      allHandled_ = false;
    }
  }

  // Writes the census's keep-list draft as the new file --suggest-keep names; says what it holds,
  // or why it could not be written.
  bool WriteKeepDraft() {
    const std::string& path = *config_.suggestKeep;
    if (IoStatus written =
            WriteNamedFile(environment_.files, path, census_.KeepDraft(), kUserOnlyMode,
                           NameTaking::NewOnly, config_.fileSettings.sync);
        !written) {
      environment_.errors << kProgramName << ": "
                          << ShownName(written.Described("cannot write the keep-list draft " +
                                                         path + ": "))
                          << "\n";
      return false;
    }
    const Census::DraftCounts counts = census_.CountDraft();
    environment_.errors << kProgramName << ": keep-list draft " << ShownName(path) << ": "
                        << counts.kept << " to keep, " << counts.unsure
                        << " unsure (commented out)\n";
    return true;
  }

  // Whether the run is to stop.
  bool Poll() {
    if (progress_) progress_->Draw();
    return loss_.happened() || (environment_.interruption && environment_.interruption() != 0);
  }

  // The census is read at the end of the report: in the summary, which it brings along unless
  // --no-summary was given, and then in a line of its own.
  void WriteEnd(const RunTotals& totals) {
    std::ostream& out = environment_.out;
    const bool showSummary = config_.summary.value_or(config_.census || environment_.outIsTerminal);
    if (config_.census && !config_.json) census_.WriteText(out);
    if (config_.census && config_.json && !showSummary)
      out << "{\"census\": " << census_.Json() << "}\n";
    // The run's record is the last word unless the report is quiet: what to run to undo it.
    const bool showRun = run_.kept() && !config_.quiet;
    if (showRun && config_.json && !showSummary) out << "{\"run\": " << run_.Json() << "}\n";
    if (showSummary) {
      if (config_.json) {
        std::string extra = config_.census ? ", \"census\": " + census_.Json() : "";
        if (run_.kept()) extra += ", \"run\": " + run_.Json();
        summary_.WriteJson(out, totals, extra);
      } else {
        summary_.WriteText(out, totals);
      }
    }
    if (showRun && !config_.json) run_.WriteText(out);
    out.flush();
  }

  const CliConfig& config_;
  const CliEnvironment& environment_;
  const WorkList& work_;
  const RunInputs& inputs_;
  std::unique_ptr<ReportSink> report_;
  ErrorReportSink errorLines_;
  RunSummary summary_;
  Census census_;
  RunRecord run_;
  CheckMetrics metrics_;
  std::vector<std::size_t> firstMention_;  // of each item's file, by item
  std::vector<bool> rewritten_;  // by first mention: whether a mention so far rewrote the file
  std::unique_ptr<ProgressBar> progress_;
  // A report nobody can read any more stops the run as an interruption does: files that could
  // not be reported are not cleaned, and the run says so where it still can.
  ReportLoss loss_;
  bool allHandled_ = true;
  bool wouldClean_ = false;  // for --check
  bool searched_ = false;    // some file was looked into for fragments
};

// Cleans the work list and reports each file; returns the exit code.
int CleanAll(const CliConfig& config, const CliEnvironment& environment) {
  const auto started = std::chrono::steady_clock::now();
  RunInputs inputs;
  if (const std::optional<int> failed = OpenRunInputs(config, environment, inputs)) return *failed;
  const WorkList work = CollectFiles(config, environment);
  const CleaningJob job = JobFor(config, environment, inputs);
  CleanReport report(config, environment, work, job, inputs);

  RunTotals totals;
  totals.total = work.items.size();
  totals.done = CleanWork(environment.files, work, job, report.Callbacks());
  totals.dryRun = config.dryRun;
  totals.interruption = environment.interruption ? environment.interruption() : 0;
  totals.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return report.Finish(totals);
}

}  // namespace

std::string VersionLine() {
  const std::string_view commit = CARVEMONTRIX_COMMIT;
  std::string line = std::string(kProgramName) + " " + CARVEMONTRIX_VERSION_TEXT;
  if (!commit.empty()) line.append(" (").append(commit).append(")");
  return line;
}

int RunCli(const std::vector<std::string>& words, const CliEnvironment& environment) {
  const ArgumentsResult parsed = ParseArguments(words);
  if (!parsed.config) {
    environment.errors << kProgramName << ": " << ShownName(parsed.error) << "\n"
                       << UsageLine() << "\nTry '" << kProgramName << " --help' for more.\n";
    return kExitUsage;
  }
  CliConfig config = *parsed.config;
  if (!config.filesFrom.empty()) {
    const NameListResult listed =
        ReadNameLists(environment.files, environment.input, config.filesFrom, config.nulSeparated,
                      config.fileSettings.maxSize, config.paths);
    if (listed.exitCode != 0) {
      environment.errors << kProgramName << ": " << ShownName(listed.error)
                         << "; no file was touched\n";
      return listed.exitCode;
    }
    if (config.paths.empty())
      environment.errors << kProgramName << ": the --files-from lists name no file\n";
  }
  switch (config.mode) {
    case CliConfig::Mode::Help:
      environment.out << HelpText() << std::flush;
      break;
    case CliConfig::Mode::Version:
      environment.out << VersionLine() << "\n" << std::flush;
      break;
    case CliConfig::Mode::Restore:
      return RunRestore(config, environment);
    case CliConfig::Mode::RestoreOld:
      return RunRestoreOld(config, environment);
    case CliConfig::Mode::ListRuns:
      return ListRuns(config, environment);
    case CliConfig::Mode::Clean:
      return CleanAll(config, environment);
  }
  ReportLoss loss(environment);
  loss.Note();
  return loss.End(false, kExitAllHandled);
}

}  // namespace carvemontrix
