// FileList: the rows a processing run works through, and the list's own rules.
//
// A row holds a file's path, its size when it was listed ("Размер до"), its size after cleaning
// ("Размер после"), its RowState and its processed flag. The control that shows the rows (the
// Win32 list view, or a fake in tests) implements the row primitives; this class keeps the rules
// every implementation shares: the size text, the column rule, toggling, opening, the toolbar's
// buttons and deleting the selected rows with their PendingPaths entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/main_window_operations.h"
#include "desktop/shell.h"
#include "engine/fs/file_system.h"

namespace carvemontrix {

// The row's state image; RowState n shows image n - 1.
enum class RowState : int {
  ToProcess = 1,       // white box
  Excluded = 2,        // red tick: a run passes the row over
  Cleaned = 3,         // green box
  AlreadyCleaned = 4,  // blue box: the file carries the marker and was left alone
  NotProcessed = 5,    // red box: the file was left alone (encoding not handled, or unreadable)
};

// The rows' paths in the order they were added, one entry per row.
using PendingPaths = std::vector<std::string>;

// A size in bytes as decimal digits, "-1" from 2 GiB on.
std::string SizeText(std::uint64_t size);
// The size text of what the path names: "0" for what is not a file that can be found.
std::string SizeText(const FileStatus& status);

// Column "Файл" narrows to leave room for the scroll bar once the rows no longer fit.
int FirstColumnWidth(int rowCount);

class FileList {
 public:
  FileList(FileSystem& files, MainWindowOperations& window, Shell& shell);
  FileList(const FileList&) = delete;
  FileList& operator=(const FileList&) = delete;
  virtual ~FileList() = default;

  // Row primitives. Positions are zero-based in the list's current order.
  virtual int RowCount() = 0;
  // Empty when no row stands at `row`.
  virtual std::string PathOf(int row) = 0;
  virtual RowState StateOf(int row) = 0;
  virtual void SetState(int row, RowState state) = 0;
  virtual void SetSizeAfter(int row, const std::string& text) = 0;
  virtual bool IsProcessed(int row) = 0;
  // The flag follows its row through inserts and deletes; the row's background shows it.
  virtual void SetProcessed(int row, bool processed) = 0;
  // Why the row's file was left alone, as the last run reported it; empty when it was not. It
  // follows its row as the processed flag does; the list shows it for a red row.
  virtual std::string ReasonOf(int row) = 0;
  virtual void SetReason(int row, const std::string& reason) = 0;
  virtual void RemoveAllRows() = 0;
  // Redrawing is held while a row is updated; ReleaseRedraw repaints the list.
  virtual void HoldRedraw() = 0;
  virtual void ReleaseRedraw() = 0;

  // Adds a row in RowState 1, processed flag 0, "Размер до" the file's size text now; returns
  // the position it took. PendingPaths is the caller's business.
  int AddRow(const std::string& path);
  void ApplyColumnRule();
  // A press on a row's state image: RowState 1 becomes 2, any other becomes 1 and clears the
  // processed flag.
  void ToggleRow(int row);
  // A double click on a row's label: an existing file goes to the shell, anything else is
  // passed over.
  void OpenRow(int row);
  // After every change of a row: the delete button follows the selection.
  void UpdateDeleteButton() { UpdateToolbar(ToolbarEvent::RowChanged); }
  // Every toolbar button as ToolbarAfter has it after `event`, from the buttons as the window
  // shows them, the run in progress and the rows.
  void UpdateToolbar(ToolbarEvent event);
  // Deletes every selected row with one PendingPaths entry of its path, then applies the column
  // rule; the buttons are set before the rows go.
  void DeleteSelectedRows();

  PendingPaths& pendingPaths() { return pendingPaths_; }
  // While a run works through the rows, the start and stop buttons are the run's (ToolbarAfter).
  bool runInProgress() const { return runInProgress_; }
  void SetRunInProgress(bool inProgress) { runInProgress_ = inProgress; }

 protected:
  // Inserts a row at its place in ascending order of the path, in RowState 1 with processed
  // flag 0, not selected, an empty "Размер после"; returns its position.
  virtual int InsertRow(const std::string& path, const std::string& sizeBefore) = 0;
  virtual int SelectedRowCount() = 0;
  // The lowest selected position, -1 when none is selected.
  virtual int FirstSelectedRow() = 0;
  virtual void DeleteRow(int row) = 0;

 private:
  FileSystem& files_;
  MainWindowOperations& window_;
  Shell& shell_;
  PendingPaths pendingPaths_;
  bool runInProgress_ = false;
  bool deleteAtRunStart_ = false;  // ToolbarState::deleteAtRunStart
};

}  // namespace carvemontrix
