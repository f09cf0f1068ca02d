// GuiProbe: posted input, counters and pixels.
#include "tests/ui/support/gui_probe_win.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace carvemontrix::test {

// Drives windows through the thread's own message queue and inspects the outcome. The Post
// functions just queue input, so nothing happens until Pump or PumpUntil dispatches it. The
// counting and searching functions hand the system's enumerations a pointer to a local result
// through LPARAM. Pixels copies the client area once, in its constructor, and later queries read
// that copy, so a repaint needs a new Pixels.
void Pump(const std::function<void()>& dispatch) {
  if (dispatch) {
    dispatch();
    return;
  }
  MSG message{};
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

bool PumpUntil(const std::function<bool()>& condition, const std::function<void()>& dispatch,
               DWORD patience) {
  const DWORD start = GetTickCount();
  for (;;) {
    Pump(dispatch);
    // Checked after pumping and before the time limit, so the condition gets at least one look
    // even with a patience of 0.
    if (condition()) return true;
    // The unsigned difference stays right when the tick count wraps round to 0.
    if (GetTickCount() - start > patience) return false;
    // Wakes for new input or after 20 ms, since the condition may come true without a message,
    // such as a file appearing.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

void PostClick(HWND window, POINT client) {
  LPARAM at = MAKELPARAM(client.x, client.y);
  PostMessageA(window, WM_MOUSEMOVE, 0, at);
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(window, WM_LBUTTONUP, 0, at);
}

POINT ToolbarSlotCentre(HWND toolbar, int slot) {
  RECT button{};
  SendMessageA(toolbar, TB_GETITEMRECT, slot, reinterpret_cast<LPARAM>(&button));
  return {(button.left + button.right) / 2, (button.top + button.bottom) / 2};
}

void PostKey(HWND window, WORD virtualKey) {
  UINT scanCode = MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC);
  // The low word is the repeat count 1 and the scan code starts at bit 16. The release also sets
  // bits 30 and 31, for a key that was down and is going up: scan code 0x3F gives 0x003F0001, then
  // 0xC03F0001.
  PostMessageA(window, WM_KEYDOWN, virtualKey, 1 | (scanCode << 16));
  PostMessageA(window, WM_KEYUP, virtualKey, 1 | (scanCode << 16) | (3u << 30));
}

void MovePointerTo(POINT screen) { SetCursorPos(screen.x, screen.y); }

POINT ScreenCentreOf(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

namespace {

BOOL CALLBACK CountChild(HWND, LPARAM count) {
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}

BOOL CALLBACK CountTopLevel(HWND window, LPARAM count) {
  ++*reinterpret_cast<int*>(count);
  // EnumChildWindows descends into grandchildren by itself, so CountChild need not recurse.
  EnumChildWindows(window, CountChild, count);
  return TRUE;
}

struct CaptionSearch {
  const char* caption;
  HWND found = nullptr;
};

BOOL CALLBACK MatchCaption(HWND window, LPARAM search) {
  auto& wanted = *reinterpret_cast<CaptionSearch*>(search);
  char caption[256] = {};
  GetWindowTextA(window, caption, sizeof caption);
  if (std::string_view(caption) != wanted.caption) return TRUE;
  wanted.found = window;
  // FALSE ends the enumeration, so the first match is kept.
  return FALSE;
}

}  // namespace

HWND FindThreadWindow(const char* caption) {
  CaptionSearch search{caption};
  EnumThreadWindows(GetCurrentThreadId(), MatchCaption, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

int CountThreadWindows() {
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountTopLevel, reinterpret_cast<LPARAM>(&count));
  return count;
}

int CountGdiObjects() {
  // A returned 0 is ambiguous, and a stale error code could wrongly send the count to the slow
  // path below.
  SetLastError(0);
  DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (reported != 0 || GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) {
    return static_cast<int>(reported);
  }
  // Wine's handle table takes a handle's bare index for any generation of its entry.
  int count = 0;
  for (std::uintptr_t index = 1; index < 0x10000; ++index) {
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0) ++count;
  }
  return count;
}

Pixels::Pixels(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  width_ = client.right;
  height_ = client.bottom;
  HDC windowDc = GetDC(window);
  HDC memoryDc = CreateCompatibleDC(windowDc);
  // Made compatible with the window's DC, because a fresh memory DC holds a monochrome bitmap and
  // would give a monochrome copy.
  HBITMAP bitmap = CreateCompatibleBitmap(windowDc, width_, height_);
  HGDIOBJ previous = SelectObject(memoryDc, bitmap);
  BitBlt(memoryDc, 0, 0, width_, height_, windowDc, 0, 0, SRCCOPY);
  // GetDIBits requires that the bitmap is not selected into a DC.
  SelectObject(memoryDc, previous);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width_;
  info.bmiHeader.biHeight = -height_;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // At 32 bits a pixel the rows need no padding, so one DWORD per pixel is exactly enough.
  bits_.resize(static_cast<std::size_t>(width_) * height_);
  GetDIBits(memoryDc, bitmap, 0, height_, bits_.data(), &info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memoryDc);
  ReleaseDC(window, windowDc);
}

COLORREF Pixels::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
  DWORD pixel = bits_[static_cast<std::size_t>(y) * width_ + x];
  // The red and blue bytes swap places: 0x00FF8000 becomes RGB(255, 128, 0), which is the COLORREF
  // 0x000080FF.
  return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

int Pixels::CountOf(COLORREF colour, const RECT& area) const {
  int count = 0;
  // The area is clipped to the copy, with right and bottom exclusive; an empty or outside area
  // counts 0.
  for (int y = std::max(0L, area.top); y < std::min<long>(height_, area.bottom); ++y) {
    for (int x = std::max(0L, area.left); x < std::min<long>(width_, area.right); ++x) {
      if (At(x, y) == colour) ++count;
    }
  }
  return count;
}

}  // namespace carvemontrix::test
