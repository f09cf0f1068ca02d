// GuiProbe: what GUI tests need to drive real windows with real messages and to look at them:
// clicks and keys posted the way the system posts them, the pointer moved, windows and GDI
// objects counted, and a window's pixels read back.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

namespace carvemontrix::test {

// Dispatches everything queued for this thread, through `dispatch` when given (the program's
// loop, so that its accelerators are translated).
void Pump(const std::function<void()>& dispatch = {});

// Dispatches messages as they come until `condition` holds, for at most `patience` milliseconds
// (the system sends some messages from timers, the pointer leaving a window for one); whether it
// came to hold.
bool PumpUntil(const std::function<bool()>& condition, const std::function<void()>& dispatch = {},
               DWORD patience = 5000);

// A left click in `window`'s client area, as the mouse makes it: button down, then up.
void PostClick(HWND window, POINT client);
// The centre of the button that stands in `slot` of a toolbar, in the toolbar's client area.
POINT ToolbarSlotCentre(HWND toolbar, int slot);
// A key pressed and released while `window` has the focus.
void PostKey(HWND window, WORD virtualKey);

// Moves the real pointer (SetCursorPos), so that the window under it gets its mouse messages.
void MovePointerTo(POINT screen);
POINT ScreenCentreOf(HWND window);

// The top-level window of this thread with this caption; null when there is none. (Tests may run
// side by side on one display, so a search over the whole desktop could find another's.)
HWND FindThreadWindow(const char* caption);

// The windows of this thread, top-level and child, tooltips included.
int CountThreadWindows();
// The GDI objects this process holds: GetGuiResources, or where that is not implemented (Wine)
// the live entries of the GDI handle table.
int CountGdiObjects();

// The pixels of a window's client area as it stands on the screen now.
class Pixels {
 public:
  explicit Pixels(HWND window);
  int width() const { return width_; }
  int height() const { return height_; }
  COLORREF At(int x, int y) const;
  // How many pixels of the rectangle (client coordinates) have exactly this colour.
  int CountOf(COLORREF colour, const RECT& area) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<DWORD> bits_;  // top-down rows of 0x00RRGGBB
};

}  // namespace carvemontrix::test
