// MainWindow under Wine, driven with the messages a user's clicks and keys make: the state of
// every option, slot, panel and column at start, the menu's ids and texts, the Delete key under
// its hidden item, options read by the next file, the status text of the additions, whole runs
// with a stop pressed between files, help, About and the end of the program.
#include <windows.h>
// commctrl.h and richedit.h need windows.h first.
#include <commctrl.h>
#include <gtest/gtest.h>
#include <richedit.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "engine/fs/forwarding_file_system.h"
#include "tests/support/temp_folder.h"
#include "tests/ui/support/gui_probe_win.h"
#include "tests/ui/support/scripted_desktop_dialogs.h"
#include "ui/main_window_win.h"

namespace carvemontrix::test {
namespace {

constexpr char kInfectedPage[] =
    "<html><body><iframe src=\"http://bad.example/\"></iframe>"
    "<script>document.location='http://bad.example/'</script>"
    "<a href=\"http://good.example/\">a link</a></body></html>";

// The real file system, with a hook that runs when a path is first looked at during a run (the
// run looks at each row's path before it cleans the file).
class HookedFileSystem final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;

  // The action runs before the real lookup, so a change it makes to the file is already visible in
  // the status returned. A path without a hook goes straight to the base class.
  FileStatus Status(const std::string& path) override {
    auto hook = hooks_.find(path);
    if (hook != hooks_.end()) {
      // Moved out and erased before the call, so the hook fires once. The action may then register
      // a new hook or look at the same path again without running itself a second time or being
      // destroyed while it runs.
      auto action = std::move(hook->second);
      hooks_.erase(hook);
      action();
    }
    return ForwardingFileSystem::Status(path);
  }
  // The path is compared as a plain string, so it must be spelled just as the run passes it. A
  // second action for the same path replaces the first.
  void OnFirstLook(const std::string& path, std::function<void()> action) {
    hooks_[path] = std::move(action);
  }

 private:
  std::map<std::string, std::function<void()>> hooks_;
};

// Reads by position, not by id. The zeroed buffer makes a separator, or a position that does not
// exist, come back as an empty string.
std::string MenuText(HMENU menu, int position) {
  char text[256] = {};
  GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
  return text;
}

// The position must exist: GetMenuState answers -1 for a missing item, and in -1 the checked bit
// is set too.
bool Checked(HMENU menu, int position) {
  return (GetMenuState(menu, position, MF_BYPOSITION) & MF_CHECKED) != 0;
}

// Asks for the tip as the tooltip control does when the mouse rests on a button: a
// TTN_GETDISPINFOA notification to the toolbar's parent, with the slot as its id. The request
// starts zeroed, so an unanswered one leaves lpszText null and gives "".
std::string TooltipOf(HWND toolbar, int slot) {
  NMTTDISPINFOA request{};
  request.hdr.hwndFrom = reinterpret_cast<HWND>(SendMessageA(toolbar, TB_GETTOOLTIPS, 0, 0));
  request.hdr.idFrom = slot;
  request.hdr.code = TTN_GETDISPINFOA;
  SendMessageA(GetParent(toolbar), WM_NOTIFY, slot, reinterpret_cast<LPARAM>(&request));
  return request.lpszText ? request.lpszText : "";
}

// An image list of `count` square images `size` pixels wide.
void ExpectImages(HIMAGELIST images, int count, int size) {
  // A failed ASSERT returns from this helper alone. It keeps the calls below from using a null
  // list, while the calling test goes on.
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(images), count);
  int width = 0, height = 0;
  ImageList_GetIconSize(images, &width, &height);
  EXPECT_EQ(width, size);
  EXPECT_EQ(height, size);
}

// Position of a child in its parent's client coordinates. The RECT is passed as two POINTs, so one
// call converts both corners from screen coordinates.
RECT ChildRect(HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Each test gets a fresh window, loop, temporary folder and set of scripted dialogs. A test queues
// the dialog answers it needs, posts messages as a user's input would, lets the loop handle them,
// and then reads the state back from the controls, the dialogs' records and the files on disk.
class MainWindowTest : public ::testing::Test {
 protected:
  // Pumping here settles what showing the window has posted, so a test begins with an idle window.
  MainWindowTest() {
    loop_.ShowMainWindow();
    Pump();
  }

  HWND main() { return window_.form().hwnd(); }
  HWND toolbar() { return window_.toolbar().hwnd(); }
  HWND list() { return window_.fileList().hwnd(); }
  // Messages go through the program's own loop, so a key press gets the same treatment as in the
  // running program. The test:: prefix is needed because this member hides the free function of
  // the same name.
  void Pump() {
    test::Pump([this] { loop_.HandlePendingMessages(); });
  }
  // A menu choice, as the menu posts it.
  void Choose(MenuItem item) {
    // The high word 0 marks the command as coming from a menu, and the low word is the item's id,
    // which is the value of the MenuItem.
    PostMessageA(main(), WM_COMMAND, MAKEWPARAM(static_cast<int>(item), 0), 0);
    Pump();
  }
  // Unlike a posted command, a mouse click passes through the toolbar's own handling, so a
  // disabled button would not react. After a click on Start the tests rely on the whole run being
  // over when this returns.
  void ClickSlot(ToolbarSlot slot) {
    PostClick(toolbar(), ToolbarSlotCentre(toolbar(), static_cast<int>(slot)));
    Pump();
  }
  // TB_ISBUTTONENABLED wants a command id, not an index. The slot number serves as both, which
  // ToolbarSlotsAtStart checks through idCommand.
  bool SlotEnabled(ToolbarSlot slot) {
    return SendMessageA(toolbar(), TB_ISBUTTONENABLED, static_cast<int>(slot), 0) != 0;
  }
  // MF_BYCOMMAND searches the submenus as well, so the menu bar's handle is enough. The id must
  // exist, for the same reason as in Checked.
  bool OptionChecked(MenuItem item) {
    return (GetMenuState(GetMenu(main()), static_cast<int>(item), MF_BYCOMMAND) & MF_CHECKED) != 0;
  }
  std::string StatusText(int panel) { return window_.statusBar().PanelText(panel); }
  // Three infected pages in the temporary folder, added through the folder command.
  std::vector<std::string> AddThreePages() {
    // The paths come back in the order of the rows, which the tests count on: a.htm is row 0,
    // b.htm row 1 and c.htm row 2.
    std::vector<std::string> pages;
    for (const char* name : {"a.htm", "b.htm", "c.htm"})
      pages.push_back(folder_.Write(name, kInfectedPage));
    // The answer has to be queued before the command, because the dialog is asked while Choose
    // pumps the messages.
    dialogs_.folderAnswers.push_back(folder_.path().string());
    Choose(MenuItem::AddFolder);
    return pages;
  }
  // -1 selects every row.
  void SelectRow(int row) {
    // Adds to the selection instead of replacing it: the mask touches the selected bit of the
    // given row and leaves the other rows alone, so two calls select two rows.
    LVITEMA item{};
    item.stateMask = LVIS_SELECTED;
    item.state = LVIS_SELECTED;
    SendMessageA(list(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
  }

  // The order of these members matters. files_ forwards to *system_, and window_ is built from
  // loop_, dialogs_ and files_. Being last, window_ is created after them and destroyed before
  // them, and the folder outlives them all.
  TempFolder folder_;
  std::unique_ptr<FileSystem> system_ = MakeSystemFileSystem();
  HookedFileSystem files_{*system_};
  ScriptedDesktopDialogs dialogs_;
  ui::MessageLoop loop_;
  ui::MainWindow window_{loop_, dialogs_, files_};
};

TEST_F(MainWindowTest, OptionsAtStart) {
  const struct {
    MenuItem item;
    bool checked;
  } cases[] = {
      {MenuItem::RemoveIframes, true},
      {MenuItem::RemoveHttp, true},
      {MenuItem::RemoveScripts, true},
      {MenuItem::KeepOldFile, false},
      {MenuItem::AllowRepeatedProcessing, false},
  };
  for (const auto& c : cases) {
    // The state is read twice, from the Windows menu the user sees and from the window's own
    // query, so the two cannot drift apart unnoticed.
    EXPECT_EQ(OptionChecked(c.item), c.checked) << static_cast<int>(c.item);
    EXPECT_EQ(window_.IsMenuItemChecked(c.item), c.checked) << static_cast<int>(c.item);
  }
}

TEST_F(MainWindowTest, ToolbarSlotsAtStart) {
  ASSERT_EQ(SendMessageA(toolbar(), TB_BUTTONCOUNT, 0, 0), 8);
  // A separator takes a slot number but no image, so the two counts part after it: the Delete
  // button is slot 4 with image 3, and Start is slot 6 with image 4.
  const struct {
    bool separator = false;
    int image = 0;
    bool enabled = false;
    std::string tooltip{};
  } slots[] = {
      {.image = 0, .enabled = true, .tooltip = "Добавить файлы"},
      {.image = 1,
       .enabled = true,
       .tooltip = "Добавить все файлы из выбранной папки без вложенных"},
      {.image = 2,
       .enabled = true,
       .tooltip = "Добавить все файлы из выбранной папки, включая вложенные"},
      {.separator = true},
      {.image = 3, .enabled = false, .tooltip = "Удалить выделенные файлы из списка"},
      {.separator = true},
      {.image = 4, .enabled = false, .tooltip = "Запуск обработки"},
      {.image = 5, .enabled = false, .tooltip = "Остановить обработку"},
  };
  for (int slot = 0; slot < 8; ++slot) {
    SCOPED_TRACE(slot);
    TBBUTTON button{};
    SendMessageA(toolbar(), TB_GETBUTTON, slot, reinterpret_cast<LPARAM>(&button));
    EXPECT_EQ((button.fsStyle & BTNS_SEP) != 0, slots[slot].separator);
    EXPECT_EQ(button.idCommand, slot);
    // For a separator iBitmap is a width and not an image index, and there is no tip or enabled
    // state worth comparing.
    if (slots[slot].separator) continue;
    EXPECT_EQ(button.iBitmap, slots[slot].image);
    EXPECT_EQ(SlotEnabled(static_cast<ToolbarSlot>(slot)), slots[slot].enabled);
    EXPECT_EQ(TooltipOf(toolbar(), slot), slots[slot].tooltip);
  }
  // The normal, hot and disabled lists must run in parallel, because a button uses the same image
  // index in whichever list fits its state. Six images match the eight slots less two separators.
  for (UINT request : {TB_GETIMAGELIST, TB_GETHOTIMAGELIST, TB_GETDISABLEDIMAGELIST}) {
    SCOPED_TRACE(request);
    ExpectImages(reinterpret_cast<HIMAGELIST>(SendMessageA(toolbar(), request, 0, 0)), 6, 24);
  }
  // The manifest brings version 6 of the common controls, the one with the visual styles, from
  // the side-by-side assembly (Wine's copy reports 5 as its version, so its folder tells).
  char comctl32[MAX_PATH] = {};
  GetModuleFileNameA(GetModuleHandleA("comctl32.dll"), comctl32, sizeof comctl32);
  std::string loaded = comctl32;
  std::transform(loaded.begin(), loaded.end(), loaded.begin(), ::tolower);
  EXPECT_NE(loaded.find("microsoft.windows.common-controls_6595b64144ccf1df_6.0."),
            std::string::npos)
      << comctl32;
  DWORD style = static_cast<DWORD>(SendMessageA(toolbar(), TB_GETSTYLE, 0, 0));
  const DWORD bits[] = {TBSTYLE_TOOLTIPS, TBSTYLE_LIST,     TBSTYLE_FLAT,       CCS_NODIVIDER,
                        CCS_TOP,          TBSTYLE_WRAPABLE, TBSTYLE_TRANSPARENT};
  for (DWORD bit : bits) {
    EXPECT_TRUE(style & bit) << std::hex << bit;  // Wine reports Windows 7 or later
  }
}

TEST_F(MainWindowTest, TooltipsAreCutTo79Characters) {
  // 79 characters and the closing zero fill the 80 characters of szText in the tooltip request. A
  // longer text is shortened, not dropped.
  window_.toolbar().SetTooltip(0, std::string(100, 'x'));
  EXPECT_EQ(TooltipOf(toolbar(), 0), std::string(79, 'x'));
}

TEST_F(MainWindowTest, LayoutOfPanelToolbarListAndStatusBar) {
  RECT client{};
  GetClientRect(main(), &client);
  // The toolbar sits in a frame, and the frame sits in the panel, hence two steps up.
  HWND panel = GetParent(GetParent(toolbar()));
  RECT panelRect = ChildRect(panel);
  EXPECT_EQ(panelRect.top, 0);
  EXPECT_EQ(panelRect.bottom, 50);
  EXPECT_EQ(panelRect.right - panelRect.left, client.right);
  RECT frame = ChildRect(GetParent(toolbar()));
  EXPECT_EQ(frame.right - frame.left, client.right);  // fills the panel
  EXPECT_EQ(frame.bottom - frame.top, 50);
  RECT bar = ChildRect(toolbar());
  EXPECT_EQ(bar.left, 2);
  EXPECT_EQ(bar.top, 10);
  // Left edge 2 plus a width of client.right - 4, which leaves 2 pixels free on both sides. In a
  // client area 540 wide the bar would run from 2 to 538.
  EXPECT_EQ(bar.right, client.right - 4 + 2);
  EXPECT_EQ(bar.bottom - bar.top, 32);

  RECT listRect = ChildRect(list());
  RECT statusRect = ChildRect(window_.statusBar().hwnd());
  EXPECT_EQ(listRect.left, 0);
  EXPECT_EQ(listRect.right, client.right);
  // The list has a fixed height and hangs from the status bar, so its top follows from the client
  // height. That is why the last check allows a gap below the panel but no overlap.
  EXPECT_EQ(listRect.bottom - listRect.top, 279);
  EXPECT_EQ(listRect.bottom, statusRect.top);  // directly above the status bar
  EXPECT_EQ(statusRect.bottom, client.bottom);
  EXPECT_GE(listRect.top, panelRect.bottom);  // nothing overlaps
}

TEST_F(MainWindowTest, FileListAtStart) {
  EXPECT_EQ(SendMessageA(list(), LVM_GETITEMCOUNT, 0, 0), 0);
  const struct {
    std::string title;
    int width;
  } columns[] = {{"Файл", 356}, {"Размер до", 90}, {"Размер после", 90}};
  for (int column = 0; column < 3; ++column) {
    char title[64] = {};
    LVCOLUMNA info{};
    info.mask = LVCF_TEXT | LVCF_FMT;
    // The control copies the title into this buffer, so both the pointer and the size must be set
    // before the message is sent.
    info.pszText = title;
    info.cchTextMax = sizeof title;
    SendMessageA(list(), LVM_GETCOLUMNA, column, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(title, columns[column].title);
    // Masked because fmt can carry other flags beside the alignment.
    EXPECT_EQ(info.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
    EXPECT_EQ(SendMessageA(list(), LVM_GETCOLUMNWIDTH, column, 0), columns[column].width);
  }
  LONG style = GetWindowLongA(list(), GWL_STYLE);
  EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
  EXPECT_FALSE(style & LVS_SINGLESEL);
  // LVS_SHAREIMAGELISTS matters for more than looks: without it the control destroys its image
  // lists along with itself, and the small icons checked below belong to the system.
  for (LONG bit : {LVS_SORTASCENDING, LVS_SHOWSELALWAYS, LVS_SHAREIMAGELISTS}) {
    EXPECT_TRUE(style & bit) << std::hex << bit;
  }
  DWORD extended = static_cast<DWORD>(SendMessageA(list(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
  EXPECT_TRUE(extended & LVS_EX_GRIDLINES);
  EXPECT_TRUE(extended & LVS_EX_INFOTIP);
  ExpectImages(reinterpret_cast<HIMAGELIST>(SendMessageA(list(), LVM_GETIMAGELIST, LVSIL_STATE, 0)),
               5, 15);
  SHFILEINFOA info{};
  // With SHGFI_SYSICONINDEX the return value is the handle of the system's own image list, so
  // comparing handles proves that the list view uses that list and not a copy.
  auto systemIcons = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoA("", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  EXPECT_EQ(SendMessageA(list(), LVM_GETIMAGELIST, LVSIL_SMALL, 0),
            reinterpret_cast<LRESULT>(systemIcons));
  EXPECT_EQ(SendMessageA(list(), LVM_GETIMAGELIST, LVSIL_NORMAL, 0), 0);
  EXPECT_EQ(static_cast<COLORREF>(SendMessageA(list(), LVM_GETBKCOLOR, 0, 0)),
            GetSysColor(COLOR_WINDOW));
}

TEST_F(MainWindowTest, StatusBarAndProgressIndicatorAfterTheFirstShow) {
  HWND status = window_.statusBar().hwnd();
  EXPECT_TRUE(GetWindowLongA(status, GWL_STYLE) & SBARS_SIZEGRIP);
  // SB_GETPARTS gives right edges, not widths: the panels are 400 wide, 100 wide and, for -1,
  // whatever is left up to the window's edge.
  int edges[4] = {};
  ASSERT_EQ(SendMessageA(status, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges)), 3);
  EXPECT_EQ(edges[0], 400);
  EXPECT_EQ(edges[1], 500);
  EXPECT_EQ(edges[2], -1);
  // An idle panel holds one space, not an empty string. Later tests compare with the same " " to
  // see that nothing was reported.
  for (int panel = 0; panel < 3; ++panel) EXPECT_EQ(StatusText(panel), " ") << panel;

  HWND progress = window_.progressIndicator().hwnd();
  EXPECT_EQ(GetParent(progress), status);
  RECT rect = ChildRect(progress);
  // The indicator lies over the second panel, which spans 400 to 500: it starts 2 pixels in, and
  // 402 + 98 ends exactly on the panel's right edge.
  EXPECT_EQ(rect.left, 402);
  EXPECT_EQ(rect.top, 2);
  EXPECT_EQ(rect.right - rect.left, 98);
  EXPECT_EQ(rect.bottom - rect.top, 18);
  EXPECT_EQ(SendMessageA(progress, PBM_GETPOS, 0, 0), 0);
  // TRUE asks for the lower limit and FALSE for the upper one, so the range is 0 to 100 and a
  // position reads as a percentage.
  EXPECT_EQ(SendMessageA(progress, PBM_GETRANGE, TRUE, 0), 0);
  EXPECT_EQ(SendMessageA(progress, PBM_GETRANGE, FALSE, 0), 100);
  EXPECT_TRUE(GetWindowLongA(progress, GWL_STYLE) & PBS_SMOOTH);
  window_.SetProgress(60);
  EXPECT_EQ(SendMessageA(progress, PBM_GETPOS, 0, 0), 60);
}

TEST_F(MainWindowTest, WindowFrameIconCursorAndFolders) {
  char caption[64] = {};
  GetWindowTextA(main(), caption, sizeof caption);
  EXPECT_STREQ(caption, "Carvemontrix v2.2");
  RECT outer{};
  GetWindowRect(main(), &outer);
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  EXPECT_LE(width, 550);
  EXPECT_LE(height, 414);
  // Centred on the whole screen using the real size, which may be smaller than 550 by 414.
  EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
  EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
  // Not resizable: no sizing border, and sizing holds the window where it is.
  EXPECT_FALSE(GetWindowLongA(main(), GWL_STYLE) & WS_THICKFRAME);
  MINMAXINFO limits{};
  SendMessageA(main(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_EQ(limits.ptMinTrackSize.x, width);
  EXPECT_EQ(limits.ptMaxTrackSize.x, width);
  EXPECT_EQ(limits.ptMinTrackSize.y, height);
  EXPECT_EQ(limits.ptMaxTrackSize.y, height);
  // The right edge of a window rectangle lies just outside it, so the last pixel of the border is
  // right - 1. The point is in screen coordinates, as WM_NCHITTEST expects.
  POINT edge{outer.right - 1, (outer.top + outer.bottom) / 2};
  EXPECT_NE(SendMessageA(main(), WM_NCHITTEST, 0, MAKELPARAM(edge.x, edge.y)), HTRIGHT);

  EXPECT_NE(SendMessageA(main(), WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_EQ(window_.form().cursor(), LoadCursorA(nullptr, IDC_ARROW));

  char module[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, module, sizeof module);
  std::string folder = module;
  // Cuts after the last backslash and keeps it: "C:\dir\test.exe" becomes "C:\dir\". Callers can
  // therefore append a file name directly, as the help test does.
  folder.resize(folder.rfind('\\') + 1);
  EXPECT_EQ(window_.programFolder(), folder);
  EXPECT_EQ(window_.lastFolder(), folder);
  EXPECT_EQ(dialogs_.owner(), main());
}

TEST_F(MainWindowTest, HiddenRichEdit1) {
  HWND edit = window_.editBuffer().window();
  char className[64] = {};
  GetClassNameA(edit, className, sizeof className);
  EXPECT_STREQ(className, "RichEdit20A");
  EXPECT_FALSE(IsWindowVisible(edit));
  RECT rect = ChildRect(edit);
  EXPECT_EQ(rect.left, 248);
  EXPECT_EQ(rect.top, 88);
  EXPECT_EQ(rect.right - rect.left, 164);
  EXPECT_EQ(rect.bottom - rect.top, 200);
  // rfind with position 0 is a starts-with test, so text after the name is allowed.
  EXPECT_EQ(window_.editBuffer().GetText().rfind("RichEdit1", 0), 0u);
  EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 10'000'000);
  // (WS_HSCROLL and WS_VSCROLL come and go with the scroll bars the text needs.)
  LONG style = GetWindowLongA(edit, GWL_STYLE);
  for (LONG bit : {LONG(ES_MULTILINE), LONG(ES_AUTOHSCROLL), LONG(ES_AUTOVSCROLL)}) {
    EXPECT_TRUE(style & bit) << std::hex << bit;
  }
}

TEST_F(MainWindowTest, MenuTextsIdsAndMarks) {
  HMENU bar = GetMenu(main());
  ASSERT_EQ(GetMenuItemCount(bar), 3);
  const struct {
    std::string title;
    // The ids have gaps because they number the entries of the whole template. The titles take 0,
    // 4 and 14, the hidden "Del" entry and its "Delete" item take 12 and 13, and separators are
    // counted too.
    std::vector<std::pair<int, std::string>> items;  // id, text ("" for a separator)
  } submenus[] = {
      {"Файл",
       {{1, "Добавить файлы в список"},
        {2, "Добавить файлы из папки без вложенных"},
        {3, "Добавить файлы из папки, включая вложенные"}}},
      {"Коррекция",
       {{5, "Удалять встроенные фреймы <IFRAME>"},
        {6, "Удалять начало внешних ссылок \"http://\""},
        {7, "Удалять скрипты <SCRIPT>"},
        {8, ""},
        {9, "Сохранять старый файл с расширением *.old"},
        {10, ""},
        {11, "Разрешить повторную обработку"}}},
      {"Справка", {{15, "Помощь"}, {16, "О программе"}}},
  };
  for (int position = 0; position < 3; ++position) {
    const auto& expected = submenus[position];
    SCOPED_TRACE(expected.title);
    EXPECT_EQ(MenuText(bar, position), expected.title);
    HMENU submenu = GetSubMenu(bar, position);
    ASSERT_NE(submenu, nullptr);
    // "Коррекция" shows items 5 to 11 only: the "Del" entry is gone.
    ASSERT_EQ(GetMenuItemCount(submenu), static_cast<int>(expected.items.size()));
    // The count asserted just before keeps expected.items[i] within its range.
    for (int i = 0; i < GetMenuItemCount(submenu); ++i) {
      EXPECT_EQ(static_cast<int>(GetMenuItemID(submenu, i)), expected.items[i].first);
      EXPECT_EQ(MenuText(submenu, i), expected.items[i].second);
      const bool separator = (GetMenuState(submenu, i, MF_BYPOSITION) & MF_SEPARATOR) != 0;
      EXPECT_EQ(separator, expected.items[i].second.empty());
    }
  }
  HMENU options = GetSubMenu(bar, 1);
  // Positions count from the top of the submenu, whose first id is 5: position 0 is RemoveIframes,
  // and position 4 is id 9, KeepOldFile.
  EXPECT_TRUE(Checked(options, 0));
  EXPECT_FALSE(Checked(options, 4));
}

TEST_F(MainWindowTest, TheDeleteKeyDeletesTheSelectedRowsThoughItsItemIsHidden) {
  AddThreePages();
  ASSERT_EQ(window_.fileList().RowCount(), 3);
  SelectRow(0);
  // Two rows that do not touch: deleting row 0 moves the old row 2 up to 1, so an index that is
  // not adjusted would remove the wrong file. b.htm as the sole survivor shows that both right
  // rows went.
  SelectRow(2);
  Pump();
  EXPECT_TRUE(SlotEnabled(ToolbarSlot::Delete));
  // The key is posted to the list, but the deletion belongs to the shortcut of the "Delete" item,
  // so the message has to pass through the loop.
  SetFocus(list());
  PostKey(list(), VK_DELETE);
  Pump();
  ASSERT_EQ(window_.fileList().RowCount(), 1);
  EXPECT_EQ(window_.fileList().PathOf(0), folder_.File("b.htm"));
  EXPECT_FALSE(SlotEnabled(ToolbarSlot::Delete));  // nothing is selected now
}

TEST_F(MainWindowTest, AnOptionItemTogglesItsMarkOnlyAndTheNextFileUsesIt) {
  AddThreePages();
  // The option is on at the start, so this first choice switches it off. The row count and the
  // absence of a message box show that nothing else happened.
  Choose(MenuItem::RemoveHttp);
  EXPECT_FALSE(OptionChecked(MenuItem::RemoveHttp));
  EXPECT_EQ(window_.fileList().RowCount(), 3);
  EXPECT_TRUE(dialogs_.informations.empty());
  // Switched back on while the run works on the first file: the later files lose their
  // "http://", the first keeps them.
  files_.OnFirstLook(folder_.File("a.htm"), [this] {
    // Posted, not sent: the command waits in the queue until the run next handles messages, after
    // the first file. Sent from here, it would flip the option before a.htm is cleaned.
    PostMessageA(main(), WM_COMMAND, static_cast<int>(MenuItem::RemoveHttp), 0);
  });
  ClickSlot(ToolbarSlot::Start);
  EXPECT_TRUE(OptionChecked(MenuItem::RemoveHttp));
  EXPECT_NE(folder_.Read("a.htm").find("http://"), std::string::npos);
  EXPECT_EQ(folder_.Read("b.htm").find("http://"), std::string::npos);
  EXPECT_EQ(folder_.Read("c.htm").find("http://"), std::string::npos);
}

// The tip of a red row says why its file was left alone, as the list's owner is asked for it;
// a green row's tip is the control's own.
TEST_F(MainWindowTest, ARedRowsTipGivesItsReason) {
  folder_.Write("a.htm", kInfectedPage);
  // The length is given because the text holds a zero byte, at which a plain literal would end: 4
  // characters before it, the zero, "b" and 4 for the closing tag make 10.
  folder_.Write("b.htm", std::string("<p>a\0b</p>", 10));
  const std::string locked = folder_.Write("c.htm", kInfectedPage);
  SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY);
  dialogs_.folderAnswers.push_back(folder_.path().string());
  Choose(MenuItem::AddFolder);
  ASSERT_EQ(window_.fileList().RowCount(), 3);
  ClickSlot(ToolbarSlot::Start);
  const auto tip = [this](int row) {
    // Filled in beforehand, as the control does with its own tip, so that an untouched buffer can
    // be told from a replaced one.
    char text[INFOTIPSIZE] = "the control's own";
    NMLVGETINFOTIPA info{};
    info.hdr.hwndFrom = list();
    info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(list()));
    info.hdr.code = LVN_GETINFOTIPA;
    info.pszText = text;
    info.cchTextMax = sizeof text;
    info.iItem = row;
    SendMessageA(GetParent(list()), WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
    return std::string(text);
  };
  EXPECT_EQ(window_.fileList().StateOf(0), RowState::Cleaned);
  EXPECT_EQ(tip(0), "the control's own");
  EXPECT_EQ(window_.fileList().StateOf(1), RowState::NotProcessed);
  EXPECT_EQ(tip(1).rfind("cannot read: ", 0), 0u) << tip(1);
  EXPECT_NE(tip(1).find("zero byte"), std::string::npos) << tip(1);
  EXPECT_EQ(window_.fileList().StateOf(2), RowState::NotProcessed);
  EXPECT_EQ(tip(2).rfind("cannot replace: the file is read-only", 0), 0u) << tip(2);
  // The run must leave the attribute as it found it and not clear it to force the replacement.
  EXPECT_EQ(GetFileAttributesA(locked.c_str()) & FILE_ATTRIBUTE_READONLY,
            DWORD(FILE_ATTRIBUTE_READONLY));
  // Made writable again so that the temporary folder can be removed.
  SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(MainWindowTest, MenuAdditionsReportTheRowCountToolbarAdditionsDoNot) {
  folder_.Write("a.htm", kInfectedPage);
  folder_.Write("b.htm", kInfectedPage);
  const std::string folder = folder_.path().string();

  dialogs_.folderAnswers.push_back(folder);
  ClickSlot(ToolbarSlot::AddFolder);
  EXPECT_EQ(window_.fileList().RowCount(), 2);
  // The two rows are in the list, yet the panel still shows its initial space: the toolbar command
  // adds silently.
  EXPECT_EQ(StatusText(0), " ");

  dialogs_.folderAnswers.push_back(folder);
  Choose(MenuItem::AddFolderWithSubfolders);
  // The same two files are added again and kept as new rows, and the text gives the total in the
  // list: 2 + 2 = 4.
  EXPECT_EQ(StatusText(0), "Загружено файлов: 4");

  // No file answer is queued, which the scripted dialogs treat as a cancelled dialog.
  ClickSlot(ToolbarSlot::AddFiles);  // cancelled
  EXPECT_EQ(StatusText(0), "Загружено файлов: 4");
  Choose(MenuItem::AddFiles);  // cancelled too, and still reports
  EXPECT_EQ(StatusText(0), "Загружено файлов: 4");
  ASSERT_EQ(dialogs_.fileDialogFolders.size(), 2u);
  // The two folder additions before it have not moved the place where the file dialog opens: the
  // first one still starts in the program's folder.
  EXPECT_EQ(dialogs_.fileDialogFolders[0], window_.programFolder());

  // A choice of several files arrives as one string, the folder first and then the names, parted
  // by "\r". Two names raise the total from 4 to 6, and the folder becomes lastFolder with a
  // backslash added.
  dialogs_.fileAnswers.push_back(folder + "\ra.htm\rb.htm");
  Choose(MenuItem::AddFiles);
  EXPECT_EQ(StatusText(0), "Загружено файлов: 6");
  EXPECT_EQ(window_.lastFolder(), folder + "\\");
}

TEST_F(MainWindowTest, AWholeRunWithTheStopPressedBetweenFiles) {
  const struct {
    bool stop;
    std::vector<RowState> states;
  } cases[] = {
      {false, {RowState::Cleaned, RowState::Cleaned, RowState::Cleaned}},
      {true, {RowState::Cleaned, RowState::Cleaned, RowState::ToProcess}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stop ? "stop: yes" : "stop: no");
    std::vector<std::string> pages = AddThreePages();
    // The option is off at the start, so this turns it on. The same choice at the end of the loop
    // turns it off again, and both cases start alike.
    Choose(MenuItem::KeepOldFile);
    ASSERT_TRUE(SlotEnabled(ToolbarSlot::Start));
    dialogs_.informations.clear();
    dialogs_.questions.clear();
    // Stop is pressed in both cases and the question is asked in both. The answer alone differs:
    // with "no" the third file is cleaned too, with "yes" it stays ToProcess.
    dialogs_.yesNoAnswers = {c.stop};
    // These begin with the opposite of what is expected, so the checks fail if the hook does not
    // run.
    bool stopEnabledMeanwhile = false;
    bool addEnabledMeanwhile = true;
    HCURSOR cursorMeanwhile = nullptr;
    // The stop button is pressed while the second file is cleaned.
    files_.OnFirstLook(pages[1], [&] {
      stopEnabledMeanwhile = SlotEnabled(ToolbarSlot::Stop);
      addEnabledMeanwhile = SlotEnabled(ToolbarSlot::AddFiles);
      cursorMeanwhile = window_.form().cursor();
      // The click is posted and waits until the run handles messages again. The second file is
      // finished by then, which is why it is Cleaned in both cases.
      PostClick(toolbar(), ToolbarSlotCentre(toolbar(), static_cast<int>(ToolbarSlot::Stop)));
    });
    ClickSlot(ToolbarSlot::Start);

    EXPECT_TRUE(stopEnabledMeanwhile);
    EXPECT_FALSE(addEnabledMeanwhile);
    EXPECT_EQ(cursorMeanwhile, LoadCursorA(nullptr, IDC_WAIT));
    ASSERT_EQ(dialogs_.questions.size(), 1u);
    EXPECT_EQ(dialogs_.questions[0].text, "Вы хотите прервать обработку?");
    EXPECT_EQ(dialogs_.questions[0].title, "Carvemontrix v2.2");
    EXPECT_EQ(dialogs_.questions[0].owner, main());
    ASSERT_EQ(dialogs_.informations.size(), 1u);
    EXPECT_EQ(dialogs_.informations[0].text, "Конец обработки");
    EXPECT_EQ(dialogs_.informations[0].title, "Carvemontrix v2.2");
    // The closing message has no owner window, unlike the question, which belongs to the main
    // window.
    EXPECT_EQ(dialogs_.informations[0].owner, nullptr);

    for (int row = 0; row < 3; ++row) {
      SCOPED_TRACE(row);
      EXPECT_EQ(window_.fileList().StateOf(row), c.states[row]);
      bool cleaned = c.states[row] == RowState::Cleaned;
      EXPECT_EQ(window_.fileList().IsProcessed(row), cleaned);
      std::string name = std::string(1, char('a' + row));
      std::string text = folder_.Read(name + ".htm");
      EXPECT_EQ(text.find("<iframe") == std::string::npos, cleaned);
      EXPECT_EQ(text.ends_with("<!--Carvemontrix-->"), cleaned);
      // The old copy replaces the extension instead of adding one: a.htm is kept as a.old, with
      // the untouched page in it.
      EXPECT_EQ(std::filesystem::exists(folder_.path() / (name + ".old")), cleaned);
      if (cleaned) {
        EXPECT_EQ(folder_.Read(name + ".old"), kInfectedPage);
      }
    }
    EXPECT_TRUE(SlotEnabled(ToolbarSlot::Start));
    EXPECT_FALSE(SlotEnabled(ToolbarSlot::Stop));
    EXPECT_TRUE(SlotEnabled(ToolbarSlot::AddFiles));
    EXPECT_EQ(window_.form().cursor(), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(StatusText(0), " ");
    EXPECT_EQ(SendMessageA(window_.progressIndicator().hwnd(), PBM_GETPOS, 0, 0), 0);

    // A fresh start for the next case.
    Choose(MenuItem::KeepOldFile);
    SelectRow(-1);  // every row
    ClickSlot(ToolbarSlot::Delete);
    ASSERT_EQ(window_.fileList().RowCount(), 0);
    // The files must go as well as the rows: a c.old left by the first case would break the
    // second, which expects no old copy of the unprocessed c.htm.
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      std::filesystem::remove(entry.path());
    }
  }
}

TEST_F(MainWindowTest, ACloseDuringARunEndsTheProgramOnlyAfterTheRun) {
  std::vector<std::string> pages = AddThreePages();
  // The close request arrives while the first file is being handled, yet the run still cleans the
  // three files and shows its closing message.
  files_.OnFirstLook(pages[0], [this] { PostMessageA(main(), WM_CLOSE, 0, 0); });
  ClickSlot(ToolbarSlot::Start);
  EXPECT_TRUE(loop_.ended());
  for (int row = 0; row < 3; ++row) EXPECT_EQ(window_.fileList().StateOf(row), RowState::Cleaned);
  ASSERT_EQ(dialogs_.informations.size(), 1u);
  EXPECT_TRUE(IsWindow(main()));  // released only after the loop
}

TEST_F(MainWindowTest, ACloseRequestEndsTheLoopWithExitCodeZero) {
  // Posted before Run is entered, since Run does not return until the loop ends.
  PostMessageA(main(), WM_CLOSE, 0, 0);
  EXPECT_EQ(loop_.Run(), 0);
  EXPECT_TRUE(loop_.ended());
}

TEST_F(MainWindowTest, HelpSaysTheFileIsMissingOrOpensIt) {
  const std::string helpFile = window_.programFolder() + "carvemont.chm";
  // Removing a file that is not there is no error, so this gives a known start whatever an earlier
  // run left behind.
  std::filesystem::remove(helpFile);
  Choose(MenuItem::Help);
  ASSERT_EQ(dialogs_.informations.size(), 1u);
  EXPECT_EQ(dialogs_.informations[0].text, "Файл \"carvemont.chm\" не найден!");
  EXPECT_EQ(dialogs_.informations[0].title, "Carvemontrix v2.2");
  EXPECT_TRUE(dialogs_.opened.empty());

  { std::ofstream(helpFile) << "ITSF"; }
  Choose(MenuItem::Help);
  // Removed before the checks, so that a failing ASSERT cannot leave the file behind in the
  // program's folder.
  std::filesystem::remove(helpFile);
  ASSERT_EQ(dialogs_.opened.size(), 1u);
  EXPECT_EQ(dialogs_.opened[0].target, helpFile);
  EXPECT_EQ(dialogs_.opened[0].owner, main());
  EXPECT_EQ(dialogs_.informations.size(), 1u);
}

// A global, because a timer callback gets no pointer to the test. It starts as true so that the
// test fails if the callback never finds the window.
bool mainEnabledWhileAboutIsUp = true;

// Runs on each tick, from the message loop that is active while About is up. Until the window
// exists it returns and leaves the timer alive for another try.
void CALLBACK CloseAboutWindow(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND about = FindThreadWindow("About Carvemontrix");
  if (!about) return;  // not up yet
  // A timer without a window is known by the id the system gave it, which arrives here as an
  // argument. Stopping it first keeps a later tick from closing the window twice.
  KillTimer(nullptr, timer);
  mainEnabledWhileAboutIsUp = IsWindowEnabled(GetWindow(about, GW_OWNER)) != FALSE;
  PostMessageA(about, WM_CLOSE, 0, 0);
}

TEST_F(MainWindowTest, AboutComesUpModallyAndTheWindowTakesInputAfterwards) {
  // Must come before the choice: Choose does not return until About is closed, and this timer is
  // what closes it.
  SetTimer(nullptr, 0, 1, CloseAboutWindow);
  Choose(MenuItem::About);
  EXPECT_FALSE(mainEnabledWhileAboutIsUp);
  EXPECT_TRUE(IsWindowEnabled(main()));
  EXPECT_EQ(FindThreadWindow("About Carvemontrix"), nullptr);  // released
}

}  // namespace
}  // namespace carvemontrix::test
