// FileListView: the FileList as a Win32 list view in report view (Windows only).
//
// Rows stand in ascending order of their path (LVS_SORTASCENDING); a row's RowState is its state
// image and its processed flag lives in the item's lParam, so the flag moves with its row through
// sorted inserts and deletes. The view subclasses its control for the mouse: a press of any
// button over a state image toggles the row, a double click over a label opens the file. The
// host forwards the list's WM_NOTIFY messages to HandleNotify, for the delete-button rule and the
// silver background of processed rows.
#pragma once

#include <windows.h>
// commctrl.h needs windows.h first.
#include <commctrl.h>

#include <map>
#include <string>

#include "desktop/file_list.h"

namespace carvemontrix {

struct FileListViewArgs {
  HWND parent = nullptr;
  int id = 0;  // the control id its WM_NOTIFY messages carry
  RECT rect{};
  // Both stay the host's: the list shares them (LVS_SHAREIMAGELISTS) and never destroys them.
  HIMAGELIST smallIcons = nullptr;   // the system's small file icons
  HIMAGELIST stateImages = nullptr;  // the five 15 x 15 state images
};

class FileListView final : public FileList {
 public:
  FileListView(const FileListViewArgs& args, FileSystem& files, MainWindowOperations& window,
               Shell& shell);
  ~FileListView() override;

  HWND hwnd() const { return hwnd_; }

  // A WM_NOTIFY the parent received; true when it came from this list and was handled, with the
  // window procedure's answer in `result`.
  bool HandleNotify(const NMHDR& header, LRESULT& result);
  // A mouse button pressed at `point` (client coordinates): toggles the row whose state image
  // is there.
  void OnButtonDown(POINT point);
  // A double click at `point`: opens the file whose label is there.
  void OnDoubleClick(POINT point);
  // Sets the width of column "Файл" (the window's operation lands here).
  void SetFirstColumnWidth(int width);

  int RowCount() override;
  std::string PathOf(int row) override;
  RowState StateOf(int row) override;
  void SetState(int row, RowState state) override;
  void SetSizeAfter(int row, const std::string& text) override;
  bool IsProcessed(int row) override;
  void SetProcessed(int row, bool processed) override;
  std::string ReasonOf(int row) override;
  void SetReason(int row, const std::string& reason) override;
  void RemoveAllRows() override;
  void HoldRedraw() override;
  void ReleaseRedraw() override;

 protected:
  int InsertRow(const std::string& path, const std::string& sizeBefore) override;
  int SelectedRowCount() override;
  int FirstSelectedRow() override;
  void DeleteRow(int row) override;

 private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR self);
  // The row whose part named by `place` (an LVHT_ flag) lies at `point`, or -1.
  int RowAt(POINT point, UINT place);
  LRESULT CustomDraw(NMLVCUSTOMDRAW& draw);
  // A row's lParam: its own number, shifted left once, with the processed flag in the lowest bit.
  LPARAM ParamOf(int row);
  void ShowReason(NMLVGETINFOTIPA& tip);

  HWND hwnd_ = nullptr;
  int id_ = 0;
  LPARAM lastRowNumber_ = 0;
  std::map<LPARAM, std::string> reasons_;  // by the row's number; only rows with a reason
};

}  // namespace carvemontrix
