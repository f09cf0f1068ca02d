// Toolbar: the system's toolbar with image-only buttons addressed by slot, separators included.
//
// A button's command id is its slot, so clicks and tooltip requests name the slot directly.
// Tooltips are served on request from texts kept here, so they can change at any time.
// https://learn.microsoft.com/windows/win32/controls/toolbar-control-reference
#pragma once

#include <windows.h>
// commctrl.h needs windows.h first.
#include <commctrl.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "ui/window_win.h"

namespace carvemontrix::ui {

class Toolbar : public Window {
 public:
  struct Slot {
    bool separator = false;
    int image = I_IMAGENONE;
  };
  Toolbar(Window& parent, const Bounds& bounds, DWORD style, std::span<const Slot> slots);

  // What a click on the slot's button does; a disabled button takes no clicks.
  void OnClick(int slot, std::function<void()> handler);

  void SetImageLists(HIMAGELIST normal, HIMAGELIST disabled, HIMAGELIST hot);
  void AddStyle(DWORD style);
  void EnableSlot(int slot, bool enabled);
  bool IsSlotEnabled(int slot) const;
  void SetTooltip(int slot, std::string text);
  int SlotCount() const { return static_cast<int>(tooltips_.size()); }

 protected:
  void OnMessage(Message& message) override;
  void OnOwnCommand(WORD id, WORD code) override;
  void OnOwnNotify(Message& message, const NMHDR& header) override;

 private:
  std::vector<std::function<void()>> handlers_;
  std::vector<std::string> tooltips_;
  HWND tooltipWindow_ = nullptr;  // the toolbar's own; it is destroyed with the toolbar
};

}  // namespace carvemontrix::ui
