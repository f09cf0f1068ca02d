// RunSummary: the closing lines of a run, counts per outcome, bytes, fragments and time.
//
// The text form is for a person at a terminal; the JSON form is one more line after the file
// objects, {"summary": {...}}, so that a script reading one object per line can take it too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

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

class RunSummary {
 public:
  void Add(const FileReport& report);
  void WriteText(std::ostream& out, const RunTotals& totals) const;
  // `extra` goes into the summary object as it stands: more members, each after ", ".
  void WriteJson(std::ostream& out, const RunTotals& totals, const std::string& extra = {}) const;

 private:
  static constexpr std::size_t kResults = 5;  // the values of FileResult
  std::array<std::size_t, kResults> counts_{};
  std::uint64_t bytesBefore_ = 0;  // of the files handled
  std::uint64_t bytesAfter_ = 0;
  FragmentCounts removed_;
};

}  // namespace carvemontrix
