// List view reference:
// https://learn.microsoft.com/windows/win32/controls/list-view-control-reference
#include "ui/file_list_view_win.h"

#include <shellapi.h>

#include <vector>

namespace carvemontrix {
namespace {

// Keeps the rows in the list view control itself: path and sizes as cell texts, the row state as a
// state image, and a row number with the processed flag in lParam. Mouse messages come in through
// the subclass procedure and notifications through HandleNotify, and both end in FileList's
// actions, a tip or a background colour. Only the reasons live outside the control, in a map keyed
// by row number, so they stay with their rows when indices shift.
constexpr UINT_PTR kSubclassId = 1;
constexpr COLORREF kProcessedBackground = RGB(192, 192, 192);
constexpr int kSizeColumnWidth = 90;

// Each value serves both as the insert position and as the subitem index. Column 0 is the item's
// own text, by which the control sorts.
enum Column { kFileColumn = 0, kSizeBeforeColumn = 1, kSizeAfterColumn = 2 };

void AddColumn(HWND list, int column, const char* title, int width) {
  LVCOLUMNA info{};
  info.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  info.fmt = LVCFMT_LEFT;
  info.cx = width;
  info.pszText = const_cast<char*>(title);
  info.iSubItem = column;
  SendMessageA(list, LVM_INSERTCOLUMNA, column, reinterpret_cast<LPARAM>(&info));
}

// LVM_SETITEMTEXTA takes the row in wParam, so the item structure carries only the column and the
// text.
void SetCellText(HWND list, int row, int column, const std::string& text) {
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = const_cast<char*>(text.c_str());
  SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
}

// The file's index in the system's small-icon list; by its type alone when the shell has no
// icon of the file itself (a file that is gone, for instance).
int IconIndexOf(const std::string& path) {
  SHFILEINFOA info{};
  info.iIcon = 0;
  SHGetFileInfoA(path.c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
  // Index 0 counts as not found. The second lookup goes by the name and the given attributes
  // without needing the file to exist; if it fails too, 0 is returned.
  if (info.iIcon != 0) return info.iIcon;
  SHGetFileInfoA(path.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                 SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON);
  return info.iIcon;
}

}  // namespace

FileListView::FileListView(const FileListViewArgs& args, FileSystem& files,
                           MainWindowOperations& window, Shell& shell)
    : FileList(files, window, shell), id_(args.id) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
  // The list view class must be registered before the window is created.
  InitCommonControlsEx(&controls);
  hwnd_ = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SORTASCENDING |
                              LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS,
                          args.rect.left, args.rect.top, args.rect.right - args.rect.left,
                          args.rect.bottom - args.rect.top, args.parent,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(args.id)),
                          GetModuleHandleA(nullptr), nullptr);
  // A mask of 0 makes the whole extended style take effect. LVS_EX_INFOTIP brings the
  // LVN_GETINFOTIPA that ShowReason answers.
  SendMessageA(hwnd_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_INFOTIP);
  SendMessageA(hwnd_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(args.smallIcons));
  SendMessageA(hwnd_, LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(args.stateImages));
  SendMessageA(hwnd_, LVM_SETBKCOLOR, 0, GetSysColor(COLOR_WINDOW));
  AddColumn(hwnd_, kFileColumn, "Файл", FirstColumnWidth(0));
  AddColumn(hwnd_, kSizeBeforeColumn, "Размер до", kSizeColumnWidth);
  AddColumn(hwnd_, kSizeAfterColumn, "Размер после", kSizeColumnWidth);
  SetWindowSubclass(hwnd_, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

FileListView::~FileListView() {
  // Taken off first, so that no message sent during the destruction reaches this object.
  RemoveWindowSubclass(hwnd_, SubclassProc, kSubclassId);
  DestroyWindow(hwnd_);
}

LRESULT CALLBACK FileListView::SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                            UINT_PTR, DWORD_PTR self) {
  auto& view = *reinterpret_cast<FileListView*>(self);
  // Client coordinates are signed: a low word of 0xFFFF means -1, not 65535, when the pointer is
  // left of the control.
  const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (message) {
    // Our handler runs before the control's own, which may track the mouse until release.
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      view.OnButtonDown(point);
      break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      view.OnDoubleClick(point);
      break;
    default:
      break;
  }
  // The control gets each message after our handler too, so its own selection and focus handling
  // goes on.
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

bool FileListView::HandleNotify(const NMHDR& header, LRESULT& result) {
  if (header.hwndFrom != hwnd_) return false;
  switch (header.code) {
    // Comes for state image changes as well as for selection, so SetState also leads here.
    case LVN_ITEMCHANGED:
    case LVN_ODSTATECHANGED:
      UpdateDeleteButton();
      result = 0;
      return true;
    case LVN_GETINFOTIPA:
      ShowReason(*reinterpret_cast<NMLVGETINFOTIPA*>(const_cast<NMHDR*>(&header)));
      result = 0;
      return true;
    case NM_CUSTOMDRAW:
      // The control hands a writable structure behind the header.
      result = CustomDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(&header)));
      return true;
    default:
      return false;
  }
}

LRESULT FileListView::CustomDraw(NMLVCUSTOMDRAW& draw) {
  switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      // Without this answer the control sends no per-item stage, and processed rows would keep the
      // normal background.
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      if ((draw.nmcd.lItemlParam & 1) != 0) draw.clrTextBk = kProcessedBackground;
      return CDRF_DODEFAULT;
    default:
      return CDRF_DODEFAULT;
  }
}

// The hit flags are reduced to the item parts and must equal the wanted one: a press on the label
// while asking for the state icon gives -1, even though a row was hit.
int FileListView::RowAt(POINT point, UINT place) {
  LVHITTESTINFO hit{};
  hit.pt = point;
  const int row =
      static_cast<int>(SendMessageA(hwnd_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  return row >= 0 && (hit.flags & LVHT_ONITEM) == place ? row : -1;
}

void FileListView::OnButtonDown(POINT point) { ToggleRow(RowAt(point, LVHT_ONITEMSTATEICON)); }

void FileListView::OnDoubleClick(POINT point) { OpenRow(RowAt(point, LVHT_ONITEMLABEL)); }

void FileListView::SetFirstColumnWidth(int width) {
  SendMessageA(hwnd_, LVM_SETCOLUMNWIDTH, kFileColumn, MAKELPARAM(width, 0));
}

int FileListView::RowCount() {
  return static_cast<int>(SendMessageA(hwnd_, LVM_GETITEMCOUNT, 0, 0));
}

std::string FileListView::PathOf(int row) {
  if (row < 0 || row >= RowCount()) return {};
  std::vector<char> text(MAX_PATH + 1);
  for (;;) {
    LVITEMA item{};
    item.iSubItem = kFileColumn;
    item.pszText = text.data();
    item.cchTextMax = static_cast<int>(text.size());
    const auto length = static_cast<std::size_t>(
        SendMessageA(hwnd_, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item)));
    // A text that filled the whole buffer may have been cut: ask again with more room.
    if (length + 1 < text.size()) return std::string(text.data(), length);
    // With 261 bytes, a text of 259 characters passes the test above; one of 260 does not and is
    // read again into 522 bytes.
    text.resize(text.size() * 2);
  }
}

// The state image index sits in bits 12 to 15: a state of 0x3000 gives 3. RowState values must
// therefore match the indices of the state images.
RowState FileListView::StateOf(int row) {
  const auto state =
      static_cast<UINT>(SendMessageA(hwnd_, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK));
  return static_cast<RowState>((state & LVIS_STATEIMAGEMASK) >> 12);
}

void FileListView::SetState(int row, RowState state) {
  LVITEMA item{};
  // Limits the change to the state image, leaving selection and focus alone.
  item.stateMask = LVIS_STATEIMAGEMASK;
  item.state = INDEXTOSTATEIMAGEMASK(static_cast<UINT>(state));
  SendMessageA(hwnd_, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

void FileListView::SetSizeAfter(int row, const std::string& text) {
  SetCellText(hwnd_, row, kSizeAfterColumn, text);
}

// Gives 0 when the row can't be read. Row numbers start at 1, so 0 belongs to no row.
LPARAM FileListView::ParamOf(int row) {
  LVITEMA item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  return SendMessageA(hwnd_, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)) ? item.lParam : 0;
}

bool FileListView::IsProcessed(int row) { return (ParamOf(row) & 1) != 0; }

void FileListView::SetProcessed(int row, bool processed) {
  LVITEMA item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  // Changes the lowest bit only: row number 3 is stored as 6, or 7 once processed, and both shift
  // back to 3, the key of its reason.
  item.lParam = (ParamOf(row) & ~LPARAM(1)) | (processed ? 1 : 0);
  SendMessageA(hwnd_, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  // The background is painted from the flag; a changed lParam alone repaints nothing.
  SendMessageA(hwnd_, LVM_REDRAWITEMS, row, row);
}

std::string FileListView::ReasonOf(int row) {
  const auto found = reasons_.find(ParamOf(row) >> 1);
  return found == reasons_.end() ? std::string() : found->second;
}

void FileListView::SetReason(int row, const std::string& reason) {
  const LPARAM number = ParamOf(row) >> 1;
  if (reason.empty()) {
    reasons_.erase(number);
  } else {
    reasons_[number] = reason;
  }
}

// The tip of a red row says why its file was left alone; other rows keep the control's own.
void FileListView::ShowReason(NMLVGETINFOTIPA& tip) {
  if (tip.cchTextMax <= 0 || StateOf(tip.iItem) != RowState::NotProcessed) return;
  const std::string reason = ReasonOf(tip.iItem);
  if (reason.empty()) return;
  // Cuts the reason to fit the control's buffer, terminator included.
  lstrcpynA(tip.pszText, reason.c_str(), tip.cchTextMax);
}

// lastRowNumber_ runs on, so numbers of removed rows are not given out again.
void FileListView::RemoveAllRows() {
  SendMessageA(hwnd_, LVM_DELETEALLITEMS, 0, 0);
  reasons_.clear();
}

void FileListView::HoldRedraw() { SendMessageA(hwnd_, WM_SETREDRAW, FALSE, 0); }

// Every HoldRedraw needs this call after it. Changes made meanwhile were not painted, so the whole
// control is invalidated and drawn at once.
void FileListView::ReleaseRedraw() {
  SendMessageA(hwnd_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(hwnd_, nullptr, TRUE);
  UpdateWindow(hwnd_);
}

// The index asked for is the end, but the control sorts: with paths a and c present, b asks for 2
// and lands at 1, moving c to 2. Callers must use the returned row, and row indices kept from
// before may be stale.
int FileListView::InsertRow(const std::string& path, const std::string& sizeBefore) {
  LVITEMA item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
  item.iItem = RowCount();
  item.pszText = const_cast<char*>(path.c_str());
  item.iImage = IconIndexOf(path);
  item.lParam = ++lastRowNumber_ << 1;
  // Selection and focus are in the mask but not in the state, so a new row starts without either.
  item.stateMask = LVIS_STATEIMAGEMASK | LVIS_SELECTED | LVIS_FOCUSED;
  item.state = INDEXTOSTATEIMAGEMASK(static_cast<UINT>(RowState::ToProcess));
  const int row =
      static_cast<int>(SendMessageA(hwnd_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  if (row >= 0) SetCellText(hwnd_, row, kSizeBeforeColumn, sizeBefore);
  return row;
}

int FileListView::SelectedRowCount() {
  return static_cast<int>(SendMessageA(hwnd_, LVM_GETSELECTEDCOUNT, 0, 0));
}

// Starting from -1 includes row 0 in the search; the result is -1 when nothing is selected.
int FileListView::FirstSelectedRow() {
  return static_cast<int>(
      SendMessageA(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void FileListView::DeleteRow(int row) {
  // Must precede the delete: afterwards the same index names the next row, whose reason would be
  // lost instead.
  reasons_.erase(ParamOf(row) >> 1);
  SendMessageA(hwnd_, LVM_DELETEITEM, row, 0);
}

}  // namespace carvemontrix
