// Form: window class, sizes, cursor, the close/show/destroy handlers and the modal run.
#include "ui/form_win.h"

#include <algorithm>

#include "ui/menu_win.h"

namespace carvemontrix::ui {
namespace {

constexpr char kFormClass[] = "CarvemontrixForm";

SIZE OuterSize(HWND hwnd) {
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

Form::Form(const Args& args) : Window(nullptr), cursor_(LoadCursorA(nullptr, IDC_ARROW)) {
  RegisterOwnClass(kFormClass, nullptr, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  RECT outer{0, 0, args.clientWidth, args.clientHeight};
  AdjustWindowRectEx(&outer, args.style, FALSE, 0);
  CreateOwn({.className = kFormClass,
             .style = args.style,
             .bounds = {args.left, args.top, outer.right - outer.left, outer.bottom - outer.top},
             .text = args.caption,
             .owner = args.owner ? args.owner->hwnd() : nullptr});
  if (args.icon) {
    SendMessageA(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(args.icon));
    SendMessageA(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(args.icon));
  }
  if (args.font) SetFont(*args.font);
}

// The handlers must see WM_DESTROY while this object is still a Form.
Form::~Form() { Destroy(); }

void Form::SetMenu(Menu& menu) {
  menu_ = &menu;
  ::SetMenu(hwnd(), menu.bar());
}

void Form::SetStatusBar(Window& statusBar) {
  statusBar_ = &statusBar;
  LayoutChildren();
}

void Form::SetTrackingSizes(SIZE minimum, SIZE maximum) {
  minimumSize_ = minimum;
  maximumSize_ = maximum;
  SIZE now = OuterSize(hwnd());
  SIZE held{std::clamp(now.cx, minimum.cx, maximum.cx), std::clamp(now.cy, minimum.cy, maximum.cy)};
  SetWindowPos(hwnd(), nullptr, 0, 0, held.cx, held.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::CenterOnScreen() {
  SIZE size = OuterSize(hwnd());
  int left = (GetSystemMetrics(SM_CXSCREEN) - size.cx) / 2;
  int top = (GetSystemMetrics(SM_CYSCREEN) - size.cy) / 2;
  SetWindowPos(hwnd(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::MakeNonResizable() {
  SIZE size = OuterSize(hwnd());
  SetWindowLongA(hwnd(), GWL_STYLE, GetWindowLongA(hwnd(), GWL_STYLE) & ~WS_THICKFRAME);
  // The outer size stays; the client area takes what the sizing border gave up.
  SetWindowPos(hwnd(), nullptr, 0, 0, size.cx, size.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  minimumSize_ = size;
  maximumSize_ = size;
}

bool Form::PointerIsOverClientArea() const {
  POINT pointer{};
  if (!GetCursorPos(&pointer)) return false;
  HWND under = WindowFromPoint(pointer);
  if (under != hwnd() && !IsChild(hwnd(), under)) return false;
  RECT client{};
  GetClientRect(hwnd(), &client);
  ScreenToClient(hwnd(), &pointer);
  return PtInRect(&client, pointer) != FALSE;
}

void Form::SetCursor(HCURSOR cursor) {
  cursor_ = cursor;
  if (PointerIsOverClientArea()) ::SetCursor(cursor);
}

int Form::ShowModal() {
  modalResult_ = 0;
  HWND owner = GetWindow(hwnd(), GW_OWNER);
  if (owner) EnableWindow(owner, FALSE);
  ShowWindow(hwnd(), SW_SHOW);
  MSG message{};
  while (modalResult_ == 0 && hwnd()) {
    BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == 0) {
      // The program is ending: the loop outside must see the quit message too.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (got == -1) break;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // The owner first, so that hiding this window hands the activation back to it.
  if (owner) EnableWindow(owner, TRUE);
  if (hwnd()) ShowWindow(hwnd(), SW_HIDE);
  if (owner) SetActiveWindow(owner);
  return modalResult_;
}

RECT Form::LayoutArea() const {
  RECT area = Window::LayoutArea();
  if (statusBar_ && statusBar_->hwnd()) area.bottom -= statusBar_->GetBounds().height;
  return area;
}

void Form::OnMenuCommand(WORD id) {
  if (menu_) menu_->Choose(id);
}

void Form::OnMessage(Message& message) {
  switch (message.id) {
    case WM_CLOSE:
      if (onClose) onClose();
      message.Handle();
      return;
    case WM_WINDOWPOSCHANGED: {
      const auto& position = *reinterpret_cast<const WINDOWPOS*>(message.lParam);
      if ((position.flags & SWP_SHOWWINDOW) && onShow) onShow();
      return;  // the default processing sends WM_SIZE and WM_MOVE
    }
    case WM_SIZE:
      // The status bar places itself along the bottom edge when told of the new size.
      if (statusBar_ && statusBar_->hwnd()) SendMessageA(statusBar_->hwnd(), WM_SIZE, 0, 0);
      break;
    case WM_SETCURSOR:
      if (LOWORD(message.lParam) == HTCLIENT) {
        ::SetCursor(cursor_);
        message.Handle(TRUE);
        return;
      }
      return;
    case WM_GETMINMAXINFO:
      if (minimumSize_ && maximumSize_) {
        auto& info = *reinterpret_cast<MINMAXINFO*>(message.lParam);
        info.ptMinTrackSize = {minimumSize_->cx, minimumSize_->cy};
        info.ptMaxTrackSize = {maximumSize_->cx, maximumSize_->cy};
        info.ptMaxSize = info.ptMaxTrackSize;
        message.Handle();
      }
      return;
    case WM_DESTROY:
      if (onDestroy) onDestroy();
      // The menu bar is the Menu object's to destroy, not the window's.
      if (menu_) ::SetMenu(hwnd(), nullptr);
      return;
    default:
      break;
  }
  Window::OnMessage(message);
}

}  // namespace carvemontrix::ui
