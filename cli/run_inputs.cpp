#include "cli/run_inputs.h"

#include "cli/report/cli_program.h"
#include "cli/report/shown_name.h"

namespace carvemontrix {

bool OpenRunInputs(const CliConfig& config, const CliEnvironment& environment, RunInputs& inputs) {
  std::ostream& errors = environment.errors;
  if (config.keepFile) {
    if (IoStatus read = ReadKeepList(environment.files, *config.keepFile, inputs.keepList);
        !read) {
      errors << kProgramName << ": "
             << ShownName(read.Described("the keep-list " + *config.keepFile + ": "))
             << "; no file was touched\n";
      return false;
    }
  }
  if (config.backupDir && !config.dryRun) {
    if (IoStatus opened = BackupDir::Open(environment.files, *config.backupDir,
                                          config.fileSettings.sync, true, inputs.backupDir);
        !opened) {
      errors << kProgramName << ": "
             << ShownName(opened.Described("cannot use the backup folder " + *config.backupDir + ": "))
             << "; no file was touched\n";
      return false;
    }
  }
  return true;
}

ScanOptions ScanFor(const CliConfig& config) {
  ScanOptions scan;
  scan.withSubfolders = config.recursive;
  scan.followFolderLinks = config.followLinks;
  scan.withMhtml = true;
  return scan;
}

}  // namespace carvemontrix
