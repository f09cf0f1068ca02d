// The scene of the README's screenshot (scripts/screenshot.sh): the real main window over a copy
// of the sample site, filled through the folder command, one row excluded by a click on its state
// image, then cleaned by the start button, exactly as a user would. The dialogs are answered
// from a script. When the window is drawn the scene writes the file READY and waits, its window
// on screen, until the file DONE appears (or a minute has passed).
//
// usage: carvemontrix_screenshot_scene SITE_FOLDER READY DONE
#include <windows.h>
// commctrl.h needs windows.h first.
#include <commctrl.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "tests/ui/support/gui_probe_win.h"
#include "tests/ui/support/scripted_desktop_dialogs.h"
#include "ui/main_window_win.h"

namespace carvemontrix::test {
namespace {

int RunScene(const std::string& site, const std::string& ready, const std::string& done) {
  std::unique_ptr<FileSystem> files = MakeSystemFileSystem();
  ScriptedDesktopDialogs dialogs;
  dialogs.folderAnswers.push_back(site);
  ui::MessageLoop loop;
  ui::MainWindow window(loop, dialogs, *files);
  auto pump = [&] { Pump([&] { loop.HandlePendingMessages(); }); };
  loop.ShowMainWindow();
  pump();

  PostMessageA(window.form().hwnd(), WM_COMMAND,
               static_cast<int>(MenuItem::AddFolderWithSubfolders), 0);
  pump();
  HWND list = window.fileList().hwnd();
  if (window.fileList().RowCount() > 1) {
    RECT row{};
    row.left = LVIR_ICON;
    SendMessageA(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
    PostClick(list, {row.left - 8, (row.top + row.bottom) / 2});  // its state image
    pump();
  }
  HWND toolbar = window.toolbar().hwnd();
  PostClick(toolbar, ToolbarSlotCentre(toolbar, static_cast<int>(ToolbarSlot::Start)));
  pump();
  LVITEMA none{};
  none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(list, LVM_SETITEMSTATE, -1, reinterpret_cast<LPARAM>(&none));
  window.SetStatusText("Загружено файлов: " + std::to_string(window.fileList().RowCount()));
  window.RepaintNow();
  pump();

  std::ofstream(ready) << "ready\n";
  PumpUntil([&] { return std::filesystem::exists(done); }, pump, 60'000);
  return 0;
}

}  // namespace
}  // namespace carvemontrix::test

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: carvemontrix_screenshot_scene SITE_FOLDER READY DONE\n";
    return 2;
  }
  return carvemontrix::test::RunScene(argv[1], argv[2], argv[3]);
}
