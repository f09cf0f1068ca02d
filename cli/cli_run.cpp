#include "cli/cli_run.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string_view>

#include "cli/census.h"
#include "cli/cli_arguments.h"
#include "cli/cli_program.h"
#include "cli/keep_list.h"
#include "cli/parallel_cleaning.h"
#include "cli/progress_bar.h"
#include "cli/report_sinks.h"
#include "cli/restore.h"
#include "cli/run_summary.h"
#include "cli/shown_name.h"
#include "cli/work_list.h"
#include "carvemontrix_version.h"

namespace carvemontrix {
namespace {

bool IsFailure(FileResult result) {
  return result == FileResult::Missing || result == FileResult::Failed;
}

// A run that was killed may have left a temporary file beside a file it was replacing.
void RemoveAbandonedTemps(const CliEnvironment& environment,
                          const std::vector<std::shared_ptr<const FolderTrail>>& folders) {
  std::vector<std::string> removed;
  for (const auto& trail : folders) {
    std::shared_ptr<Folder> folder;
    if (!trail->Open(folder) || !folder->RemoveAbandonedTemps(removed)) continue;
    for (const std::string& path : removed) {
      environment.errors << kProgramName << ": removed " << ShownName(path)
                         << ", a temporary file left by a run that was killed\n";
    }
  }
}

// Which stream of the report can no longer be written (a pipe whose reader has gone, a full
// disk) and why; empty while both can. Asked right after a write, so errno is that write's.
std::string LostReport(const CliEnvironment& environment) {
  const int error = errno;
  const char* stream =
      !environment.out ? "standard output" : !environment.errors ? "standard error" : nullptr;
  if (!stream) return {};
  return std::string(stream) + (error != 0 ? std::string(": ") + std::strerror(error) : "");
}

// Says that the report was cut short, where standard error still takes it.
int ReportLost(const CliEnvironment& environment, const std::string& lost,
               const std::string& stopped) {
  environment.errors << kProgramName << ": cannot write the report to " << lost << stopped
                     << "\n"
                     << std::flush;
  return kExitSomeFilesFailed;
}

// The run's options as the manifest keeps them.
std::string OptionsJson(const CliConfig& config) {
  const auto flag = [](bool value) { return value ? "true" : "false"; };
  return std::string("{\"iframes\": ") + flag(config.options.removeIframes) +
         ", \"scripts\": " + flag(config.options.removeScripts) +
         ", \"http\": " + flag(config.options.removeHttp) +
         ", \"backup\": " + flag(config.options.keepOldFile) +
         ", \"repeat\": " + flag(config.options.allowRepeatedProcessing) +
         ", \"recursive\": " + flag(config.recursive) +
         ", \"follow_links\": " + flag(config.followLinks) +
         ", \"keep_file\": " + flag(config.keepFile.has_value()) + "}";
}

// Cleans the work list and reports each file; returns the exit code.
int CleanAll(const CliConfig& config, const CliEnvironment& environment) {
  const auto started = std::chrono::steady_clock::now();
  std::ostream& out = environment.out;
  std::ostream& errors = environment.errors;

  std::optional<KeepList> keepList;
  if (config.keepFile) {
    if (IoStatus read = ReadKeepList(environment.files, *config.keepFile, keepList); !read) {
      errors << kProgramName << ": " << read.Described("the keep-list " + *config.keepFile + ": ")
             << "; no file was touched\n";
      return kExitSomeFilesFailed;
    }
  }
  std::unique_ptr<BackupDir> backupDir;
  if (config.backupDir && !config.dryRun) {
    if (IoStatus opened = BackupDir::Open(environment.files, *config.backupDir,
                                          config.fileSettings.sync, true, backupDir);
        !opened) {
      errors << kProgramName << ": "
             << opened.Described("cannot use the backup folder " + *config.backupDir + ": ")
             << "; no file was touched\n";
      return kExitSomeFilesFailed;
    }
  }

  ScanOptions scan;
  scan.withSubfolders = config.recursive;
  scan.followFolderLinks = config.followLinks;
  const WorkList work = CollectWork(environment.files, config.paths, scan);
  for (const std::string& folder : work.emptyFolders)
    errors << kProgramName << ": " << ShownName(folder)
           << ": no pages or web archives in this folder\n";
  if (!config.dryRun) RemoveAbandonedTemps(environment, work.folders);

  std::unique_ptr<ReportSink> report;
  if (config.quiet) {
    // Only the error lines and the summary.
  } else if (config.json) {
    report = std::make_unique<JsonReportSink>(out);
  } else {
    report = std::make_unique<TextReportSink>(out);
  }
  ErrorReportSink errorLines(errors);
  RunSummary summary;
  std::unique_ptr<ProgressBar> progress;
  if (environment.errorsIsTerminal && !config.quiet) {
    std::uint64_t bytes = 0;
    for (const WorkItem& item : work.items) bytes += item.size;
    progress = std::make_unique<ProgressBar>(errors, work.items.size(), bytes);
  }

  CleaningJob job;
  job.options = config.options;
  job.settings = config.fileSettings;
  job.dryRun = config.dryRun;
  job.preview = config.diff;
  job.census = config.census;
  job.keepList = keepList ? &*keepList : nullptr;
  Census census;
  job.workers = config.jobs != 0 ? config.jobs : environment.processors;
  job.backupDir = backupDir.get();
  if (backupDir) job.stamp = StampRun(OptionsJson(config));

  bool allHandled = true;
  // A report nobody can read any more stops the run as an interruption does: files that could
  // not be reported are not cleaned, and the run says so where it still can.
  std::string lost;
  bool wouldClean = false;  // for --check
  CleaningCallbacks callbacks;
  callbacks.done = [&](std::size_t index, const ItemResult& result) {
    const std::string& path = work.items[index].path;
    // The bar is wiped only when a line is about to be written on the terminal it is on.
    const bool linesOnTerminal =
        IsFailure(result.report.result) || (environment.outIsTerminal && !config.quiet);
    if (progress && linesOnTerminal) progress->Clear();
    if (!result.preview.empty() && !config.quiet) out << "--- " << ShownName(path) << "\n" << result.preview;
    if (report) report->FileDone(path, result.report);
    errorLines.FileDone(path, result.report);
    summary.Add(result.report);
    census.Add(path, result.fragments);
    if (IsFailure(result.report.result)) allHandled = false;
    if (result.report.result == FileResult::Cleaned || result.report.stillHolds.Total() != 0)
      wouldClean = true;
    if (progress) {
      progress->Advance(work.items[index].size);
      progress->Draw();
    }
    if (lost.empty()) lost = LostReport(environment);
  };
  callbacks.poll = [&] {
    if (progress) progress->Draw();
    return !lost.empty() || (environment.interruption && environment.interruption() != 0);
  };
  RunTotals totals;
  totals.total = work.items.size();
  totals.done = CleanWork(environment.files, work, job, callbacks);
  totals.dryRun = config.dryRun;
  totals.interruption = environment.interruption ? environment.interruption() : 0;
  totals.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (progress) progress->Clear();

  // The census is read at the end of the report: in the summary, which it brings along unless
  // --no-summary was given, and then in a line of its own.
  const bool showSummary = config.summary.value_or(config.census || environment.outIsTerminal);
  if (config.census && !config.json) census.WriteText(out);
  if (config.census && config.json && !showSummary) out << "{\"census\": " << census.Json() << "}\n";
  if (showSummary) {
    if (config.json) {
      summary.WriteJson(out, totals, config.census ? ", \"census\": " + census.Json() : "");
    } else {
      summary.WriteText(out, totals);
    }
  }
  out.flush();
  if (lost.empty()) lost = LostReport(environment);
  if (totals.interruption != 0) {
    errors << kProgramName << ": interrupted: " << totals.done << " of " << totals.total
           << " files done\n";
    return kExitSignalBase + totals.interruption;
  }
  if (!lost.empty()) {
    return ReportLost(environment, lost,
                      "; stopped: " + std::to_string(totals.done) + " of " +
                          std::to_string(totals.total) + " files done");
  }
  // An infected file is what a check is for: it is said even when others could not be read.
  if (config.check && wouldClean) return kExitWouldClean;
  return allHandled ? kExitAllHandled : kExitSomeFilesFailed;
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
  const CliConfig& config = *parsed.config;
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
    case CliConfig::Mode::Clean:
      return CleanAll(config, environment);
  }
  const std::string lost = LostReport(environment);
  return lost.empty() ? kExitAllHandled : ReportLost(environment, lost, "");
}

}  // namespace carvemontrix
