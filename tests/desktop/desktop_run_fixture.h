// What the tests that hold a desktop run to the command-line cleaner share: two copies of the
// sample site, and the desktop run over one of them through fakes of the window.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "batch/folder_scan.h"
#include "desktop/adding_files.h"
#include "desktop/processing_run.h"
#include "tests/desktop/desktop_fixture.h"

namespace carvemontrix::test {

using ExtraFiles = std::vector<std::pair<std::string, std::string>>;

// The sample site copied into `copy`, with the `extra` files written into it by their paths
// relative to it.
inline void CopySite(const TempFolder& copy, const ExtraFiles& extra) {
  std::filesystem::copy(CARVEMONTRIX_SAMPLE_SITE, copy.path(),
                        std::filesystem::copy_options::recursive);
  for (const auto& [name, bytes] : extra) copy.Write(name, bytes);
}

// Two copies of the sample site with the same `extra` files.
struct SiteCopies {
  explicit SiteCopies(const ExtraFiles& extra) {
    CopySite(desktop, extra);
    CopySite(cli, extra);
  }
  TempFolder desktop;
  TempFolder cli;
};

// The files the command-line cleaner takes from a copy given to it with "-r".
inline std::vector<std::string> FilesOf(FileSystem& files, const TempFolder& site) {
  ScanOptions options;
  options.withSubfolders = true;
  ScanResults found;
  ScanFolder(files, site.path().string(), options, found);
  std::vector<std::string> paths;
  for (const FoundFile& file : found.files) paths.push_back(file.path);
  return paths;
}

// The desktop program on `Buffer`, the buffer under test.
template <typename Buffer>
class DesktopRunFixture : public DesktopFixture {
 protected:
  // The cleaning options as the menu shows them: all three kinds of fragment removed, no
  // ".old", no repeats, but for those in `unchecked` and `checked`.
  void Choose(const std::vector<MenuItem>& unchecked, const std::vector<MenuItem>& checked) {
    for (MenuItem item : {MenuItem::RemoveIframes, MenuItem::RemoveHttp, MenuItem::RemoveScripts})
      window_.SetChecked(item, true);
    for (MenuItem item : {MenuItem::KeepOldFile, MenuItem::AllowRepeatedProcessing})
      window_.SetChecked(item, false);
    for (MenuItem item : unchecked) window_.SetChecked(item, false);
    for (MenuItem item : checked) window_.SetChecked(item, true);
  }

  // The desktop run: the folder with its subfolders added, then the start button.
  void RunDesktop(const TempFolder& site) {
    dialogs_.folderAnswers.push_back(site.path().string());
    list_.RemoveAllRows();
    list_.pendingPaths().clear();
    adder_.AddFilesFromFolder(true, CommandOrigin::Toolbar);
    run_.Start();
  }

  Buffer buffer_;
  FileAdder adder_{list_, dialogs_, window_, *system_, ""};
  ProcessingRun run_{list_, window_, buffer_, *system_};
};

}  // namespace carvemontrix::test
