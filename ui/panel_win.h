// Panel: a plain, borderless container that other controls are laid out in.
#pragma once

#include "ui/window_win.h"

namespace carvemontrix::ui {

class Panel : public Window {
 public:
  Panel(Window& parent, const Bounds& bounds);
};

}  // namespace carvemontrix::ui
