// Label: painting, sizing to the text, and the pointer events of a link.
#include "ui/label_win.h"

namespace carvemontrix::ui {
namespace {

constexpr char kLabelClass[] = "CarvemontrixLabel";

// DT_NOPREFIX draws an ampersand as itself; without it, "&" would vanish and underline the next
// letter.
UINT DrawFlags(bool wordWrap) { return DT_NOPREFIX | (wordWrap ? DT_WORDBREAK : DT_SINGLELINE); }

}  // namespace

Label::Label(Window& parent, const Args& args) : Window(&parent), wordWrap_(args.wordWrap) {
  // A system colour used as a class background is passed as its index plus one, so that index 0
  // doesn't look like a null brush.
  RegisterOwnClass(kLabelClass, nullptr, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  CreateOwn({.className = kLabelClass,
             .style = WS_CHILD | WS_VISIBLE,
             .bounds = args.bounds,
             .text = args.text});
  if (args.font) SetFont(*args.font);
  if (args.colour) SetTextColour(*args.colour);
  // Comes after SetFont because the measurement uses drawFont_; text measured in another font
  // would be clipped or leave a gap.
  if (args.autoSize) FitToText();
}

void Label::FitToText() {
  HDC dc = GetDC(hwnd());
  HGDIOBJ previous = SelectObject(dc, drawFont_);
  std::string text = Text();
  RECT extent{0, 0, 0, 0};
  // DT_CALCRECT only measures: it draws nothing and grows `extent`. As that starts at 0,0, its
  // right and bottom are the width and height: text 80 by 13 in a label at 10,20 gives bounds {10,
  // 20, 80, 13}.
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &extent,
            DrawFlags(false) | DT_CALCRECT);
  SelectObject(dc, previous);
  ReleaseDC(hwnd(), dc);
  Bounds bounds = GetBounds();
  SetBounds({bounds.left, bounds.top, extent.right, extent.bottom});
}

void Label::Paint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(hwnd(), &paint);
  HGDIOBJ previous = SelectObject(dc, drawFont_);
  SetTextColor(dc, TextColour());
  SetBkMode(dc, TRANSPARENT);
  RECT client{};
  GetClientRect(hwnd(), &client);
  std::string text = Text();
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &client, DrawFlags(wordWrap_));
  SelectObject(dc, previous);
  EndPaint(hwnd(), &paint);
}

void Label::OnMessage(Message& message) {
  switch (message.id) {
    case WM_SETFONT:
      drawFont_ = reinterpret_cast<HFONT>(message.wParam);
      // The low word of lParam is the sender's redraw flag.
      if (LOWORD(message.lParam)) InvalidateRect(hwnd(), nullptr, TRUE);
      message.Handle();
      return;
    case WM_GETFONT:
      message.Handle(reinterpret_cast<LRESULT>(drawFont_));
      return;
    case WM_PAINT:
      Paint();
      message.Handle();
      return;
    case WM_MOUSEMOVE:
      // A leave request is used up by one WM_MOUSELEAVE, so the flag is cleared there and the next
      // move asks again. If the request fails, the flag stays false and the next move retries.
      if (!trackingLeave_) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd(), 0};
        trackingLeave_ = TrackMouseEvent(&track) != FALSE;
      }
      if (onMouseMove) onMouseMove();
      message.Handle();
      return;
    case WM_MOUSELEAVE:
      trackingLeave_ = false;
      // Leaving cancels the press, so dragging off, coming back and releasing is no click.
      pressed_ = false;
      if (onMouseLeave) onMouseLeave();
      message.Handle();
      return;
    case WM_LBUTTONDOWN:
      pressed_ = true;
      message.Handle();
      return;
    case WM_LBUTTONUP:
      // A click is a press and a release both over the label.
      if (pressed_ && onClick) {
        // Cleared before the handler runs, so messages dispatched inside it don't find the old
        // press.
        pressed_ = false;
        onClick();
      }
      pressed_ = false;
      message.Handle();
      return;
    default:
      Window::OnMessage(message);
  }
}

}  // namespace carvemontrix::ui
