// ProgressBar: PBM_SETPOS and an immediate repaint.
#include "ui/progress_bar_win.h"

#include <commctrl.h>

namespace carvemontrix::ui {

// Wraps the stock progress control at its default range, and paints synchronously after a position
// change instead of waiting for a queued WM_PAINT.
ProgressBar::ProgressBar(Window& parent, const Bounds& bounds) : Window(&parent) {
  CreateStock({.className = PROGRESS_CLASSA,
               .style = WS_CHILD | WS_VISIBLE | PBS_SMOOTH,
               .bounds = bounds});
}

void ProgressBar::SetPosition(int position) {
  SendMessageA(hwnd(), PBM_SETPOS, position, 0);
  UpdateWindow(hwnd());
}

}  // namespace carvemontrix::ui
