// MainWindow: the program's window and the owner of everything the user works with.
//
// It builds the window the user sees (caption, sizes, the top panel with the toolbar in its
// frame, the file list, the hidden rich edit RichEdit1, the status bar with the progress bar in
// its middle panel, the menu from its template), wires every menu item and
// toolbar slot to the batch operations, and offers those operations the window through
// MainWindowOperations. Everything it owns goes with it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "desktop/adding_files.h"
#include "desktop/main_window_operations.h"
#include "desktop/processing_run.h"
#include "desktop/shell.h"
#include "engine/fs/file_system.h"
#include "engine/text/rich_edit_buffer_win.h"
#include "ui/control_host_win.h"
#include "ui/desktop_dialogs.h"
#include "ui/file_list_view_win.h"
#include "ui/form_win.h"
#include "ui/group_box_win.h"
#include "ui/handles_win.h"
#include "ui/menu_win.h"
#include "ui/message_loop_win.h"
#include "ui/panel_win.h"
#include "ui/progress_bar_win.h"
#include "ui/status_bar_win.h"
#include "ui/toolbar_win.h"

namespace carvemontrix::ui {

class MainWindow final : public MainWindowOperations {
 public:
  // Builds the window, still hidden; `loop` shows it. The window becomes the loop's main window.
  MainWindow(MessageLoop& loop, DesktopDialogs& dialogs, FileSystem& files);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // MainWindowOperations.
  void SetProgress(int value) override;
  void SetStatusText(const std::string& text) override;
  void EnableToolbarSlot(ToolbarSlot slot, bool enabled) override;
  bool IsToolbarSlotEnabled(ToolbarSlot slot) override;
  bool IsMenuItemChecked(MenuItem item) override;
  void SetFirstColumnWidth(int width) override;
  void SetCursor(WindowCursor cursor) override;
  void RepaintNow() override;
  void HandlePendingMessages() override;
  void ShowInformation(const std::string& text) override;
  bool AskYesNo(const std::string& question) override;

  Form& form() { return form_; }
  Menu& menu() { return menu_; }
  Toolbar& toolbar() { return toolbar_; }
  FileListView& fileList() { return fileList_; }
  RichEditBuffer& editBuffer() { return editBuffer_; }
  StatusBar& statusBar() { return statusBar_; }
  ProgressBar& progressIndicator() { return progressIndicator_; }
  const std::string& programFolder() const { return programFolder_; }
  const std::string& lastFolder() const { return adder_.lastFolder(); }

 private:
  // The shell on behalf of this window, for the file list and the help file.
  class WindowShell final : public Shell {
   public:
    WindowShell(DesktopDialogs& dialogs, Form& owner) : dialogs_(dialogs), owner_(owner) {}
    void Open(const std::string& path) override { dialogs_.OpenInShell(owner_.hwnd(), path); }

   private:
    DesktopDialogs& dialogs_;
    Form& owner_;
  };

  // The constructor's steps, in their order.
  void AttachWindowEvents();
  void AttachCommands();
  void LayOutControls();
  void SetInitialState();
  void OnShow();
  void OnClose();
  void StartRun();

  MessageLoop& loop_;
  DesktopDialogs& dialogs_;
  FileSystem& files_;
  const std::string programFolder_;
  WindowShell shell_;

  // In the order of construction; the status bar and the progress bar come last, with the final
  // step.
  Form form_;
  Menu menu_;
  HIMAGELIST systemSmallIcons_;  // the system's shared list: never destroyed by us
  OwnedImageList toolbarImages_;
  OwnedImageList toolbarHotImages_;
  OwnedImageList toolbarDisabledImages_;
  OwnedImageList stateImages_;
  Panel topPanel_;
  GroupBox toolbarFrame_;
  Toolbar toolbar_;
  FileListView fileList_;
  ControlHost fileListHost_;
  RichEditBuffer editBuffer_;
  StatusBar statusBar_;
  ProgressBar progressIndicator_;
  FileAdder adder_;
  ProcessingRun run_;
};

}  // namespace carvemontrix::ui
