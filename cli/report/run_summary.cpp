/*
 * Adds up the reports of a run and writes its closing summary, as text or as one line of JSON.
 * RunSummary keeps the byte and fragment totals and leaves the counts per outcome to
 * OutcomeCounts, whose two writers only open the output, so their caller has to finish it. Time,
 * file counts and a stopping signal come in through RunTotals when the summary is written.
 */
#include "cli/report/run_summary.h"

#include <cstdio>
#include <string>
#include <utility>

#include "cli/report/cli_program.h"
#include "cli/report/report_sinks.h"

namespace carvemontrix {
namespace {

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", seconds);
  return text;
}

}  // namespace

// names_ is declared before counts_ and so is filled first; counts_ then takes its size from it.
// The other order would read a vector not yet built.
OutcomeCounts::OutcomeCounts(std::vector<std::string_view> names)
    : names_(std::move(names)), counts_(names_.size()) {}

void OutcomeCounts::WriteText(std::ostream& out, const RunTotals& totals) const {
  out << (totals.dryRun ? "summary (dry run, nothing was written): " : "summary: ") << totals.done
      << " of " << totals.total << " files";
  for (std::size_t i = 0; i < names_.size(); ++i)
    out << (i ? ", " : ": ") << counts_[i] << " " << names_[i];
}

void OutcomeCounts::WriteJsonOpening(std::ostream& out, const RunTotals& totals) const {
  out << "{\"summary\": {\"total\": " << totals.total << ", \"done\": " << totals.done
      << ", \"outcomes\": {";
  for (std::size_t i = 0; i < names_.size(); ++i)
    out << (i ? ", " : "") << "\"" << names_[i] << "\": " << counts_[i];
  out << "}";
}

// The names have to stand in the order of FileResult's values: Add counts by value, and the
// writers pair names and counts by position.
RunSummary::RunSummary()
    : counts_({FileResultName(FileResult::Cleaned), FileResultName(FileResult::NothingFound),
               FileResultName(FileResult::AlreadyCleaned),
               FileResultName(FileResult::NotApplicable), FileResultName(FileResult::Missing),
               FileResultName(FileResult::Failed)}) {}

void RunSummary::Add(const FileReport& report) {
  counts_.Add(report.result);
  // A missing or failed file counts as an outcome only, with no bytes or fragments.
  if (report.result == FileResult::Missing || report.result == FileResult::Failed) return;
  bytesBefore_ += report.sizeBefore;
  // Without a size after, the size before goes into both totals: 80 bytes add 80 and 80.
  bytesAfter_ += report.sizeAfter.value_or(report.sizeBefore);
  removed_.iframe += report.removed.iframe;
  removed_.script += report.removed.script;
  removed_.noscript += report.removed.noscript;
  removed_.http += report.removed.http;
}

void RunSummary::WriteText(std::ostream& out, const RunTotals& totals) const {
  counts_.WriteText(out, totals);
  out << "\n  bytes: " << bytesBefore_ << " before, " << bytesAfter_ << " after"
      << "; removed: " << RemovedText(removed_) << "\n"
      << "  time: " << Seconds(totals.seconds) << " s";
  // A time of zero gives no rate, as it would be the divisor; the cast drops the fraction, so 7
  // files in 2 seconds show as 3 files/s.
  if (totals.seconds > 0)
    out << " (" << static_cast<std::uint64_t>(totals.done / totals.seconds) << " files/s)";
  out << "\n";
  if (totals.interruption != 0) out << "  stopped by a signal before the end\n";
}

void RunSummary::WriteJson(std::ostream& out, const RunTotals& totals,
                           const std::string& extra) const {
  counts_.WriteJsonOpening(out, totals);
  out << ", \"bytes_before\": " << bytesBefore_ << ", \"bytes_after\": " << bytesAfter_
      << ", \"removed\": " << JsonCounts(removed_) << ", \"seconds\": " << Seconds(totals.seconds)
      << ", \"dry_run\": " << (totals.dryRun ? "true" : "false")
      << ", \"interrupted\": " << (totals.interruption != 0 ? "true" : "false") << extra << "}}"
      << std::endl;
}

int ReportInterrupted(std::ostream& errors, std::size_t done, std::size_t total, int signal) {
  errors << kProgramName << ": interrupted: " << done << " of " << total << " files done\n";
  return kExitSignalBase + signal;
}

}  // namespace carvemontrix
