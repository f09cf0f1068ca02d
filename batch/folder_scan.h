// ScanFolder: collects the pages and web archives in a folder, and in its subfolders on request.
//
// The desktop program's folder commands and the command-line cleaner both fill their lists with
// it. Entries are taken in the order the file system lists them; a subfolder's finds come before
// those of the entries listed after it.
#pragma once

#include <string>
#include <vector>

#include "engine/file_system.h"

namespace carvemontrix {

struct ScanOptions {
  bool withSubfolders = false;
  // When false, a symbolic link to a folder is not entered. A link to a file is taken either way:
  // cleaning it cleans the file it leads to.
  bool followFolderLinks = true;
  // How deep the scan descends where the file system gives folders no identity to recognise a
  // folder seen before (a link leading back above itself would otherwise never end).
  int depthLimitWithoutIdentity = 64;
};

struct ScanProblem {
  std::string path;   // the folder that could not be listed
  std::string error;  // why
};

// ScanResults: what one scan found.
struct ScanResults {
  std::vector<std::string> paths;  // regular files with an accepted extension, in order found
  std::vector<ScanProblem> problems;
  std::vector<std::string> folders;  // every folder listed, in order listed
};

// Appends to `results` every regular file under `folder` whose own name has an accepted
// extension (IsAcceptedExtension). A subfolder is entered when the file system says it is a
// folder, whatever its name; a folder is never taken as a find. Each folder is listed once at
// most, so a link leading back to a folder already listed ends there.
void ScanFolder(FileSystem& files, const std::string& folder, const ScanOptions& options,
                ScanResults& results);

}  // namespace carvemontrix
