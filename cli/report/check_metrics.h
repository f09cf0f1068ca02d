// CheckMetrics: what --check --metrics FILE writes for node_exporter's textfile collector, so
// that a fleet of hosts is watched by the figures it scrapes rather than by reading journals.
//
// Per root (each PATH as the command line named it: a folder, or a file): the files
// checked, those that hold fragments a cleaning would remove (marked or not) and those that
// could not be read; and for the whole check its end time and duration. The file is replaced in
// one step, so the collector never reads half of it: a new file in FILE's folder, given the
// running user's owner and bits every reader may read, renamed over FILE (never written
// through a link there, nor through a link to a folder on the way that another user owns).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "batch/clean_file.h"
#include "engine/fs/file_system.h"

namespace carvemontrix {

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

// Puts `text` in the place of the file `path` in one step; the error says what failed.
IoStatus WriteMetricsFile(FileSystem& files, const std::string& path, std::string_view text,
                          bool sync);

}  // namespace carvemontrix
