// The main window's pixels after a run, as Wine draws them: the toolbar images (coloured when a
// button is enabled, grey when not), the rows' state boxes and the silver background of exactly
// the cleaned rows.
#include <windows.h>
// commctrl.h needs windows.h first.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/temp_folder.h"
#include "tests/ui/support/gui_probe_win.h"
#include "tests/ui/support/scripted_desktop_dialogs.h"
#include "ui/main_window_win.h"

namespace carvemontrix::test {
namespace {

using Predicate = std::function<bool(COLORREF)>;

bool Yellow(COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) > 150 && GetBValue(c) < 120; }
bool Green(COLORREF c) {
  return GetGValue(c) > GetRValue(c) + 60 && GetGValue(c) > GetBValue(c) + 60;
}
bool Grey(COLORREF c) {
  return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c) && GetRValue(c) > 60 &&
         GetRValue(c) < 230;
}

int Count(const Pixels& pixels, const RECT& area, const Predicate& wanted) {
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) count += wanted(pixels.At(x, y));
  }
  return count;
}

class MainWindowPixels : public ::testing::Test {
 protected:
  MainWindowPixels() {
    loop_.ShowMainWindow();
    Pump();
  }
  void Pump() {
    test::Pump([this] { loop_.HandlePendingMessages(); });
  }
  void Paint() {
    RedrawWindow(window_.form().hwnd(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
  }
  HWND toolbar() { return window_.toolbar().hwnd(); }
  HWND list() { return window_.fileList().hwnd(); }
  RECT SlotRect(ToolbarSlot slot) {
    RECT rect{};
    SendMessageA(toolbar(), TB_GETITEMRECT, static_cast<int>(slot),
                 reinterpret_cast<LPARAM>(&rect));
    return rect;
  }
  RECT RowPart(int row, int part) {
    RECT rect{};
    rect.left = part;
    SendMessageA(list(), LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect));
    return rect;
  }
  // From the row's left edge to its icon: where the state image stands.
  RECT StateImageArea(int row) {
    RECT bounds = RowPart(row, LVIR_BOUNDS);
    RECT icon = RowPart(row, LVIR_ICON);
    return {bounds.left, bounds.top, icon.left, bounds.bottom};
  }

  TempFolder folder_;
  std::unique_ptr<FileSystem> files_ = MakeSystemFileSystem();
  ScriptedDesktopDialogs dialogs_;
  ui::MessageLoop loop_;
  ui::MainWindow window_{loop_, dialogs_, *files_};
};

TEST_F(MainWindowPixels, ToolbarImagesStateBoxesAndSilverRows) {
  Paint();
  {
    Pixels bar(toolbar());
    EXPECT_GT(Count(bar, SlotRect(ToolbarSlot::AddFiles), Yellow), 40);  // the folder
    RECT start = SlotRect(ToolbarSlot::Start);                           // disabled at start: grey
    EXPECT_EQ(Count(bar, start, Green), 0);
    EXPECT_GT(Count(bar, start, Grey), 40);
  }

  folder_.Write("a.htm", "<html><iframe src=x></iframe>page</html>");
  folder_.Write("b.htm", "<html>excluded</html>");
  folder_.Write("c.htm", "<html>done before</html><!--Carvemontrix-->");
  dialogs_.folderAnswers.push_back(folder_.path().string());
  PostMessageA(window_.form().hwnd(), WM_COMMAND, static_cast<int>(MenuItem::AddFolder), 0);
  Pump();
  ASSERT_EQ(window_.fileList().RowCount(), 3);
  // A click on row b's state image excludes it, as the user's click would.
  RECT excluded = StateImageArea(1);
  PostClick(list(), {(excluded.left + excluded.right) / 2, (excluded.top + excluded.bottom) / 2});
  Pump();
  ASSERT_EQ(window_.fileList().StateOf(1), RowState::Excluded);
  PostClick(toolbar(), ToolbarSlotCentre(toolbar(), static_cast<int>(ToolbarSlot::Start)));
  Pump();
  ASSERT_EQ(window_.fileList().StateOf(0), RowState::Cleaned);
  ASSERT_EQ(window_.fileList().StateOf(2), RowState::AlreadyCleaned);
  Paint();

  Pixels rows(list());
  const struct {
    COLORREF box;  // the state image's colour
    bool silver;
  } expected[] = {
      {RGB(0, 255, 0), true},   // cleaned: green box, silver row
      {RGB(255, 0, 0), false},  // excluded: red tick
      {RGB(0, 0, 255), false},  // already cleaned: blue box
  };
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    RECT state = StateImageArea(row);
    EXPECT_GT(rows.CountOf(expected[row].box, state), row == 1 ? 10 : 60);
    for (COLORREF other : {RGB(0, 255, 0), RGB(0, 0, 255)}) {
      if (other != expected[row].box) {
        EXPECT_EQ(rows.CountOf(other, state), 0);
      }
    }
    RECT label = RowPart(row, LVIR_LABEL);
    const int silver = rows.CountOf(RGB(192, 192, 192), label);
    const int area = (label.right - label.left) * (label.bottom - label.top);
    if (expected[row].silver) {
      EXPECT_GT(silver, area / 2);
    } else {
      EXPECT_EQ(silver, 0);
    }
  }

  Pixels bar(toolbar());
  EXPECT_GT(Count(bar, SlotRect(ToolbarSlot::Start), Green), 40);  // enabled again: coloured
}

}  // namespace
}  // namespace carvemontrix::test
