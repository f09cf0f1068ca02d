// ControlHost: borrowing the control and handing its notifications on.
#include "ui/control_host_win.h"

namespace carvemontrix::ui {

ControlHost::ControlHost(Window& parent, HWND control) : Window(&parent) { Borrow(control); }

void ControlHost::OnOwnNotify(Message& message, const NMHDR& header) {
  LRESULT result = 0;
  if (onNotify && onNotify(header, result)) message.Handle(result);
}

}  // namespace carvemontrix::ui
