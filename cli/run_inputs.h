// RunInputs: what a cleaning run and --restore-old open before they touch a file, the keep-list
// and the backup folder, and how both scan for files; and the manifest a restore or a listing
// of runs reads. Either input that cannot be had stops
// the run before any file is touched.
#pragma once

#include <memory>
#include <optional>

#include "batch/folder_scan.h"
#include "cli/backup/backup_dir.h"
#include "cli/cli_arguments.h"
#include "cli/cli_environment.h"
#include "cli/keep_list.h"
#include "cli/report/known_services.h"

namespace carvemontrix {

struct RunInputs {
  std::optional<KeepList> keepList;     // with --keep-file
  std::unique_ptr<BackupDir> backupDir;  // with --backup-dir, unless it is a dry run
  std::optional<KnownServices> knownServices;  // with --census, where the list can be read
};

// Says why on the error stream and returns false when an input cannot be had.
bool OpenRunInputs(const CliConfig& config, const CliEnvironment& environment, RunInputs& inputs);

// Opens the backup folder `path` as it stands and reads its manifest, saying on the error stream
// which lines cannot be read; says why and returns false when the manifest cannot be had.
bool OpenManifest(const std::string& path, const CliConfig& config,
                  const CliEnvironment& environment, std::unique_ptr<BackupDir>& dir,
                  ManifestContents& manifest);

// The folder scan the command line asks for.
ScanOptions ScanFor(const CliConfig& config);

}  // namespace carvemontrix
