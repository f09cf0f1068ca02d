#include "cli/run_summary.h"

#include <cstdio>
#include <string>

namespace carvemontrix {
namespace {

constexpr FileResult kResultOrder[] = {FileResult::Cleaned, FileResult::AlreadyCleaned,
                                       FileResult::NotApplicable, FileResult::Missing,
                                       FileResult::Failed};

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", seconds);
  return text;
}

}  // namespace

void RunSummary::Add(const FileReport& report) {
  ++counts_[static_cast<std::size_t>(report.result)];
  if (report.result == FileResult::Missing || report.result == FileResult::Failed) return;
  bytesBefore_ += report.sizeBefore;
  bytesAfter_ += report.sizeAfter.value_or(report.sizeBefore);
  removed_.iframe += report.removed.iframe;
  removed_.script += report.removed.script;
  removed_.noscript += report.removed.noscript;
  removed_.http += report.removed.http;
}

void RunSummary::WriteText(std::ostream& out, const RunTotals& totals) const {
  out << (totals.dryRun ? "summary (dry run, nothing was written): " : "summary: ") << totals.done
      << " of " << totals.total << " files";
  const char* separator = ": ";
  for (const FileResult result : kResultOrder) {
    out << separator << counts_[static_cast<std::size_t>(result)] << " " << FileResultName(result);
    separator = ", ";
  }
  out << "\n  bytes: " << bytesBefore_ << " before, " << bytesAfter_ << " after"
      << "; removed: " << removed_.iframe << " iframe, " << removed_.script << " script, "
      << removed_.noscript << " noscript, " << removed_.http << " http\n"
      << "  time: " << Seconds(totals.seconds) << " s";
  if (totals.seconds > 0)
    out << " (" << static_cast<std::uint64_t>(totals.done / totals.seconds) << " files/s)";
  out << "\n";
  if (totals.interruption != 0) out << "  stopped by a signal before the end\n";
}

void RunSummary::WriteJson(std::ostream& out, const RunTotals& totals,
                           const std::string& extra) const {
  out << "{\"summary\": {\"total\": " << totals.total << ", \"done\": " << totals.done
      << ", \"outcomes\": {";
  const char* separator = "";
  for (const FileResult result : kResultOrder) {
    out << separator << "\"" << FileResultName(result)
        << "\": " << counts_[static_cast<std::size_t>(result)];
    separator = ", ";
  }
  out << "}, \"bytes_before\": " << bytesBefore_ << ", \"bytes_after\": " << bytesAfter_
      << ", \"removed\": {\"iframe\": " << removed_.iframe << ", \"script\": " << removed_.script
      << ", \"noscript\": " << removed_.noscript << ", \"http\": " << removed_.http
      << "}, \"seconds\": " << Seconds(totals.seconds)
      << ", \"dry_run\": " << (totals.dryRun ? "true" : "false")
      << ", \"interrupted\": " << (totals.interruption != 0 ? "true" : "false") << extra << "}}"
      << std::endl;
}

}  // namespace carvemontrix
