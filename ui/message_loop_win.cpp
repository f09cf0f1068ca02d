// MessageLoop: GetMessage and PeekMessage loops with the main window's accelerators.
#include "ui/message_loop_win.h"

#include "ui/form_win.h"
#include "ui/menu_win.h"

namespace carvemontrix::ui {

// Run and HandlePendingMessages take messages from the thread's queue and pass them to Dispatch,
// where the main window's accelerators come first; a message they consume goes no further. The two
// loops share ended_ and exitCode_, so a quit message met by the inner loop still stops Run with
// its code.
void MessageLoop::Dispatch(MSG& message) {
  if (mainWindow_ && mainWindow_->hwnd() && mainWindow_->menu()) {
    HACCEL accelerators = mainWindow_->menu()->accelerators();
    if (accelerators && TranslateAcceleratorA(mainWindow_->hwnd(), accelerators, &message)) {
      return;
    }
  }
  TranslateMessage(&message);
  DispatchMessageA(&message);
}

void MessageLoop::ShowMainWindow() {
  if (!mainWindow_) return;
  ShowWindow(mainWindow_->hwnd(), SW_SHOWNORMAL);
  UpdateWindow(mainWindow_->hwnd());
}

int MessageLoop::Run() {
  ShowMainWindow();
  MSG message{};
  while (!ended_) {
    BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == 0) {
      exitCode_ = static_cast<int>(message.wParam);
      ended_ = true;
    } else if (got == -1) {
      ended_ = true;
    } else {
      Dispatch(message);
    }
  }
  return exitCode_;
}

void MessageLoop::HandlePendingMessages() {
  MSG message{};
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      exitCode_ = static_cast<int>(message.wParam);
      ended_ = true;
      // PeekMessageA has already removed the quit message, so ended_ is what remains of it; the
      // loop goes on until the queue is empty.
      continue;
    }
    Dispatch(message);
  }
}

}  // namespace carvemontrix::ui
