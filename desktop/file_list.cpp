/*
 * Applies the list's rules through row primitives that a derived class supplies. A toolbar update
 * gathers the shown buttons, the run flag and the row counts, lets ToolbarAfter decide, and writes
 * the result back; deleteAtRunStart_ is kept here between calls because the window cannot show it.
 * Deleting takes out a row's pending path as well, since a later dialog addition rebuilds the rows
 * from those paths and would bring the file back.
 */
#include "desktop/file_list.h"

#include <algorithm>

namespace carvemontrix {
namespace {

constexpr std::uint64_t kLargestShownSize = 2147483647;  // 2 GiB and more show as "-1"
constexpr int kRowsThatFit = 15;
constexpr int kWideFirstColumn = 356;
constexpr int kNarrowFirstColumn = 340;

}  // namespace

std::string SizeText(std::uint64_t size) {
  return size > kLargestShownSize ? "-1" : std::to_string(size);
}

std::string SizeText(const FileStatus& status) {
  return status.exists && status.isFile ? SizeText(status.size) : "0";
}

int FirstColumnWidth(int rowCount) {
  // Fifteen rows still give 356; the sixteenth gives 340.
  return rowCount > kRowsThatFit ? kNarrowFirstColumn : kWideFirstColumn;
}

FileList::FileList(FileSystem& files, MainWindowOperations& window, Shell& shell)
    : files_(files), window_(window), shell_(shell) {}

int FileList::AddRow(const std::string& path) {
  return InsertRow(path, SizeText(files_.Status(path)));
}

void FileList::ApplyColumnRule() { window_.SetFirstColumnWidth(FirstColumnWidth(RowCount())); }

void FileList::ToggleRow(int row) {
  if (row < 0 || row >= RowCount()) return;
  if (StateOf(row) == RowState::ToProcess) {
    SetState(row, RowState::Excluded);
    return;
  }
  SetState(row, RowState::ToProcess);
  SetProcessed(row, false);
}

void FileList::OpenRow(int row) {
  if (row < 0 || row >= RowCount()) return;
  const std::string path = PathOf(row);
  if (files_.Status(path).isFile) shell_.Open(path);
}

// The buttons are read back from the window, where they stand, so that no copy of them here
// can drift from what the user sees.
void FileList::UpdateToolbar(ToolbarEvent event) {
  const ToolbarState next = ToolbarAfter(
      event, {.toolbar = {.buttons = ShownButtons(window_), .deleteAtRunStart = deleteAtRunStart_},
              .runInProgress = runInProgress_,
              .rowCount = RowCount(),
              .selectedCount = SelectedRowCount()});
  deleteAtRunStart_ = next.deleteAtRunStart;
  ShowButtons(window_, next.buttons);
}

void FileList::DeleteSelectedRows() {
  // This must come before the loop, while the selection can still be compared with the row count:
  // 3 selected of 3 turns the delete button off, 2 of 3 changes nothing.
  UpdateToolbar(ToolbarEvent::DeletingSelection);
  for (int row = FirstSelectedRow(); row >= 0; row = FirstSelectedRow()) {
    // The path is read first, since after the deletion this position no longer names the row.
    const std::string path = PathOf(row);
    DeleteRow(row);
    const auto entry = std::find(pendingPaths_.begin(), pendingPaths_.end(), path);
    if (entry != pendingPaths_.end()) pendingPaths_.erase(entry);
  }
  ApplyColumnRule();
}

}  // namespace carvemontrix
