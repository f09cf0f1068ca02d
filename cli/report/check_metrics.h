// CheckMetrics: what --check --metrics FILE writes for node_exporter's textfile collector, so
// that a fleet of hosts is watched by the figures it scrapes rather than by reading journals.
//
// Per root (each PATH as the command line named it: a folder, or a file): the files
// checked, those that hold fragments a cleaning would remove (marked or not) and those that
// could not be read; and for the whole check its end time and duration. The runner replaces the
// file in one step (WriteNamedFile), so the collector never reads half of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/clean_file.h"

namespace carvemontrix {

// The file's permission bits: readable by the collector, which runs as a user of its own.
inline constexpr std::uint32_t kMetricsMode = 0644;

class CheckMetrics {
 public:
  // Every PATH shows, one in which nothing was found with its counts at 0.
  explicit CheckMetrics(const std::vector<std::string>& roots);
  // A file found from the PATH of index `named`.
  void Add(std::size_t named, const FileReport& report);

  // The textfile, for a check that ended at `endedSeconds` (since 1970) after `seconds`.
  std::string Text(double endedSeconds, double seconds) const;

 private:
  struct RootCounts {
    std::string root;
    std::size_t checked = 0;
    std::size_t withFragments = 0;
    std::size_t unreadable = 0;
  };
  std::vector<RootCounts> roots_;    // each PATH once, however often it was named
  std::vector<std::size_t> rootOf_;  // by PATH index
};

}  // namespace carvemontrix
