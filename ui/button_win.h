// Button: the system's push button.
// https://learn.microsoft.com/windows/win32/controls/buttons
#pragma once

#include <functional>
#include <string>

#include "ui/window_win.h"

namespace carvemontrix::ui {

// Wraps the stock push button: a BN_CLICKED that reaches OnOwnCommand calls onClick if one is set;
// other codes do nothing.
class Button : public Window {
 public:
  Button(Window& parent, const Bounds& bounds, const std::string& text);

  std::function<void()> onClick;

 protected:
  void OnOwnCommand(WORD id, WORD code) override;
};

}  // namespace carvemontrix::ui
