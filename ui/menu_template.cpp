// MenuTemplate: reading the list of texts into the menu tree's items.
#include "ui/menu_template.h"

#include <stdexcept>

namespace carvemontrix::ui {

// Works in one pass, with a stack of open headers whose top is the parent of the next item.
// Brackets add no item, so an id is the item's index in the result: "A", "(", "B", ")", "C" gives
// A id 0 under -1, B id 1 under 0, C id 2 under -1.
std::vector<MenuTemplateItem> ParseMenuTemplate(std::span<const std::string_view> entries) {
  std::vector<MenuTemplateItem> items;
  std::vector<int> openSubmenus;  // the headers whose submenus the next items stand in
  for (std::string_view entry : entries) {
    if (entry.empty()) break;
    if (entry == "(") {
      if (items.empty() || items.back().separator || items.back().opensSubmenu) {
        throw std::invalid_argument("menu template: \"(\" without an item to open");
      }
      items.back().opensSubmenu = true;
      openSubmenus.push_back(items.back().id);
      continue;
    }
    if (entry == ")") {
      if (openSubmenus.empty()) throw std::invalid_argument("menu template: \")\" closes nothing");
      openSubmenus.pop_back();
      continue;
    }
    MenuTemplateItem item;
    item.id = static_cast<int>(items.size());
    item.parent = openSubmenus.empty() ? -1 : openSubmenus.back();
    if (entry == "-") {
      item.separator = true;
    } else {
      // The entry isn't empty here, as the loop has already ended on an empty one, so front() is
      // valid.
      if (entry.front() == '+') {
        item.checkMark = true;
        entry.remove_prefix(1);
      }
      std::string_view::size_type tab = entry.find('\t');
      // Without a tab, the position is npos and substr takes the whole entry; "Delete\tDelete"
      // gives text and shortcut "Delete".
      item.text = std::string(entry.substr(0, tab));
      if (tab != std::string_view::npos) item.shortcut = std::string(entry.substr(tab + 1));
    }
    items.push_back(std::move(item));
  }
  if (!openSubmenus.empty()) throw std::invalid_argument("menu template: a submenu is not closed");
  return items;
}

}  // namespace carvemontrix::ui
