// MessageLoop: the program's one message loop, and the call that handles pending messages.
//
// Both translate the main window's accelerators before anything else, so its keys work whatever
// control has the focus. HandlePendingMessages lets a long task on the user-interface thread
// stay responsive; a quit message it meets ends Run as soon as control returns there.
#pragma once

#include <windows.h>

namespace carvemontrix::ui {

class Form;

class MessageLoop {
 public:
  // The application's main window: its accelerators are translated, and Run shows it.
  void SetMainWindow(Form* mainWindow) { mainWindow_ = mainWindow; }

  // Shows the main window, then dispatches messages until the quit message; returns its code.
  int Run();
  void ShowMainWindow();
  // Dispatches every queued message, then returns.
  void HandlePendingMessages();
  bool ended() const { return ended_; }

 private:
  void Dispatch(MSG& message);

  Form* mainWindow_ = nullptr;
  bool ended_ = false;
  int exitCode_ = 0;
};

}  // namespace carvemontrix::ui
