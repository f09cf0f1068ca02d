/*
 * Prepares what a run needs before its files are gone through, and turns each failure into a
 * message on the error stream. OpenRunInputs fills a RunInputs from the command line and answers
 * with an exit code only when the run must stop. WarnOfUnusedKeepLines takes that same RunInputs
 * once the run is over, when the keep-list knows which of its lines matched. OpenManifest serves
 * the commands that read a backup folder's history, and ScanFor turns the configuration into scan
 * options.
 */
#include "cli/run_inputs.h"

#include "batch/path_rules.h"
#include "cli/named_file.h"
#include "cli/report/cli_program.h"
#include "cli/report/shown_name.h"

namespace carvemontrix {

namespace {

// Reads and parses the list of well-known services at `path`.
IoStatus ReadKnownServices(FileSystem& files, const std::string& path, std::uint64_t maxSize,
                           std::optional<KnownServices>& list) {
  std::string text;
  if (IoStatus read = ReadNamedFile(files, path, InputOwner::Anyone, maxSize, text); !read)
    return read;
  std::string error;
  // A text that does not parse becomes an IoStatus failure too, so the caller reports an
  // unreadable list and a malformed one in the same way.
  list = KnownServices::Parse(text, error);
  if (!list) return IoStatus::Failure(error);
  return IoStatus::Ok();
}

}  // namespace

std::optional<int> OpenRunInputs(const CliConfig& config, const CliEnvironment& environment,
                                 RunInputs& inputs) {
  std::ostream& errors = environment.errors;
  if (config.keepFile) {
    std::string malformed;
    const IoStatus read = ReadKeepList(environment.files, *config.keepFile,
                                       config.fileSettings.maxSize, inputs.keepList, malformed);
    // Two failures meet here: a file that could not be read ends with kExitSomeFilesFailed and the
    // status's own reason, while one that was read but gave no list ends with kExitUsage and the
    // text in `malformed`.
    if (!read || !inputs.keepList) {
      const std::string about = "the keep-list " + *config.keepFile + ": ";
      errors << kProgramName << ": " << ShownName(read ? about + malformed : read.Described(about))
             << "; no file was touched\n";
      return read ? kExitUsage : kExitSomeFilesFailed;
    }
  }
  if (config.suggestKeep) {
    if (IoStatus free = CheckNewFile(environment.files, *config.suggestKeep); !free) {
      errors << kProgramName << ": "
             << ShownName(
                    free.Described("cannot draft the keep-list " + *config.suggestKeep + ": "))
             << "; no file was touched\n";
      return kExitSomeFilesFailed;
    }
  }
  if (config.census) {
    // Without the list the census still labels, with no host taken for a well-known service.
    if (IoStatus read = environment.knownServices.empty()
                            ? IoStatus::Failure("where the program is cannot be told")
                            : ReadKnownServices(environment.files, environment.knownServices,
                                                config.fileSettings.maxSize, inputs.knownServices);
        !read) {
      // There is no return here, unlike for the other inputs: the run goes on with `knownServices`
      // unset.
      errors << kProgramName << ": "
             << ShownName(read.Described("the list of well-known services " +
                                         environment.knownServices + ": "))
             << "; the census takes no host for one\n";
    }
  }
  // Comes last, so that a bad keep-list or draft name ends the run before the backup folder is
  // opened. In a dry run `backupDir` stays null.
  if (config.backupDir && !config.dryRun) {
    if (IoStatus opened = BackupDir::Open(environment.files, *config.backupDir,
                                          config.fileSettings.sync, true, inputs.backupDir);
        !opened) {
      errors << kProgramName << ": "
             << ShownName(
                    opened.Described("cannot use the backup folder " + *config.backupDir + ": "))
             << "; no file was touched\n";
      return kExitSomeFilesFailed;
    }
  }
  return std::nullopt;
}

void WarnOfUnusedKeepLines(const CliConfig& config, const RunInputs& inputs, std::ostream& errors) {
  // The list is set only when `config.keepFile` is, which the loop relies on when it dereferences
  // that name; pass the config that filled `inputs`.
  if (!inputs.keepList) return;
  for (const KeepList::Line& line : inputs.keepList->UnusedLines()) {
    errors << kProgramName << ": warning: " << ShownName(*config.keepFile) << ": line "
           << line.number << " kept nothing in this run: " << ShownName(line.text) << "\n";
  }
}

bool OpenManifest(const std::string& path, const CliConfig& config,
                  const CliEnvironment& environment, std::unique_ptr<BackupDir>& dir,
                  ManifestContents& manifest) {
  std::ostream& errors = environment.errors;
  std::string text;
  IoStatus opened = BackupDir::Open(environment.files, path, config.fileSettings.sync, false, dir);
  // `dir` is used only after a successful open; either failure ends in the one message below.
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
  // Holds a pointer into `config`, which must therefore outlive the returned options; with no
  // patterns given, the ScanOptions default stays.
  if (!config.patterns.empty()) scan.patterns = &config.patterns;
  return scan;
}

}  // namespace carvemontrix
