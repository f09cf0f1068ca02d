#include "cli/run_inputs.h"

#include "batch/path_rules.h"
#include "cli/report/cli_program.h"
#include "cli/report/shown_name.h"

namespace carvemontrix {

bool OpenRunInputs(const CliConfig& config, const CliEnvironment& environment, RunInputs& inputs) {
  std::ostream& errors = environment.errors;
  if (config.keepFile) {
    if (IoStatus read = ReadKeepList(environment.files, *config.keepFile,
                                     config.fileSettings.maxSize, inputs.keepList);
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

bool OpenManifest(const std::string& path, const CliConfig& config,
                  const CliEnvironment& environment, std::unique_ptr<BackupDir>& dir,
                  ManifestContents& manifest) {
  std::ostream& errors = environment.errors;
  std::string text;
  IoStatus opened =
      BackupDir::Open(environment.files, path, config.fileSettings.sync, false, dir);
  if (opened) opened = dir->ReadManifestText(text);
  if (!opened) {
    errors << kProgramName << ": "
           << ShownName(opened.Described("cannot read the manifest of " + path + ": ")) << "\n";
    return false;
  }
  manifest = ReadManifest(text);
  if (const std::vector<std::size_t>& unread = manifest.unreadableLines; !unread.empty()) {
    std::string numbers;
    for (const std::size_t number : unread)
      numbers += (numbers.empty() ? "" : ", ") + std::to_string(number);
    errors << kProgramName << ": " << ShownName(JoinPath(path, std::string(kManifestName)))
           << (unread.size() == 1 ? ": line " : ": lines ") << numbers
           << " cannot be read (cut short by a run that was killed?); the others are taken\n";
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
