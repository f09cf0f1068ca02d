// RunInputs: what a cleaning run and --restore-old open before they touch a file, the keep-list
// and the backup folder, and how both scan for files; and the manifest a restore or a listing
// of runs reads. Either input that cannot be had stops
// the run before any file is touched.
#pragma once

#include <memory>
#include <optional>
#include <ostream>

#include "batch/folder_scan.h"
#include "cli/backup/backup_dir.h"
#include "cli/cli_arguments.h"
#include "cli/cli_environment.h"
#include "cli/keep_list.h"
#include "cli/report/known_services.h"

namespace carvemontrix {

struct RunInputs {
  std::optional<KeepList> keepList;            // with --keep-file
  std::unique_ptr<BackupDir> backupDir;        // with --backup-dir, unless it is a dry run
  std::optional<KnownServices> knownServices;  // with --census, where the list can be read
};

// Opens what the run needs; when an input cannot be had, says why on the error stream and
// returns the run's exit code (2 for a keep-list that is no list), otherwise none.
std::optional<int> OpenRunInputs(const CliConfig& config, const CliEnvironment& environment,
                                 RunInputs& inputs);

// At the end of a run that went over all its files: a warning for each line of the keep-list
// that kept nothing, as a linter names a suppression that no longer suppresses anything.
void WarnOfUnusedKeepLines(const CliConfig& config, const RunInputs& inputs, std::ostream& errors);

// Opens the backup folder `path` as it stands and reads its manifest, saying on the error stream
// which lines cannot be read; says why and returns false when the manifest cannot be had.
bool OpenManifest(const std::string& path, const CliConfig& config,
                  const CliEnvironment& environment, std::unique_ptr<BackupDir>& dir,
                  ManifestContents& manifest);

// The folder scan the command line asks for.
ScanOptions ScanFor(const CliConfig& config);

}  // namespace carvemontrix
