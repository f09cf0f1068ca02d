// Window: the base of every window and control of the desktop program.
//
// A Window owns its HWND: it creates it and destroys it when the object goes, unless the system
// destroyed it already together with its parent. Messages reach the object in one place,
// OnMessage: for windows of our own classes through the classes' one window procedure (the
// object arrives in lpCreateParams at WM_NCCREATE and is detached at WM_NCDESTROY), for stock
// controls through a subclass procedure. A parent hands each WM_COMMAND and WM_NOTIFY that one
// of our controls sends it back to that control, so every control keeps its handlers to itself
// and no window needs a switch over its children.
//
// Layout is by alignment, so that a window says where each child goes, not its pixels: a child
// aligned to the top or bottom takes the full width of what is left of its parent's client area
// (less the parent's margins), one after the other in creation order; a client-aligned child takes
// the rest.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/handles_win.h"

namespace carvemontrix::ui {

struct Bounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

enum class Align { None, Top, Bottom, Client };

struct Margins {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// A window's font: the face of the system's dialog font at the given LOGFONT height. Height 0 is
// the system's dialog font itself.
struct FontSpec {
  int height = 0;
  bool bold = false;
  bool underline = false;

  bool operator==(const FontSpec&) const = default;
};

// One message on its way to a window. A handler that takes it calls Handle; one that does not
// leaves it to the window's default processing.
struct Message {
  UINT id = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
  bool handled = false;

  void Handle(LRESULT value = 0) {
    result = value;
    handled = true;
  }
};

class Window {
 public:
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  virtual ~Window();

  HWND hwnd() const { return hwnd_; }
  Window* parent() const { return parent_; }
  // The object of one of our windows or controls; null for any other window.
  static Window* FromHandle(HWND hwnd);

  // Destroys the window now; the object stays and holds no window afterwards.
  void Destroy();

  // In the parent's client area; in screen coordinates for a top-level window.
  void SetBounds(const Bounds& bounds);
  Bounds GetBounds() const;
  void SetVisible(bool visible);
  bool IsVisible() const;
  void SetText(const std::string& text);
  std::string Text() const;

  void SetAlign(Align align);
  // Space kept free inside the client area when aligned children are placed.
  void SetMargins(const Margins& margins);
  void LayoutChildren();

  // The window's own font; children created afterwards start from it.
  void SetFont(const FontSpec& spec);
  // Own, else the parent's, else the system's dialog font.
  FontSpec Font() const;
  void SetTextColour(COLORREF colour);
  // Own, else the parent's, else the system's window text colour.
  COLORREF TextColour() const;

 protected:
  explicit Window(Window* parent);

  struct CreateArgs {
    const char* className = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    Bounds bounds{};
    std::string text{};
    // For a top-level window: its owner. Children always go into parent().
    HWND owner = nullptr;
  };
  // A window of a class registered with RegisterOwnClass.
  void CreateOwn(const CreateArgs& args);
  // A stock control (button, toolbar, list view ...), subclassed so that OnMessage sees its
  // messages too.
  void CreateStock(const CreateArgs& args);
  // A control that another object made and destroys: this window places it and hears its
  // notifications, and leaves it alone when it goes.
  void Borrow(HWND control);
  static void RegisterOwnClass(const char* className, HCURSOR cursor, HBRUSH background);

  virtual void OnMessage(Message& message);
  // A WM_COMMAND this control sent its parent: its item or control id and notification code.
  virtual void OnOwnCommand(WORD /*id*/, WORD /*code*/) {}
  // A WM_NOTIFY that this control, or a helper window it adopted, sent its parent.
  virtual void OnOwnNotify(Message& /*message*/, const NMHDR& /*header*/) {}
  // A WM_COMMAND from a menu or an accelerator.
  virtual void OnMenuCommand(WORD /*id*/) {}
  // The area aligned children share; the client area less the margins unless a window keeps a
  // part of it for itself.
  virtual RECT LayoutArea() const;

  // Makes the notifications of a helper window (a toolbar's tooltip) count as this window's.
  void AdoptNotifications(HWND helper);
  void ReleaseAdopted(HWND helper);

 private:
  static LRESULT CALLBACK OwnClassProc(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK StockControlProc(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR subclassId, DWORD_PTR object);
  void Attach(HWND hwnd);
  void Detach();
  void PassToChild(Message& message);
  void ApplyFont();
  HWND CreateHandle(const CreateArgs& args, Window* objectForCreate);

  Window* parent_ = nullptr;
  std::vector<Window*> children_;  // in creation order, the order of layout
  HWND hwnd_ = nullptr;
  bool stock_ = false;
  bool borrowed_ = false;
  Align align_ = Align::None;
  Margins margins_;
  std::optional<FontSpec> fontSpec_;
  OwnedFont font_;
  std::optional<COLORREF> textColour_;
};

// A font of the system dialog font's face, with the height and style `spec` asks for.
OwnedFont MakeFont(const FontSpec& spec);

}  // namespace carvemontrix::ui
