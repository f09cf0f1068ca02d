// Menu: a menu bar built from a MenuTemplate, its items addressed by their template ids.
//
// A check-mark item's mark is its state: choosing the item toggles the mark before the item's
// handler (if any) runs, and readers ask the menu for the mark when they need it. An item can be
// taken out of the visible menu while it, its submenu and its accelerator go on working.
#pragma once

#include <windows.h>

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "ui/handles_win.h"
#include "ui/menu_template.h"

namespace carvemontrix::ui {

class Menu {
 public:
  explicit Menu(std::span<const std::string_view> entries);
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  HMENU bar() const { return bar_.get(); }

  bool IsChecked(int id) const;
  void SetChecked(int id, bool checked);
  // Takes the item out of the menu it stands in; it stays this menu's, with its submenu.
  void Remove(int id);
  void OnChoose(int id, std::function<void()> handler);
  // A key that chooses the item wherever the accelerators are translated.
  void SetAccelerator(int id, BYTE flags, WORD key);
  HACCEL accelerators() const { return acceleratorTable_.get(); }

  // The item was chosen (a menu click or its accelerator).
  void Choose(int id);

 private:
  struct Built {
    HMENU in = nullptr;       // the menu the item stands in
    HMENU submenu = nullptr;  // the menu it opens, if a header
    std::function<void()> handler;
  };
  bool Valid(int id) const { return id >= 0 && id < static_cast<int>(items_.size()); }

  std::vector<MenuTemplateItem> items_;
  std::vector<Built> built_;
  OwnedMenu bar_;
  std::vector<OwnedMenu> removedSubmenus_;  // no longer destroyed with the bar
  std::vector<ACCEL> accelerators_;
  OwnedAccelerators acceleratorTable_;
};

}  // namespace carvemontrix::ui
