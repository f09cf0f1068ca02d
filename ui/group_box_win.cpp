// GroupBox: a subclassed BS_GROUPBOX button that erases its inside.
#include "ui/group_box_win.h"

namespace carvemontrix::ui {

GroupBox::GroupBox(Window& parent, const Bounds& bounds, const std::string& caption)
    : Window(&parent) {
  CreateStock({.className = "BUTTON",
               .style = WS_CHILD | WS_VISIBLE | BS_GROUPBOX,
               .bounds = bounds,
               .text = caption});
}

void GroupBox::OnMessage(Message& message) {
  if (message.id == WM_ERASEBKGND) {
    // Transparent children (the toolbar) ask for this background to draw themselves over.
    RECT client{};
    GetClientRect(hwnd(), &client);
    FillRect(reinterpret_cast<HDC>(message.wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
    message.Handle(TRUE);
    return;
  }
  Window::OnMessage(message);
}

}  // namespace carvemontrix::ui
