/*
 * Tallies the outcome of checked files per root and renders the tallies, with the run's end time
 * and duration, as gauges in the Prometheus text format. The constructor fixes the list of roots
 * and a table from PATH index to root, which Add goes through to find the counts to raise. Text
 * only reads those counts, so it reports the files added before it is called.
 */
#include "cli/report/check_metrics.h"

#include <cstdio>
#include <map>

#include "cli/report/shown_name.h"

namespace carvemontrix {
namespace {

// A root as a label value: shown as the readable report shows names (no byte a reader would
// mistake), then escaped as the text format wants.
std::string LabelValue(const std::string& root) {
  std::string value;
  for (const char c : ShownName(root)) {
    if (c == '\\' || c == '"') value += '\\';
    value += c;
  }
  return value;
}

std::string Number(double value) {
  char text[32];
  // Three decimals keep milliseconds, so 12.5 gives "12.500"; snprintf cuts a longer text to the
  // buffer.
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

void Family(std::string& text, const char* name, const char* help) {
  text += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " gauge\n";
}

}  // namespace

CheckMetrics::CheckMetrics(const std::vector<std::string>& roots) {
  // A series is named by its labels: two of one root would make the file unreadable.
  std::map<std::string, std::size_t> index;
  for (const std::string& root : roots) {
    // The size is taken before the push, so it is the new root's index; roots a, b, a give rootOf_
    // 0, 1, 0.
    const auto [found, isNew] = index.try_emplace(root, roots_.size());
    if (isNew) roots_.push_back({root});
    rootOf_.push_back(found->second);
  }
}

void CheckMetrics::Add(std::size_t named, const FileReport& report) {
  // Both lookups throw std::out_of_range for an index the constructor made no entry for.
  RootCounts& counts = roots_.at(rootOf_.at(named));
  ++counts.checked;
  // Tested first, so an unreadable file never counts as holding fragments too, though both kinds
  // count as checked.
  if (report.result == FileResult::Missing || report.result == FileResult::Failed) {
    ++counts.unreadable;
  } else if (report.result == FileResult::Cleaned || report.stillHolds.Total() != 0) {
    ++counts.withFragments;
  }
}

std::string CheckMetrics::Text(double endedSeconds, double seconds) const {
  std::string text;
  const struct {
    const char* name;
    const char* help;
    std::size_t RootCounts::*count;
  } perRoot[] = {
      {"carvemontrix_files_with_fragments",
       "Files below the root holding fragments a cleaning would remove, marked or not.",
       &RootCounts::withFragments},
      {"carvemontrix_files_checked", "Files below the root the check looked at.",
       &RootCounts::checked},
      {"carvemontrix_files_unreadable", "Files below the root the check could not read.",
       &RootCounts::unreadable},
  };
  // Roots are the inner loop because the format wants all samples of a metric together under one
  // HELP and TYPE.
  for (const auto& family : perRoot) {
    Family(text, family.name, family.help);
    for (const RootCounts& root : roots_) {
      text += std::string(family.name) + "{root=\"" + LabelValue(root.root) + "\"} " +
              std::to_string(root.*family.count) + "\n";
    }
  }
  Family(text, "carvemontrix_check_last_run_timestamp_seconds",
         "When the last check ended, in seconds since 1970.");
  text += "carvemontrix_check_last_run_timestamp_seconds " + Number(endedSeconds) + "\n";
  Family(text, "carvemontrix_check_duration_seconds", "How long the last check took.");
  text += "carvemontrix_check_duration_seconds " + Number(seconds) + "\n";
  return text;
}

}  // namespace carvemontrix
