// MainWindow: construction from the outside in (window, menu, images, panels, controls), the
// first show, the commands, and the operations the batch parts call.
#include "ui/main_window_win.h"

#include <commctrl.h>
#include <shellapi.h>

#include <array>

#include "ui/about_window_win.h"
#include "ui/help_command.h"
#include "ui/image_strip_win.h"
#include "ui/main_menu_template.h"
#include "ui/program_folder.h"
#include "ui/program_title.h"
#include "ui/windows_version.h"

namespace carvemontrix::ui {
namespace {

constexpr POINT kWindowPosition{114, 102};
constexpr SIZE kClientSize{551, 361};
// The window keeps this outer size: it neither grows nor shrinks.
constexpr SIZE kTrackingSize{550, 414};
constexpr int kTopPanelHeight = 50;
constexpr int kToolbarHeight = 32;
constexpr int kFileListHeight = 279;
constexpr int kFileListId = 1;
constexpr Margins kToolbarFrameMargins{2, 10, 2, 2};
constexpr Bounds kEditBufferBounds{248, 88, 164, 200};
constexpr Bounds kProgressIndicatorBounds{402, 2, 98, 18};

constexpr std::array<Toolbar::Slot, 8> kToolbarSlots = {{
    {.image = 0},
    {.image = 1},
    {.image = 2},
    {.separator = true},
    {.image = 3},
    {.separator = true},
    {.image = 4},
    {.image = 5},
}};
// The separators' entries are never shown.
constexpr std::array<std::string_view, 8> kToolbarTooltips = {
    "Добавить файлы",
    "Добавить все файлы из выбранной папки без вложенных",
    "Добавить все файлы из выбранной папки, включая вложенные",
    "-",
    "Удалить выделенные файлы из списка",
    "-",
    "Запуск обработки",
    "Остановить обработку",
};
// TBSTYLE_TOOLTIPS, TBSTYLE_LIST, TBSTYLE_FLAT, CCS_NODIVIDER and CCS_TOP as designed; the
// toolbar would otherwise size and place itself over its whole frame, so our layout places it
// inside the frame's margins (CCS_NORESIZE, CCS_NOPARENTALIGN).
constexpr DWORD kToolbarStyle = TBSTYLE_TOOLTIPS | TBSTYLE_LIST | TBSTYLE_FLAT | CCS_NODIVIDER |
                                CCS_TOP | CCS_NORESIZE | CCS_NOPARENTALIGN;

std::string ModulePath() {
  char path[261] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  return path;
}

HIMAGELIST SystemSmallIcons() {
  SHFILEINFOA info{};
  return reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoA("", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
}

bool SystemHasXpLook() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  return HasXpLook(version.dwMajorVersion, version.dwMinorVersion);
}

Form::Args MainWindowArgs() {
  return {.caption = std::string(kProgramTitle),
          .left = kWindowPosition.x,
          .top = kWindowPosition.y,
          .clientWidth = kClientSize.cx,
          .clientHeight = kClientSize.cy,
          .style = WS_OVERLAPPEDWINDOW,
          .icon = LoadIconA(GetModuleHandleA(nullptr), "MAINICON")};
}

// Along the bottom of the client area; the layout puts it directly above the status bar.
RECT FileListBounds(const Form& form) {
  RECT client{};
  GetClientRect(form.hwnd(), &client);
  return {0, client.bottom - kFileListHeight, client.right, client.bottom};
}

}  // namespace

MainWindow::MainWindow(MessageLoop& loop, DesktopDialogs& dialogs, FileSystem& files)
    : loop_(loop),
      dialogs_(dialogs),
      files_(files),
      programFolder_(ProgramFolderOf(ModulePath())),
      shell_(dialogs, form_),
      form_(MainWindowArgs()),
      menu_(kMainMenuTemplate),
      systemSmallIcons_(SystemSmallIcons()),
      toolbarImages_(LoadImageStrip("CARVEMONTRIX_IMAGELIST2", 24, ILC_COLOR8)),
      toolbarHotImages_(LoadImageStrip("CARVEMONTRIX_IMAGELIST3", 24, ILC_COLOR8)),
      toolbarDisabledImages_(LoadImageStrip("CARVEMONTRIX_IMAGELIST4", 24, ILC_COLOR8)),
      stateImages_(LoadImageStrip("CARVEMONTRIX_IMAGELIST5", 15, ILC_COLOR24)),
      topPanel_(form_, {0, 0, 0, kTopPanelHeight}),
      toolbarFrame_(topPanel_, {}),
      toolbar_(toolbarFrame_, {0, 0, 0, kToolbarHeight}, kToolbarStyle, kToolbarSlots),
      fileList_({.parent = form_.hwnd(),
                 .id = kFileListId,
                 .rect = FileListBounds(form_),
                 .smallIcons = systemSmallIcons_,
                 .stateImages = stateImages_.get()},
                files, *this, shell_),
      fileListHost_(form_, fileList_.hwnd()),
      editBuffer_(form_.hwnd()),
      statusBar_(form_, 3),
      progressIndicator_(statusBar_, {}),
      adder_(fileList_, dialogs, *this, files, programFolder_),
      run_(fileList_, *this, editBuffer_, files) {
  loop_.SetMainWindow(&form_);
  AttachWindowEvents();
  form_.SetMenu(menu_);
  AttachCommands();
  LayOutControls();
  dialogs_.SetOwner(form_.hwnd());
  form_.CenterOnScreen();
  form_.MakeNonResizable();
  SetInitialState();
}

// The window goes first, with every control in it; the objects then find nothing left to destroy.
MainWindow::~MainWindow() { form_.Destroy(); }

void MainWindow::AttachWindowEvents() {
  form_.onClose = [this] { OnClose(); };
  form_.onShow = [this] { OnShow(); };
  // The progress bar goes first of the window's controls, before the status bar it sits on.
  form_.onDestroy = [this] { progressIndicator_.Destroy(); };
  form_.SetTrackingSizes(kTrackingSize, kTrackingSize);
}

// The top panel holds the toolbar in its frame and the list fills the bottom; the rich edit
// keeps bounds of its own, hidden.
void MainWindow::LayOutControls() {
  topPanel_.SetAlign(Align::Top);
  toolbarFrame_.SetAlign(Align::Client);
  toolbarFrame_.SetMargins(kToolbarFrameMargins);
  toolbar_.SetAlign(Align::Top);
  toolbar_.SetImageLists(toolbarImages_.get(), toolbarDisabledImages_.get(),
                         toolbarHotImages_.get());
  if (SystemHasXpLook()) toolbar_.AddStyle(TBSTYLE_WRAPABLE | TBSTYLE_TRANSPARENT);

  fileListHost_.SetAlign(Align::Bottom);
  fileListHost_.onNotify = [this](const NMHDR& header, LRESULT& result) {
    return fileList_.HandleNotify(header, result);
  };

  HWND editBuffer = editBuffer_.window();
  SetWindowPos(editBuffer, nullptr, kEditBufferBounds.left, kEditBufferBounds.top,
               kEditBufferBounds.width, kEditBufferBounds.height, SWP_NOZORDER | SWP_NOACTIVATE);
  editBuffer_.SetBackgroundColor(GetSysColor(COLOR_WINDOW));
}

// Blank status panels, the two options that start off, the wide first column, the buttons and
// their tooltips, the arrow.
void MainWindow::SetInitialState() {
  for (int panel = 0; panel < 3; ++panel) statusBar_.SetPanelText(panel, " ");
  menu_.SetChecked(static_cast<int>(MenuItem::KeepOldFile), false);
  menu_.SetChecked(static_cast<int>(MenuItem::AllowRepeatedProcessing), false);
  SetFirstColumnWidth(FirstColumnWidth(0));
  ShowButtons(*this, kButtonsAtStart);
  for (int slot = 0; slot < toolbar_.SlotCount(); ++slot) {
    toolbar_.SetTooltip(slot, std::string(kToolbarTooltips[slot]));
  }
  SetCursor(WindowCursor::Arrow);
}

void MainWindow::AttachCommands() {
  auto item = [](MenuItem id) { return static_cast<int>(id); };
  auto slot = [](ToolbarSlot id) { return static_cast<int>(id); };
  menu_.OnChoose(item(MenuItem::AddFiles),
                 [this] { adder_.AddFilesFromDialog(CommandOrigin::Menu); });
  menu_.OnChoose(item(MenuItem::AddFolder),
                 [this] { adder_.AddFilesFromFolder(false, CommandOrigin::Menu); });
  menu_.OnChoose(item(MenuItem::AddFolderWithSubfolders),
                 [this] { adder_.AddFilesFromFolder(true, CommandOrigin::Menu); });
  menu_.Remove(kHiddenDeleteHeader);
  menu_.OnChoose(item(MenuItem::DeleteSelected), [this] { fileList_.DeleteSelectedRows(); });
  menu_.SetAccelerator(item(MenuItem::DeleteSelected), FVIRTKEY, VK_DELETE);
  menu_.OnChoose(item(MenuItem::Help),
                 [this] { OpenHelpFile(programFolder_, files_, shell_, *this); });
  menu_.OnChoose(item(MenuItem::About), [this] { ShowAboutWindow(form_, dialogs_); });

  toolbar_.OnClick(slot(ToolbarSlot::AddFiles),
                   [this] { adder_.AddFilesFromDialog(CommandOrigin::Toolbar); });
  toolbar_.OnClick(slot(ToolbarSlot::AddFolder),
                   [this] { adder_.AddFilesFromFolder(false, CommandOrigin::Toolbar); });
  toolbar_.OnClick(slot(ToolbarSlot::AddFolderWithSubfolders),
                   [this] { adder_.AddFilesFromFolder(true, CommandOrigin::Toolbar); });
  toolbar_.OnClick(slot(ToolbarSlot::Delete), [this] { fileList_.DeleteSelectedRows(); });
  toolbar_.OnClick(slot(ToolbarSlot::Start), [this] { StartRun(); });
  toolbar_.OnClick(slot(ToolbarSlot::Stop), [this] { run_.RequestStop(); });
}

void MainWindow::OnShow() {
  statusBar_.SetPanelEdge(0, 400);
  statusBar_.SetPanelText(1, " ");
  statusBar_.SetPanelEdge(1, 500);
  statusBar_.SetPanelText(2, " ");
  progressIndicator_.SetBounds(kProgressIndicatorBounds);
  progressIndicator_.SetPosition(0);
}

// A close asked for during a run waits for the run's end (StartRun), so nothing the run still
// uses goes away under it.
void MainWindow::OnClose() {
  if (run_.RequestClose()) PostQuitMessage(0);
}

void MainWindow::StartRun() {
  run_.Start();
  if (run_.closeRequested()) PostQuitMessage(0);
}

void MainWindow::SetProgress(int value) { progressIndicator_.SetPosition(value); }

void MainWindow::SetStatusText(const std::string& text) {
  statusBar_.SetPanelText(0, text);
  UpdateWindow(statusBar_.hwnd());
}

void MainWindow::EnableToolbarSlot(ToolbarSlot slot, bool enabled) {
  toolbar_.EnableSlot(static_cast<int>(slot), enabled);
}

bool MainWindow::IsToolbarSlotEnabled(ToolbarSlot slot) {
  return toolbar_.IsSlotEnabled(static_cast<int>(slot));
}

bool MainWindow::IsMenuItemChecked(MenuItem item) {
  return menu_.IsChecked(static_cast<int>(item));
}

void MainWindow::SetFirstColumnWidth(int width) { fileList_.SetFirstColumnWidth(width); }

void MainWindow::SetCursor(WindowCursor cursor) {
  form_.SetCursor(LoadCursorA(nullptr, cursor == WindowCursor::Wait ? IDC_WAIT : IDC_ARROW));
}

void MainWindow::RepaintNow() {
  RedrawWindow(form_.hwnd(), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void MainWindow::HandlePendingMessages() { loop_.HandlePendingMessages(); }

void MainWindow::ShowInformation(const std::string& text) {
  dialogs_.ShowInformation(std::string(kProgramTitle), text);
}

bool MainWindow::AskYesNo(const std::string& question) {
  return dialogs_.AskYesNo(form_.hwnd(), std::string(kProgramTitle), question);
}

}  // namespace carvemontrix::ui
