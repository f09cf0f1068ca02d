// carvemontrix.exe: the desktop program. Builds the main window, runs the message loop until the
// window is closed, releases the window with everything it owns and ends with exit code 0.
#include <windows.h>

#include <memory>

#include "engine/fs/file_system.h"
#include "ui/main_window_win.h"
#include "ui/message_loop_win.h"
#include "ui/system_dialogs_win.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::unique_ptr<carvemontrix::FileSystem> files = carvemontrix::MakeSystemFileSystem();
  carvemontrix::ui::SystemDialogs dialogs;
  carvemontrix::ui::MessageLoop loop;
  {
    carvemontrix::ui::MainWindow window(loop, dialogs, *files);
    loop.Run();
  }
  return 0;
}
