// GroupBox: the etched frame of the system's group box, used as a container.
//
// Controls placed in it (a toolbar, labels) send their notifications to it; the stock group box
// would drop them, so ours hands them on to the controls like every window of ours does. It also
// paints its own inside, which the stock control leaves to whatever lies behind it.
// https://learn.microsoft.com/windows/win32/controls/button-types-and-styles#group-box
#pragma once

#include "ui/window_win.h"

namespace carvemontrix::ui {

class GroupBox : public Window {
 public:
  // Without a caption when `caption` is empty.
  GroupBox(Window& parent, const Bounds& bounds, const std::string& caption = {});

 protected:
  void OnMessage(Message& message) override;
};

}  // namespace carvemontrix::ui
