// MenuTemplate: a menu written as a list of texts, so that the whole menu reads in one place and
// is tested without a window.
//
// Rules: "(" opens the submenu of the item just before it and ")" closes the current one (neither
// is an item); "-" is a separator; a leading "+" makes a check-mark item that starts checked; a
// TAB separates the item's text from the shortcut text shown at its right; the empty text ends
// the template. Every item, submenu headers and separators included, gets as its id its place
// among the items in template order, from 0: a pre-order numbering of the menu tree.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace carvemontrix::ui {

struct MenuTemplateItem {
  int id = 0;
  int parent = -1;  // the id of the submenu header it stands in; -1 on the menu bar
  std::string text{};
  std::string shortcut{};
  bool separator = false;
  bool checkMark = false;  // a check-mark item; it starts checked
  bool opensSubmenu = false;

  bool operator==(const MenuTemplateItem&) const = default;
};

// The items in id order. A bracket that opens nothing or closes nothing is a fault of the
// program's own template and throws std::invalid_argument (at compile time where the template
// is read in a constant expression).
constexpr std::vector<MenuTemplateItem> ParseMenuTemplate(
    std::span<const std::string_view> entries) {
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
      if (entry.front() == '+') {
        item.checkMark = true;
        entry.remove_prefix(1);
      }
      std::string_view::size_type tab = entry.find('\t');
      item.text = std::string(entry.substr(0, tab));
      if (tab != std::string_view::npos) item.shortcut = std::string(entry.substr(tab + 1));
    }
    items.push_back(std::move(item));
  }
  if (!openSubmenus.empty()) throw std::invalid_argument("menu template: a submenu is not closed");
  return items;
}

// The id of the item whose text is `text`, check mark and shortcut left out; -1 when no item
// has it. Read in a static_assert, it ties the ids the program uses to the template.
constexpr int MenuTemplateIdOf(std::span<const std::string_view> entries, std::string_view text) {
  for (const MenuTemplateItem& item : ParseMenuTemplate(entries)) {
    if (!item.separator && item.text == text) return item.id;
  }
  return -1;
}

}  // namespace carvemontrix::ui
