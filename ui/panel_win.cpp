// Panel: a window of our own class with the dialog background.
#include "ui/panel_win.h"

namespace carvemontrix::ui {
namespace {
constexpr char kPanelClass[] = "CarvemontrixPanel";
}

Panel::Panel(Window& parent, const Bounds& bounds) : Window(&parent) {
  RegisterOwnClass(kPanelClass, nullptr, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  CreateOwn({.className = kPanelClass, .style = WS_CHILD | WS_VISIBLE, .bounds = bounds});
}

}  // namespace carvemontrix::ui
