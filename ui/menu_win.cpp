// Menu: building the HMENU tree and serving its items by id.
#include "ui/menu_win.h"

namespace carvemontrix::ui {

// Turns the parsed items into native menus in one pass. built_ runs parallel to items_, both
// indexed by id, and a header always precedes its children, so its submenu handle exists by the
// time they are appended.
Menu::Menu(std::span<const std::string_view> entries)
    : items_(ParseMenuTemplate(entries)), built_(items_.size()), bar_(CreateMenu()) {
  for (const MenuTemplateItem& item : items_) {
    Built& built = built_[item.id];
    built.in = item.parent < 0 ? bar_.get() : built_[item.parent].submenu;
    std::string text = item.shortcut.empty() ? item.text : item.text + "\t" + item.shortcut;
    if (item.separator) {
      AppendMenuA(built.in, MF_SEPARATOR, item.id, nullptr);
    } else if (item.opensSubmenu) {
      built.submenu = CreatePopupMenu();
      AppendMenuA(built.in, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(built.submenu),
                  text.c_str());
    } else {
      AppendMenuA(built.in, MF_STRING | (item.checkMark ? MF_CHECKED : MF_UNCHECKED), item.id,
                  text.c_str());
    }
  }
}

bool Menu::IsChecked(int id) const {
  if (!Valid(id)) return false;
  return (GetMenuState(built_[id].in, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

void Menu::SetChecked(int id, bool checked) {
  if (!Valid(id)) return;
  CheckMenuItem(built_[id].in, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

// Searches by position because a header was appended with its submenu's handle in place of an id.
// For id 12 of the main menu, the match is at position 7, after items 5 to 11.
void Menu::Remove(int id) {
  if (!Valid(id)) return;
  Built& built = built_[id];
  int count = GetMenuItemCount(built.in);
  for (int position = 0; position < count; ++position) {
    bool isItem = built.submenu ? GetSubMenu(built.in, position) == built.submenu
                                : GetMenuItemID(built.in, position) == static_cast<UINT>(id);
    if (!isItem) continue;
    RemoveMenu(built.in, position, MF_BYPOSITION);
    // RemoveMenu detaches a submenu without destroying it, and the bar no longer frees it. Keeping
    // it here lets the items inside still hold their check marks and be chosen.
    if (built.submenu) removedSubmenus_.emplace_back(built.submenu);
    return;
  }
}

void Menu::OnChoose(int id, std::function<void()> handler) {
  if (Valid(id)) built_[id].handler = std::move(handler);
}

void Menu::SetAccelerator(int id, BYTE flags, WORD key) {
  accelerators_.push_back({flags, key, static_cast<WORD>(id)});
  // An accelerator table can't be extended, so each call builds a new one from all the entries so
  // far and releases the previous handle.
  acceleratorTable_.Reset(
      CreateAcceleratorTableA(accelerators_.data(), static_cast<int>(accelerators_.size())));
}

void Menu::Choose(int id) {
  if (!Valid(id)) return;
  // The mark flips before the handler runs, so a handler that calls IsChecked sees the new state.
  if (items_[id].checkMark) SetChecked(id, !IsChecked(id));
  // A copy: the handler may replace itself.
  if (auto handler = built_[id].handler) handler();
}

}  // namespace carvemontrix::ui
