/*
 * Turns a dialog answer or a scanned folder into list rows and keeps the pending paths in step
 * with them. Each public command runs its addition first and the count report second, so a menu
 * command reports the count even after a cancelled dialog or a refused folder. Additions that put
 * rows in end in one shared step, because the toolbar and the column width both depend on the new
 * row count. The file dialog's last folder carries over to the next one, while folder scans leave
 * it alone.
 */
#include "desktop/adding_files.h"

#include <utility>
#include <vector>

#include "batch/folder_scan.h"
#include "batch/path_rules.h"

namespace carvemontrix {
namespace {

constexpr char kNameSeparator = '\r';  // between the pieces of a multi-file answer

bool IsFolderWithEntries(FileSystem& files, const std::string& path) {
  if (path.empty() || !files.Status(path).isFolder) return false;
  std::unique_ptr<Folder> folder;
  std::vector<FolderEntry> entries;
  // The order matters: the folder is listed only after it opened, and a failure at either step
  // counts as no entries.
  return files.OpenFolder(path, folder).ok() && folder->List(entries).ok() && !entries.empty();
}

}  // namespace

FileAdder::FileAdder(FileList& list, ModalDialogs& dialogs, MainWindowOperations& window,
                     FileSystem& files, std::string programFolder)
    : list_(list),
      dialogs_(dialogs),
      window_(window),
      files_(files),
      lastFolder_(std::move(programFolder)) {}

void FileAdder::AddFilesFromDialog(CommandOrigin origin) {
  AddPickedFiles();
  ReportRowCount(origin);
}

void FileAdder::AddFilesFromFolder(bool withSubfolders, CommandOrigin origin) {
  AddFolder(withSubfolders);
  ReportRowCount(origin);
}

void FileAdder::AddPickedFiles() {
  const std::optional<std::string> answer =
      dialogs_.AskForFiles(lastFolder_, std::string(kOpenFilesFilter));
  if (!answer) return;
  // Rows go only once there is an answer, so cancelling keeps the list. The pending paths stay,
  // and the loop below rebuilds old and new rows from them.
  list_.RemoveAllRows();

  PendingPaths& pending = list_.pendingPaths();
  const std::size_t firstBreak = answer->find(kNameSeparator);
  if (firstBreak == std::string::npos) {
    pending.push_back(*answer);
  } else {
    // The pieces "docs", "a.htm" and "b.htm" set lastFolder_ to "docs" and add two paths that
    // begin with it.
    lastFolder_ = answer->substr(0, firstBreak);
    for (std::size_t start = firstBreak + 1; start < answer->size();) {
      std::size_t end = answer->find(kNameSeparator, start);
      if (end == std::string::npos) end = answer->size();
      if (end > start)
        pending.push_back(lastFolder_ + kPathSeparator + answer->substr(start, end - start));
      start = end + 1;
    }
  }
  if (lastFolder_.empty() || !IsPathSeparator(lastFolder_.back())) lastFolder_ += kPathSeparator;

  for (const std::string& path : pending) list_.AddRow(path);
  FinishAddition();
}

void FileAdder::AddFolder(bool withSubfolders) {
  const std::string folder = dialogs_.AskForFolder();
  if (!IsFolderWithEntries(files_, folder)) {
    window_.ShowInformation(std::string(kNoSuchFolderMessage));
    return;
  }
  ScanOptions options;
  options.withSubfolders = withSubfolders;
  ScanResults found;
  ScanFolder(files_, folder, options, found);
  if (found.files.empty()) {
    window_.ShowInformation(std::string(kNoPagesInFolderMessage));
    return;
  }
  PendingPaths& pending = list_.pendingPaths();
  for (const FoundFile& file : found.files) {
    list_.AddRow(file.path);
    pending.push_back(file.path);
  }
  FinishAddition();
}

void FileAdder::FinishAddition() {
  list_.UpdateToolbar(ToolbarEvent::FilesAdded);
  list_.ApplyColumnRule();
}

void FileAdder::ReportRowCount(CommandOrigin origin) {
  if (origin != CommandOrigin::Menu) return;
  window_.SetStatusText(std::string(kLoadedCountText) + std::to_string(list_.RowCount()));
}

}  // namespace carvemontrix
