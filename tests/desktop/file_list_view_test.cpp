// The Win32 list view under real window messages: sorted rows, toggling by a press over the
// state image, opening by a double click over the label, the delete button, the silver
// background of processed rows, flags that follow their rows, and the column rule.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fake_main_window.h"
#include "tests/support/temp_folder.h"
#include "ui/file_list_view_win.h"

namespace carvemontrix::test {
namespace {

using Paths = std::vector<std::string>;

// The host window: forwards the list's WM_NOTIFY messages as the main window does, and keeps the
// background colour each row was given when it was last painted.
class Host {
 public:
  // Each test makes a Host, so within one process a later registration fails because the class is
  // already there; the window is then created from the class registered first.
  Host() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "CarvemontrixListHost";
    RegisterClassA(&windowClass);
    // Never shown: the list paints into a memory bitmap on request, and a window that is never
    // mapped costs no wait for the display when it goes.
    hwnd_ = CreateWindowExA(0, windowClass.lpszClassName, "host", WS_OVERLAPPEDWINDOW, 0, 0, 600,
                            400, nullptr, nullptr, windowClass.hInstance, nullptr);
    // The messages sent during creation arrive before this pointer is stored, which is why
    // Procedure allows for a null host.
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Host() { DestroyWindow(hwnd_); }

  HWND hwnd() const { return hwnd_; }
  // The view is borrowed, not owned. Pass null before the view is destroyed, so that late
  // notifications go to the default procedure.
  void Attach(FileListView* view) { view_ = view; }

  // Keyed by row index, since that is what dwItemSpec holds when an item is about to be painted.
  std::map<DWORD_PTR, COLORREF> rowBackgrounds;

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* host = reinterpret_cast<Host*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (message == WM_NOTIFY && host != nullptr && host->view_ != nullptr) {
      auto& header = *reinterpret_cast<NMHDR*>(lParam);
      LRESULT result = 0;
      if (host->view_->HandleNotify(header, result)) {
        // The colour is read after HandleNotify because the view writes it into the same
        // structure. The item stage is singled out because the list also sends custom draw
        // messages for the control as a whole, where dwItemSpec is not a row.
        auto& draw = reinterpret_cast<NMLVCUSTOMDRAW&>(header);
        if (header.code == NM_CUSTOMDRAW && draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT)
          host->rowBackgrounds[draw.nmcd.dwItemSpec] = draw.clrTextBk;
        return result;
      }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }

  HWND hwnd_ = nullptr;
  FileListView* view_ = nullptr;
};

// Five plain 15 x 15 state images, as the state image list has them.
HIMAGELIST MakeStateImages() {
  HIMAGELIST images = ImageList_Create(15, 15, ILC_COLOR24 | ILC_MASK, 5, 0);
  HDC screen = GetDC(nullptr);
  // The strip is 75 wide, five images of 15, and the image list works out their number from that
  // width. It copies the pixels, so the strip can be deleted straight after.
  HBITMAP strip = CreateCompatibleBitmap(screen, 75, 15);
  ReleaseDC(nullptr, screen);
  ImageList_AddMasked(images, strip, RGB(255, 0, 255));
  DeleteObject(strip);
  return images;
}

// The handle is to the system's shared image list, which a caller must not destroy; the fixture
// therefore destroys just its own state images.
HIMAGELIST SystemSmallIcons() {
  SHFILEINFOA info{};
  return reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
}

class ListView : public ::testing::Test {
 protected:
  ListView() {
    // The callback looks up view_ when it is called, so it can be set before the view is made, but
    // it must not be called until view_ holds the view.
    window_.onFirstColumnWidth = [this](int width) { view_->SetFirstColumnWidth(width); };
    FileListViewArgs args;
    args.parent = host_.hwnd();
    args.id = 7;
    args.rect = {0, 0, 560, 280};
    args.smallIcons = SystemSmallIcons();
    args.stateImages = stateImages_;
    view_ = std::make_unique<FileListView>(args, *files_, window_, shell_);
    host_.Attach(view_.get());
  }
  ~ListView() override {
    // The order matters: the host lets go of the view first, the view then goes while its parent
    // window still exists, and the state images go last because the list uses them.
    host_.Attach(nullptr);
    view_.reset();
    ImageList_Destroy(stateImages_);
  }

  HWND List() const { return view_->hwnd(); }
  RECT ItemRect(int row, int part) {
    RECT rect{};
    // LVM_GETITEMRECT reads the wanted part of the item from the left field and then overwrites it
    // with the result.
    rect.left = part;
    SendMessageA(List(), LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect));
    return rect;
  }
  // A point of the row whose hit test gives `place`.
  POINT PointOn(int row, UINT place) {
    const RECT bounds = ItemRect(row, LVIR_BOUNDS);
    // Walks the middle line of the row from left to right and takes the first point whose flags
    // equal the place exactly. Asking the control keeps the tests free of fixed offsets for the
    // icon and label.
    for (int x = bounds.left; x < bounds.right; ++x) {
      LVHITTESTINFO hit{};
      hit.pt = {x, (bounds.top + bounds.bottom) / 2};
      if (SendMessageA(List(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)) == row &&
          hit.flags == place)
        return hit.pt;
    }
    ADD_FAILURE() << "no point of row " << row << " hits " << place;
    return {};
  }
  // A press of a button, its release queued first so that a control tracking the mouse ends.
  void Press(UINT down, UINT up, POINT point) {
    const LPARAM where = MAKELPARAM(point.x, point.y);
    PostMessageA(List(), up, 0, where);
    SendMessageA(List(), down, 0, where);
    // Delivers the release if the control did not take it from the queue itself, so that it cannot
    // spill into the next press.
    Pump();
  }
  void Pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  void Select(int row, bool selected) {
    LVITEMA item{};
    // The mask limits the change to the selection, and the list reports the change to its parent,
    // which is how the view hears of it.
    item.stateMask = LVIS_SELECTED;
    item.state = selected ? LVIS_SELECTED : 0;
    SendMessageA(List(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
  }
  std::string Cell(int row, int column) {
    char text[300] = {};
    LVITEMA item{};
    // Column 1 holds the size before and column 2 the size after.
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(List(), LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return text;
  }
  Paths Rows() {
    Paths paths;
    for (int row = 0; row < view_->RowCount(); ++row) paths.push_back(view_->PathOf(row));
    return paths;
  }
  // Whether the row's flag is set, found by its path.
  bool ProcessedRow(const std::string& path) {
    for (int row = 0; row < view_->RowCount(); ++row) {
      if (view_->PathOf(row) == path) return view_->IsProcessed(row);
    }
    ADD_FAILURE() << "no row " << path;
    return false;
  }

  TempFolder folder_;
  std::unique_ptr<FileSystem> files_ = MakeSystemFileSystem();
  CallLog log_;
  FakeMainWindow window_{log_};
  RecordingShell shell_;
  Host host_;
  HIMAGELIST stateImages_ = MakeStateImages();
  std::unique_ptr<FileListView> view_;
};

TEST_F(ListView, RowsStandSortedWhiteWithTheirSizes) {
  const std::string c = folder_.Write("c.htm", "ccc");
  const std::string a = folder_.Write("a.htm", "a");
  const std::string b = folder_.File("b.htm");  // missing
  EXPECT_EQ(view_->AddRow(c), 0);
  EXPECT_EQ(view_->AddRow(a), 0);
  EXPECT_EQ(view_->AddRow(b), 1);
  EXPECT_EQ(Rows(), (Paths{a, b, c}));
  EXPECT_EQ(Cell(0, 1), "1");
  EXPECT_EQ(Cell(1, 1), "0");
  EXPECT_EQ(Cell(2, 1), "3");
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(view_->StateOf(row), RowState::ToProcess);
    EXPECT_FALSE(view_->IsProcessed(row));
    EXPECT_EQ(Cell(row, 2), "");
    EXPECT_EQ(SendMessageA(List(), LVM_GETITEMSTATE, row, LVIS_SELECTED | LVIS_FOCUSED), 0);
  }
  // The size after is shown as the text given, with no conversion.
  view_->SetSizeAfter(2, "-1");
  EXPECT_EQ(Cell(2, 2), "-1");
}

TEST_F(ListView, PressOverTheStateImageTogglesAndOverTheLabelDoesNot) {
  view_->AddRow(folder_.Write("a.htm", "a"));
  // Both points are found before the first press and stay good, since no row is added or moved.
  const POINT label = PointOn(0, LVHT_ONITEMLABEL);
  const POINT stateImage = PointOn(0, LVHT_ONITEMSTATEICON);

  Press(WM_LBUTTONDOWN, WM_LBUTTONUP, label);
  EXPECT_EQ(view_->StateOf(0), RowState::ToProcess);
  Press(WM_LBUTTONDOWN, WM_LBUTTONUP, stateImage);
  EXPECT_EQ(view_->StateOf(0), RowState::Excluded);
  Press(WM_RBUTTONDOWN, WM_RBUTTONUP, stateImage);
  EXPECT_EQ(view_->StateOf(0), RowState::ToProcess);

  // A cleaned row with its flag set shows that a press clears both, as ToggleRow does, and that
  // the middle button counts like the left and right ones.
  view_->SetState(0, RowState::Cleaned);
  view_->SetProcessed(0, true);
  Press(WM_MBUTTONDOWN, WM_MBUTTONUP, stateImage);
  EXPECT_EQ(view_->StateOf(0), RowState::ToProcess);
  EXPECT_FALSE(view_->IsProcessed(0));
}

TEST_F(ListView, DoubleClickOpensAnExistingFileOverItsLabelOnly) {
  const std::string page = folder_.Write("a.htm", "a");
  view_->AddRow(page);
  view_->AddRow(folder_.File("b.htm"));  // missing
  // A double click on a state image: its first press toggles, the second opens nothing.
  const POINT stateImage = PointOn(0, LVHT_ONITEMSTATEICON);
  Press(WM_LBUTTONDOWN, WM_LBUTTONUP, stateImage);
  Press(WM_LBUTTONDBLCLK, WM_LBUTTONUP, stateImage);
  // Had the second press toggled too, the row would be back at ToProcess.
  EXPECT_EQ(view_->StateOf(0), RowState::Excluded);
  Press(WM_LBUTTONDBLCLK, WM_LBUTTONUP, PointOn(1, LVHT_ONITEMLABEL));
  EXPECT_TRUE(shell_.opened.empty());
  // The right button opens as well, and the row opens although it is excluded.
  Press(WM_RBUTTONDBLCLK, WM_RBUTTONUP, PointOn(0, LVHT_ONITEMLABEL));
  EXPECT_EQ(shell_.opened, (Paths{page}));
  EXPECT_EQ(view_->StateOf(0), RowState::Excluded);
}

TEST_F(ListView, DeleteButtonFollowsTheSelectionThroughItemChanges) {
  view_->AddRow("a.htm");
  view_->AddRow("b.htm");
  // UpdateDeleteButton is not called here: the view must follow the selection from the list's own
  // notifications, passed on by the host.
  Select(1, true);
  EXPECT_TRUE(window_.Enabled(ToolbarSlot::Delete));
  Select(1, false);
  EXPECT_FALSE(window_.Enabled(ToolbarSlot::Delete));
}

// The list's client area as it paints it, and the colour of one of its pixels.
class Snapshot {
 public:
  explicit Snapshot(HWND list) {
    RECT client;
    GetClientRect(list, &client);
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = client.right;
    format.bmiHeader.biHeight = -client.bottom;  // top-down
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &format, DIB_RGB_COLORS, nullptr, nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    // The message is sent, not posted, so the list has painted, and the host has recorded its row
    // colours, by the time the constructor returns.
    SendMessageA(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc_), PRF_CLIENT | PRF_ERASEBKGND);
  }
  ~Snapshot() {
    // A bitmap cannot be deleted while it is selected into a device context, so the old one is put
    // back first.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  COLORREF At(POINT point) const { return GetPixel(dc_, point.x, point.y); }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

TEST_F(ListView, ProcessedRowsArePaintedSilver) {
  view_->AddRow("a.htm");
  view_->AddRow("b.htm");
  view_->SetState(1, RowState::Cleaned);
  view_->SetProcessed(1, true);
  // Drops colours from earlier painting, so that what is found below comes from this snapshot.
  host_.rowBackgrounds.clear();
  const Snapshot painted(List());
  ASSERT_EQ(host_.rowBackgrounds.count(1), 1u);
  EXPECT_EQ(host_.rowBackgrounds[1], RGB(192, 192, 192));
  EXPECT_NE(host_.rowBackgrounds[0], RGB(192, 192, 192));
  // Inside the label, right of the short path.
  auto besideText = [this](int row) {
    const RECT label = ItemRect(row, LVIR_LABEL);
    return POINT{label.right - 20, (label.top + label.bottom) / 2};
  };
  // The recorded colour shows what the view asked for; the pixel shows that the list really
  // painted it.
  EXPECT_EQ(painted.At(besideText(1)), RGB(192, 192, 192));
  EXPECT_EQ(painted.At(besideText(0)), GetSysColor(COLOR_WINDOW));
}

TEST_F(ListView, FlagsFollowTheirRowsThroughInsertsAndDeletes) {
  for (const char* path : {"b.htm", "d.htm", "f.htm"}) {
    view_->AddRow(path);
    view_->pendingPaths().push_back(path);
  }
  view_->SetProcessed(1, true);  // d.htm
  // With a.htm and c.htm added the rows are a, b, c, d, f, so d.htm moves from 1 to 3; deleting
  // the first two brings it back to 1. A flag tied to an index would end on another row.
  view_->AddRow("a.htm");
  view_->AddRow("c.htm");
  view_->pendingPaths().push_back("a.htm");
  view_->pendingPaths().push_back("c.htm");
  EXPECT_TRUE(ProcessedRow("d.htm"));
  Select(0, true);  // a.htm
  Select(1, true);  // b.htm
  view_->DeleteSelectedRows();
  EXPECT_EQ(Rows(), (Paths{"c.htm", "d.htm", "f.htm"}));
  // The entries stand in order of addition, b, d, f, a, c, so taking out a.htm and b.htm leaves d,
  // f, c.
  EXPECT_EQ(view_->pendingPaths(), (Paths{"d.htm", "f.htm", "c.htm"}));
  EXPECT_FALSE(ProcessedRow("c.htm"));
  EXPECT_TRUE(ProcessedRow("d.htm"));
  EXPECT_FALSE(ProcessedRow("f.htm"));
}

TEST_F(ListView, FirstColumnFollowsTheRowCount) {
  auto width = [this] { return SendMessageA(List(), LVM_GETCOLUMNWIDTH, 0, 0); };
  EXPECT_EQ(width(), 356);
  EXPECT_EQ(SendMessageA(List(), LVM_GETCOLUMNWIDTH, 1, 0), 90);
  EXPECT_EQ(SendMessageA(List(), LVM_GETCOLUMNWIDTH, 2, 0), 90);
  // Two-digit names sort in number order, and sixteen is the first count that narrows the column.
  for (int i = 0; i < 16; ++i) view_->AddRow(std::to_string(10 + i) + ".htm");
  view_->ApplyColumnRule();
  EXPECT_EQ(width(), 340);
  Select(15, true);
  // Fifteen rows are left, and the deletion applies the column rule itself, so the full width
  // returns without another call.
  view_->DeleteSelectedRows();
  EXPECT_EQ(width(), 356);
}

}  // namespace
}  // namespace carvemontrix::test
