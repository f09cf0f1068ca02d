// Form: a top-level window of the program (the main window, the About window).
//
// It carries what each of the program's windows needs: a menu bar whose commands it hands to the
// Menu, a status bar kept out of its children's layout, a cursor shown over its whole client
// area, tracking sizes, centring on the screen, close, show and destroy handlers, and a modal
// run with a modal result.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ui/window_win.h"

namespace carvemontrix::ui {

class Menu;

class Form : public Window {
 public:
  struct Args {
    std::string caption{};
    Form* owner = nullptr;
    int left = 0;
    int top = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    DWORD style = WS_OVERLAPPEDWINDOW;
    HICON icon = nullptr;  // a shared icon; the form does not destroy it
    // The font its controls start from; the system's dialog font when not given.
    std::optional<FontSpec> font{};
  };
  explicit Form(const Args& args);
  ~Form() override;

  // A close request (the caption's button, the system menu, Alt+F4). The window is never
  // destroyed by the request itself: the handler decides what closing means.
  std::function<void()> onClose;
  // The window went from hidden to shown.
  std::function<void()> onShow;
  // The window is being destroyed; its children still exist.
  std::function<void()> onDestroy;

  // The menu bar; the form passes its commands and accelerators to it. Not owned.
  void SetMenu(Menu& menu);
  Menu* menu() const { return menu_; }
  // The status bar lies along the bottom, outside the area the other children share. Not owned.
  void SetStatusBar(Window& statusBar);

  // Holds the outer size between the two while the user sizes the window, and now.
  void SetTrackingSizes(SIZE minimum, SIZE maximum);
  // Full screen size, not the work area.
  void CenterOnScreen();
  // No sizing border, and the outer size held where it is.
  void MakeNonResizable();
  // Shown over the client area and every child that does not choose its own; at once when the
  // pointer is there already.
  void SetCursor(HCURSOR cursor);
  HCURSOR cursor() const { return cursor_; }

  // Shows the form with its owner disabled and dispatches messages until the modal result is
  // no longer 0, the window is gone or the program is ending; then enables and activates the
  // owner again and hides the form. Returns the modal result.
  int ShowModal();
  void SetModalResult(int result) { modalResult_ = result; }
  int modalResult() const { return modalResult_; }

 protected:
  void OnMessage(Message& message) override;
  void OnMenuCommand(WORD id) override;
  RECT LayoutArea() const override;

 private:
  bool PointerIsOverClientArea() const;

  Menu* menu_ = nullptr;
  Window* statusBar_ = nullptr;
  HCURSOR cursor_ = nullptr;
  std::optional<SIZE> minimumSize_;
  std::optional<SIZE> maximumSize_;
  int modalResult_ = 0;
};

}  // namespace carvemontrix::ui
