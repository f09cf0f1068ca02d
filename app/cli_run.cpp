/*
 * Takes one run from its words to its exit code. A wrong command line, --help and --version return
 * before any file is touched; otherwise CleanAll works through the paths and passes each report to
 * two sinks, one on `out` and one on `errors`. The exit code joins the outcomes of the files with
 * the final state of `out`.
 */
#include "app/cli_run.h"

#include <memory>

#include "app/cli_arguments.h"
#include "app/cli_program.h"
#include "app/report_sinks.h"
#include "batch/clean_file.h"
#include "engine/memory_edit_buffer.h"

#ifndef CARVEMONTRIX_VERSION
#error "CARVEMONTRIX_VERSION must be defined by the build"
#endif

namespace carvemontrix {
namespace {

// Cleans the files one after the other and tells every sink about each; returns whether every
// file was handled.
bool CleanAll(const CliConfig& config, FileSystem& files, const std::vector<ReportSink*>& sinks) {
  // The buffer and the backup names are made once, outside the loop, and serve every file of the
  // run.
  MemoryEditBuffer buffer(files);
  BackupNames backups;
  NoProgress progress;
  bool allHandled = true;
  for (const std::string& path : config.paths) {
    const FileReport report =
        CleanFile(path, config.options, buffer, files, progress, backups, config.fileSettings);
    // A failure is only remembered, so the files after it are still cleaned. Already cleaned and
    // not applicable count as handled.
    if (report.result == FileResult::Missing || report.result == FileResult::Failed)
      allHandled = false;
    for (ReportSink* sink : sinks) sink->FileDone(path, report);
  }
  return allHandled;
}

}  // namespace

int RunCli(const std::vector<std::string>& words, std::ostream& out, std::ostream& errors,
           FileSystem& files) {
  const ArgumentsResult parsed = ParseArguments(words);
  if (!parsed.config) {
    errors << kProgramName << ": " << parsed.error << "\n"
           << UsageLine() << "\nTry '" << kProgramName << " --help' for more.\n";
    return kExitUsage;
  }
  const CliConfig& config = *parsed.config;
  switch (config.mode) {
    case CliConfig::Mode::Help:
      out << HelpText();
      return kExitAllHandled;
    case CliConfig::Mode::Version:
      out << kProgramName << " " << CARVEMONTRIX_VERSION << "\n";
      return kExitAllHandled;
    case CliConfig::Mode::Clean:
      break;
  }

  std::unique_ptr<ReportSink> report;
  if (config.json) {
    report = std::make_unique<JsonReportSink>(out);
  } else {
    report = std::make_unique<TextReportSink>(out);
  }
  ErrorReportSink errorLines(errors);
  // In JSON mode a failed file shows up twice, as an object on `out` and as a line on `errors`.
  const bool allHandled = CleanAll(config, files, {report.get(), &errorLines});
  // Flushing first brings out a late write error, such as a full disk, before the stream is
  // tested.
  out.flush();
  if (!out) {
    // The files were cleaned, but whoever reads the report did not get all of it.
    errors << kProgramName << ": the report could not be written in full\n";
    return kExitSomeFilesFailed;
  }
  return allHandled ? kExitAllHandled : kExitSomeFilesFailed;
}

}  // namespace carvemontrix
