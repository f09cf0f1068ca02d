// Toolbar: buttons, image lists, enabling, clicks and tooltips.
#include "ui/toolbar_win.h"

#include <algorithm>

namespace carvemontrix::ui {
namespace {

// NMTTDISPINFO holds 80 characters; the text is cut to what fits with its terminating zero.
constexpr std::size_t kTooltipLength = 79;

}  // namespace

Toolbar::Toolbar(Window& parent, const Bounds& bounds, DWORD style, std::span<const Slot> slots)
    : Window(&parent), handlers_(slots.size()), tooltips_(slots.size()) {
  CreateStock(
      {.className = TOOLBARCLASSNAMEA, .style = WS_CHILD | WS_VISIBLE | style, .bounds = bounds});
  SendMessageA(hwnd(), TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  std::vector<TBBUTTON> buttons;
  for (std::size_t slot = 0; slot < slots.size(); ++slot) {
    TBBUTTON button{};
    button.iBitmap = slots[slot].separator ? 0 : slots[slot].image;
    button.idCommand = static_cast<int>(slot);
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = slots[slot].separator ? BTNS_SEP : BTNS_BUTTON;
    button.iString = -1;  // image only
    buttons.push_back(button);
  }
  SendMessageA(hwnd(), TB_ADDBUTTONSA, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
  tooltipWindow_ = reinterpret_cast<HWND>(SendMessageA(hwnd(), TB_GETTOOLTIPS, 0, 0));
  AdoptNotifications(tooltipWindow_);
}

void Toolbar::SetImageLists(HIMAGELIST normal, HIMAGELIST disabled, HIMAGELIST hot) {
  SendMessageA(hwnd(), TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(normal));
  SendMessageA(hwnd(), TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(disabled));
  SendMessageA(hwnd(), TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(hot));
  SendMessageA(hwnd(), TB_AUTOSIZE, 0, 0);
}

void Toolbar::AddStyle(DWORD style) {
  DWORD now = static_cast<DWORD>(SendMessageA(hwnd(), TB_GETSTYLE, 0, 0));
  SendMessageA(hwnd(), TB_SETSTYLE, 0, now | style);
  InvalidateRect(hwnd(), nullptr, TRUE);
}

void Toolbar::EnableSlot(int slot, bool enabled) {
  SendMessageA(hwnd(), TB_ENABLEBUTTON, slot, MAKELONG(enabled ? TRUE : FALSE, 0));
}

bool Toolbar::IsSlotEnabled(int slot) const {
  return SendMessageA(hwnd(), TB_ISBUTTONENABLED, slot, 0) != 0;
}

void Toolbar::SetTooltip(int slot, std::string text) {
  if (slot >= 0 && slot < SlotCount()) tooltips_[slot] = std::move(text);
}

void Toolbar::OnMessage(Message& message) {
  if (message.id == WM_DESTROY) ReleaseAdopted(tooltipWindow_);
  Window::OnMessage(message);
}

void Toolbar::OnClick(int slot, std::function<void()> handler) {
  if (slot >= 0 && slot < SlotCount()) handlers_[slot] = std::move(handler);
}

void Toolbar::OnOwnCommand(WORD id, WORD) {
  // The toolbar sends the command only for an enabled button. A copy: the handler may run a
  // whole processing run, during which the slot's handler could be replaced.
  if (id >= handlers_.size()) return;
  if (auto handler = handlers_[id]) handler();
}

void Toolbar::OnOwnNotify(Message& message, const NMHDR& header) {
  if (header.idFrom >= tooltips_.size()) return;
  const std::string& text = tooltips_[header.idFrom];
  std::size_t length = std::min(text.size(), kTooltipLength);
  if (header.code == TTN_GETDISPINFOA) {
    auto& info = *reinterpret_cast<NMTTDISPINFOA*>(message.lParam);
    std::copy_n(text.data(), length, info.szText);
    info.szText[length] = '\0';
    info.lpszText = info.szText;
    info.hinst = nullptr;
    message.Handle();
  } else if (header.code == TTN_GETDISPINFOW) {
    // In case the tooltip asks in UTF-16 after all: the texts are in the ANSI code page.
    auto& info = *reinterpret_cast<NMTTDISPINFOW*>(message.lParam);
    int written = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(length), info.szText,
                                      static_cast<int>(kTooltipLength));
    info.szText[written] = L'\0';
    info.lpszText = info.szText;
    info.hinst = nullptr;
    message.Handle();
  }
}

}  // namespace carvemontrix::ui
