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
// program's own template and throws std::invalid_argument.
std::vector<MenuTemplateItem> ParseMenuTemplate(std::span<const std::string_view> entries);

}  // namespace carvemontrix::ui
