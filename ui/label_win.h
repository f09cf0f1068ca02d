// Label: a line (or a word-wrapped block) of text in a font and colour of its own.
//
// Drawn by us rather than by the STATIC control, because a link label must know when the pointer
// moves over it and leaves it, and must click like a button.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ui/window_win.h"

namespace carvemontrix::ui {

class Label : public Window {
 public:
  struct Args {
    Bounds bounds{};  // with autoSize only the position counts
    std::string text{};
    bool autoSize = true;
    bool wordWrap = false;
    std::optional<FontSpec> font{};    // else the parent's
    std::optional<COLORREF> colour{};  // else the parent's
  };
  Label(Window& parent, const Args& args);

  std::function<void()> onClick;
  // The pointer moved over the label, and left it.
  std::function<void()> onMouseMove;
  std::function<void()> onMouseLeave;

 protected:
  void OnMessage(Message& message) override;

 private:
  void Paint();
  void FitToText();

  bool wordWrap_ = false;
  HFONT drawFont_ = nullptr;  // the font WM_SETFONT gave, owned by this window or an ancestor
  bool trackingLeave_ = false;
  bool pressed_ = false;
};

}  // namespace carvemontrix::ui
