// ControlHost: a control made and owned by another object (the file list's list view), taken
// into our layout and our notification routing.
#pragma once

#include <functional>

#include "ui/window_win.h"

namespace carvemontrix::ui {

class ControlHost : public Window {
 public:
  ControlHost(Window& parent, HWND control);

  // A WM_NOTIFY the control sent its parent; true when taken, with the answer in `result`.
  std::function<bool(const NMHDR& header, LRESULT& result)> onNotify;

 protected:
  void OnOwnNotify(Message& message, const NMHDR& header) override;
};

}  // namespace carvemontrix::ui
