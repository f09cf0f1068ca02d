// Button: BN_CLICKED comes back from the parent as the button's own command.
#include "ui/button_win.h"

namespace carvemontrix::ui {

Button::Button(Window& parent, const Bounds& bounds, const std::string& text) : Window(&parent) {
  CreateStock({.className = "BUTTON",
               .style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
               .bounds = bounds,
               .text = text});
}

void Button::OnOwnCommand(WORD, WORD code) {
  if (code == BN_CLICKED && onClick) onClick();
}

}  // namespace carvemontrix::ui
