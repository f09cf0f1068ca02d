// ProgressBar: the system's smooth progress bar, range 0 to 100.
// https://learn.microsoft.com/windows/win32/controls/progress-bar-control
#pragma once

#include "ui/window_win.h"

namespace carvemontrix::ui {

class ProgressBar : public Window {
 public:
  ProgressBar(Window& parent, const Bounds& bounds);

  // Moves the bar and repaints it at once, since the caller may not return to the message loop
  // for a while.
  void SetPosition(int position);
};

}  // namespace carvemontrix::ui
