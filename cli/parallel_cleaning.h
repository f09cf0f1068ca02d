// CleanWork: cleans a WorkList on several threads and reports in the order of the list.
//
// Each worker has its own MemoryEditBuffer (and, for a dry run, its own DryRunFileSystem) and
// takes whole chains as a ChainSchedule hands them out (in list order, spread over folders), so
// the items that name one file are cleaned one after the other as a single thread would. The ".old"
// names are claimed in list order before any worker starts, so every result, backup names included,
// is the same whatever the number of workers. The results come back on the calling thread in list
// order; a stop request ends the cleaning of the items being cleaned, which are left as they
// are unless they are being written already (each file is then whole, old or new), and starts
// no other.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "batch/clean_file.h"
#include "cli/backup/backup_dir.h"
#include "cli/keep_list.h"
#include "cli/report/census.h"
#include "cli/work_list.h"
#include "engine/cleaning.h"
#include "engine/fs/file_system.h"

namespace carvemontrix {

struct CleaningJob {
  CleaningOptions options;
  CleanFileSettings settings;
  bool dryRun = false;
  bool preview = false;                // collect each file's FragmentPreview
  bool census = false;                 // collect each file's removed fragments
  const KeepList* keepList = nullptr;  // the fragments that stay; none: every one found goes
  const KnownServices* knownServices = nullptr;  // the census reads its fragments with them
  // Where each rewritten file is kept as it was, with the manifest line of this run's stamp;
  // none: nowhere. A dry run keeps nothing.
  BackupDir* backupDir = nullptr;
  RunStamp stamp;
  unsigned workers = 1;
  // The signal that asks the run to stop, 0 while none has: asked inside a file too, which is
  // then left as it is and not reported. None: only the callbacks' poll stops the run.
  int (*interruption)() = nullptr;
};

struct ItemResult {
  FileReport report;
  std::string preview;           // the fragment lines, when the job asked for them
  CollectedFragments fragments;  // when the job asked for the census
};

struct CleaningCallbacks {
  // Each finished item, in list order; items never started because of a stop are left out.
  std::function<void(std::size_t item, const ItemResult& result)> done;
  // Called on the calling thread about ten times a second while it waits; returning true asks
  // the run to stop.
  std::function<bool()> poll;
};

// Returns the number of items done.
std::size_t CleanWork(FileSystem& files, const WorkList& work, const CleaningJob& job,
                      const CleaningCallbacks& callbacks);

}  // namespace carvemontrix
