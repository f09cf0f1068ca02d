// RunSummary: the closing lines of a run, counts per outcome, bytes, fragments and time.
//
// The text form is for a person at a terminal; the JSON form is one more line after the file
// objects, {"summary": {...}}, so that a script reading one object per line can take it too.
// Every summary, a restore's too, opens with OutcomeCounts: the files done of the work list and
// how many ended in each outcome.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "batch/clean_file.h"
#include "engine/cleaning.h"

namespace carvemontrix {

struct RunTotals {
  std::size_t total = 0;  // items in the work list
  std::size_t done = 0;   // items reported
  double seconds = 0;
  bool dryRun = false;
  int interruption = 0;  // the signal that stopped the run; 0: it ran to its end
};

class OutcomeCounts {
 public:
  // The outcomes' names by their values, which is also the order they are shown in.
  explicit OutcomeCounts(std::vector<std::string_view> names);

  template <typename Outcome>
  void Add(Outcome outcome) {
    ++counts_.at(static_cast<std::size_t>(outcome));
  }
  template <typename Outcome>
  std::size_t Of(Outcome outcome) const {
    return counts_.at(static_cast<std::size_t>(outcome));
  }

  // "summary: 3 of 4 files: 1 cleaned, ..., 0 failed"; the rest of the line is the caller's.
  void WriteText(std::ostream& out, const RunTotals& totals) const;
  // {"summary": {"total": 4, "done": 3, "outcomes": {...}: the caller adds its members after it
  // and closes both objects.
  void WriteJsonOpening(std::ostream& out, const RunTotals& totals) const;

 private:
  std::vector<std::string_view> names_;
  std::vector<std::size_t> counts_;
};

class RunSummary {
 public:
  RunSummary();
  void Add(const FileReport& report);
  void WriteText(std::ostream& out, const RunTotals& totals) const;
  // `extra` goes into the summary object as it stands: more members, each after ", ".
  void WriteJson(std::ostream& out, const RunTotals& totals, const std::string& extra = {}) const;

 private:
  OutcomeCounts counts_;
  std::uint64_t bytesBefore_ = 0;  // of the files handled
  std::uint64_t bytesAfter_ = 0;
  FragmentCounts removed_;
};

// Says on `errors` that a signal stopped the run after `done` of `total` files; returns the exit
// code for that signal.
int ReportInterrupted(std::ostream& errors, std::size_t done, std::size_t total, int signal);

}  // namespace carvemontrix
