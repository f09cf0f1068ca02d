// Window: HWND ownership, the message trampolines, notification routing, layout and fonts.
#include "ui/window_win.h"

#include <commctrl.h>

#include <algorithm>

namespace carvemontrix::ui {
namespace {

// The window property that leads from an HWND to its object. A property rather than
// GWLP_USERDATA, because stock controls are free to use their user data themselves.
constexpr char kObjectProperty[] = "Carvemontrix.Window";
// Together with StockControlProc this identifies the subclass, so setting and removing must use
// the same value.
constexpr UINT_PTR kSubclassId = 1;

// Supplies the face name and the other attributes that MakeFont does not set itself.
LOGFONTA SystemDialogFont() {
  LOGFONTA font{};
  GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  return font;
}

}  // namespace

// Builds on the system dialog font: a height of 0 keeps that font's size, while weight, underline
// and character set are replaced in every case.
OwnedFont MakeFont(const FontSpec& spec) {
  LOGFONTA font = SystemDialogFont();
  if (spec.height != 0) {
    font.lfHeight = spec.height;
    // A width of 0 lets the font mapper choose one to suit the new height.
    font.lfWidth = 0;
  }
  font.lfWeight = spec.bold ? FW_BOLD : FW_NORMAL;
  font.lfUnderline = spec.underline ? TRUE : FALSE;
  // The user's code page decides the script, so Cyrillic texts get a font that has it.
  font.lfCharSet = DEFAULT_CHARSET;
  return OwnedFont(CreateFontIndirectA(&font));
}

// The parent keeps a plain pointer, not ownership. The order in which children are constructed is
// also the order in which LayoutChildren places them.
Window::Window(Window* parent) : parent_(parent) {
  if (parent_) parent_->children_.push_back(this);
}

// A borrowed control is only detached and its window lives on; otherwise the window is destroyed
// along with the object.
Window::~Window() {
  if (borrowed_ && hwnd_) {
    Detach();
  } else {
    Destroy();
  }
  // Child objects may outlive this one; without a parent_ their destructors do not reach into the
  // freed list, and font and colour lookups stop at them.
  for (Window* child : children_) child->parent_ = nullptr;
  if (parent_) std::erase(parent_->children_, this);
}

// Gives null for a window without the property. For an adopted helper it gives the adopter, so the
// result's hwnd_ can differ from the handle asked about.
Window* Window::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  return static_cast<Window*>(GetPropA(hwnd, kObjectProperty));
}

void Window::Destroy() {
  // WM_NCDESTROY detaches the object, so hwnd_ is null afterwards.
  if (hwnd_) DestroyWindow(hwnd_);
}

// The first registration of a name holds: a later call with another cursor or background returns
// without changing anything.
void Window::RegisterOwnClass(const char* className, HCURSOR cursor, HBRUSH background) {
  WNDCLASSEXA existing{};
  existing.cbSize = sizeof existing;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  if (GetClassInfoExA(instance, className, &existing)) return;
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = OwnClassProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = cursor;
  windowClass.hbrBackground = background;
  windowClass.lpszClassName = className;
  RegisterClassExA(&windowClass);
}

// An object parent takes precedence over args.owner. Windows treats the handle as the parent of a
// WS_CHILD window and as the owner of a top-level one. objectForCreate comes back as
// lpCreateParams in WM_NCCREATE.
HWND Window::CreateHandle(const CreateArgs& args, Window* objectForCreate) {
  HWND parentOrOwner = parent_ ? parent_->hwnd() : args.owner;
  return CreateWindowExA(args.exStyle, args.className, args.text.c_str(), args.style,
                         args.bounds.left, args.bounds.top, args.bounds.width, args.bounds.height,
                         parentOrOwner, nullptr, GetModuleHandleA(nullptr), objectForCreate);
}

// Attaching during creation lets OnMessage see WM_CREATE and the messages after it. If creation
// fails, hwnd_ is null and ApplyFont does nothing.
void Window::CreateOwn(const CreateArgs& args) {
  CreateHandle(args, this);  // OwnClassProc attaches at WM_NCCREATE
  ApplyFont();
}

// A stock class has its own window procedure, so the object can attach only once creation is over;
// OnMessage does not see the creation messages.
void Window::CreateStock(const CreateArgs& args) {
  // Registers the common controls' classes (list view, toolbar, status bar, progress bar) once.
  [[maybe_unused]] static const bool commonControls = [] {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC =
        ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS;
    return InitCommonControlsEx(&controls) != FALSE;
  }();
  HWND hwnd = CreateHandle(args, nullptr);
  if (!hwnd) return;
  // Detach reads this flag to decide whether there is a subclass to remove.
  stock_ = true;
  Attach(hwnd);
  SetWindowSubclass(hwnd, StockControlProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
  ApplyFont();
}

// Takes over the messages of a control that already exists, without owning it and without changing
// its font.
void Window::Borrow(HWND control) {
  if (!control) return;
  stock_ = true;
  borrowed_ = true;
  Attach(control);
  SetWindowSubclass(control, StockControlProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

void Window::Attach(HWND hwnd) {
  hwnd_ = hwnd;
  SetPropA(hwnd, kObjectProperty, this);
}

// Both removals need the handle, so hwnd_ is cleared last. Afterwards Destroy, ApplyFont and
// LayoutChildren do nothing.
void Window::Detach() {
  RemovePropA(hwnd_, kObjectProperty);
  if (stock_) RemoveWindowSubclass(hwnd_, StockControlProc, kSubclassId);
  hwnd_ = nullptr;
}

// Marks a helper window, such as a toolbar's tooltip, with this object, so that PassToChild routes
// the helper's notifications to OnOwnNotify here. hwnd_ stays the control's own.
void Window::AdoptNotifications(HWND helper) {
  if (helper) SetPropA(helper, kObjectProperty, this);
}

void Window::ReleaseAdopted(HWND helper) {
  if (helper) RemovePropA(helper, kObjectProperty);
}

// OnMessage sees a message first, and DefWindowProcA runs only if it was not handled. The object
// is found through the window property, except at WM_NCCREATE, which brings it along and sets the
// property.
LRESULT CALLBACK Window::OwnClassProc(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam) {
  Window* self = nullptr;
  if (id == WM_NCCREATE) {
    self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    if (self) self->Attach(hwnd);
  } else {
    self = FromHandle(hwnd);
  }
  // Messages before WM_NCCREATE (WM_GETMINMAXINFO) find no object yet.
  if (!self || self->hwnd_ != hwnd) return DefWindowProcA(hwnd, id, wParam, lParam);

  Message message{id, wParam, lParam};
  self->OnMessage(message);
  LRESULT result = message.handled ? message.result : DefWindowProcA(hwnd, id, wParam, lParam);
  // WM_NCDESTROY is the last message a window gets, so the object lets go only after it has been
  // processed.
  if (id == WM_NCDESTROY) self->Detach();
  return result;
}

// The counterpart of OwnClassProc for stock and borrowed controls: the object comes as the
// subclass's reference data, and an unhandled message goes on to the control's own procedure.
LRESULT CALLBACK Window::StockControlProc(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR, DWORD_PTR object) {
  auto* self = reinterpret_cast<Window*>(object);
  Message message{id, wParam, lParam};
  self->OnMessage(message);
  LRESULT result = message.handled ? message.result : DefSubclassProc(hwnd, id, wParam, lParam);
  if (id == WM_NCDESTROY) self->Detach();
  return result;
}

// WM_SIZE is not marked as handled, so the default procedure still runs after the children are
// laid out.
void Window::OnMessage(Message& message) {
  switch (message.id) {
    case WM_COMMAND:
    case WM_NOTIFY:
      PassToChild(message);
      return;
    case WM_NOTIFYFORMAT:
      // Our controls speak ANSI to us, whatever the window procedure of a stock parent is.
      if (message.lParam == NF_QUERY && FromHandle(reinterpret_cast<HWND>(message.wParam))) {
        message.Handle(NFR_ANSI);
      }
      return;
    case WM_SIZE:
      LayoutChildren();
      return;
    default:
      return;
  }
}

void Window::PassToChild(Message& message) {
  if (message.id == WM_COMMAND) {
    // No control handle means a menu item or an accelerator, whose id is the low word. A stock
    // control leaves it unhandled, so its own procedure gets it.
    if (message.lParam == 0) {
      if (!stock_) {
        OnMenuCommand(LOWORD(message.wParam));
        message.Handle();
      }
      return;
    }
    if (Window* child = FromHandle(reinterpret_cast<HWND>(message.lParam))) {
      // The command goes back to the control that sent it: the low word is its id, the high word
      // the notification code.
      child->OnOwnCommand(LOWORD(message.wParam), HIWORD(message.wParam));
      message.Handle();
    }
    return;
  }
  const auto& header = *reinterpret_cast<const NMHDR*>(message.lParam);
  // A stock control hears its own helpers (a list view its header): those stay its business.
  Window* child = FromHandle(header.hwndFrom);
  // A helper adopted by this very control resolves to this and is skipped, so the control's own
  // procedure gets the message. If that forwards it to the parent, the parent finds the adopter as
  // a child and calls its OnOwnNotify.
  if (child && child != this) child->OnOwnNotify(message, header);
}

void Window::SetBounds(const Bounds& bounds) {
  SetWindowPos(hwnd_, nullptr, bounds.left, bounds.top, bounds.width, bounds.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

Bounds Window::GetBounds() const {
  RECT rect{};
  GetWindowRect(hwnd_, &rect);
  // GetParent also returns the owner of a top-level window, so the style is checked: only a
  // child's rectangle is converted from screen to parent client coordinates. A child at screen
  // (110, 220) in a client area starting at (100, 200) gives (10, 20).
  if (HWND parentHwnd = GetParent(hwnd_);
      parentHwnd && (GetWindowLongA(hwnd_, GWL_STYLE) & WS_CHILD)) {
    MapWindowPoints(HWND_DESKTOP, parentHwnd, reinterpret_cast<POINT*>(&rect), 2);
  }
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

void Window::SetVisible(bool visible) { ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE); }

bool Window::IsVisible() const { return IsWindowVisible(hwnd_) != FALSE; }

void Window::SetText(const std::string& text) { SetWindowTextA(hwnd_, text.c_str()); }

std::string Window::Text() const {
  // One extra character for the terminating zero. The reported length may exceed the real one, so
  // the count actually copied decides the final size.
  std::string text(GetWindowTextLengthA(hwnd_) + 1, '\0');
  text.resize(GetWindowTextA(hwnd_, text.data(), static_cast<int>(text.size())));
  return text;
}

// The window's place depends on its siblings, so the parent lays out all its children again.
void Window::SetAlign(Align align) {
  align_ = align;
  if (parent_) parent_->LayoutChildren();
}

void Window::SetMargins(const Margins& margins) {
  margins_ = margins;
  LayoutChildren();
}

RECT Window::LayoutArea() const {
  RECT area{};
  GetClientRect(hwnd_, &area);
  area.left += margins_.left;
  area.top += margins_.top;
  area.right -= margins_.right;
  area.bottom -= margins_.bottom;
  return area;
}

// Aligned children cut slices off the remaining area in construction order. In a 300 by 200 area,
// a Top child 30 high and a Bottom child 20 high leave a Client child 300 by 150 at top 30.
void Window::LayoutChildren() {
  if (!hwnd_) return;
  RECT area = LayoutArea();
  for (Window* child : children_) {
    // A child skipped here takes no space, but a hidden one does, since visibility is not checked.
    if (!child->hwnd_ || child->align_ == Align::None) continue;
    Bounds now = child->GetBounds();
    Bounds placed{area.left, area.top, area.right - area.left, area.bottom - area.top};
    switch (child->align_) {
      case Align::Top:
        placed.height = now.height;
        area.top += now.height;
        break;
      case Align::Bottom:
        placed.height = now.height;
        placed.top = area.bottom - now.height;
        area.bottom -= now.height;
        break;
      case Align::Client:
        // The Client child uses up the area: a second one after it gets height 0, so Top and
        // Bottom children should be constructed before it.
        area.top = area.bottom;
        break;
      case Align::None:
        break;
    }
    child->SetBounds(placed);
  }
}

// A default spec creates no font but is still stored, so it stops the search through the parents:
// this window then shows the system dialog font rather than an inherited one.
void Window::SetFont(const FontSpec& spec) {
  fontSpec_ = spec;
  font_ = spec == FontSpec{} ? OwnedFont() : MakeFont(spec);
  ApplyFont();
}

FontSpec Window::Font() const {
  if (fontSpec_) return *fontSpec_;
  return parent_ ? parent_->Font() : FontSpec{};
}

// The nearest window up the parent chain with a spec decides the font. The stock font stands in
// when there is none, or when that window holds no font handle.
void Window::ApplyFont() {
  if (!hwnd_) return;
  const Window* owner = this;
  while (owner && !owner->fontSpec_) owner = owner->parent_;
  HFONT font = owner && owner->font_ ? owner->font_.get()
                                     : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void Window::SetTextColour(COLORREF colour) {
  // An unset colour equals no value, so the first call stores its colour and repaints even if it
  // matches the inherited one.
  if (textColour_ == colour) return;
  textColour_ = colour;
  InvalidateRect(hwnd_, nullptr, TRUE);
}

// Resolved anew at each call, so a child without its own colour follows later changes to its
// parent's.
COLORREF Window::TextColour() const {
  if (textColour_) return *textColour_;
  return parent_ ? parent_->TextColour() : GetSysColor(COLOR_WINDOWTEXT);
}

}  // namespace carvemontrix::ui
