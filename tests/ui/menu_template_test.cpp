// MenuTemplate: the reading rules, and the main window's template with the ids the other parts
// address its items by.
#include "ui/menu_template.h"

#include <gtest/gtest.h>

#include "desktop/main_window_operations.h"
#include "ui/main_menu_template.h"

namespace carvemontrix::ui {
namespace {

using Entries = std::vector<std::string_view>;

// Covers the whole notation in one template. "(" makes the item before it the parent of what
// follows, ")" returns to the level above, "+" sets the mark, "-" is a separator and a tab splits
// off the shortcut. Brackets take no id but separators do, so "Plain" is 3.
TEST(MenuTemplate, BracketsSeparatorsChecksAndShortcuts) {
  Entries entries = {"File", "(", "+Checked", "-", "Plain\tCtrl+P", ")", "Help", ""};
  std::vector<MenuTemplateItem> items = ParseMenuTemplate(entries);
  std::vector<MenuTemplateItem> expected = {
      {.id = 0, .parent = -1, .text = "File", .opensSubmenu = true},
      {.id = 1, .parent = 0, .text = "Checked", .checkMark = true},
      {.id = 2, .parent = 0, .separator = true},
      {.id = 3, .parent = 0, .text = "Plain", .shortcut = "Ctrl+P"},
      {.id = 4, .parent = -1, .text = "Help"},
  };
  // Whole items are compared, so the fields left out above must hold their defaults, such as an
  // empty shortcut.
  EXPECT_EQ(items, expected);
}

TEST(MenuTemplate, TheEmptyTextEndsTheTemplate) {
  // "Two" follows the empty text and must not be read, although it is a valid entry.
  Entries entries = {"One", "", "Two"};
  std::vector<MenuTemplateItem> items = ParseMenuTemplate(entries);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, "One");
}

TEST(MenuTemplate, NestedSubmenusAreNumberedInPreOrder) {
  // An id is given as soon as an item is read, so C gets 2 before its parent's sibling D gets 3.
  // The first ")" closes B's submenu, which puts D back under A with parent 0.
  Entries entries = {"A", "(", "B", "(", "C", ")", "D", ")", "E", ""};
  std::vector<MenuTemplateItem> items = ParseMenuTemplate(entries);
  ASSERT_EQ(items.size(), 5u);
  const struct {
    std::string text;
    int parent;
  } expected[] = {{"A", -1}, {"B", 0}, {"C", 1}, {"D", 0}, {"E", -1}};
  for (int id = 0; id < 5; ++id) {
    EXPECT_EQ(items[id].id, id);
    EXPECT_EQ(items[id].text, expected[id].text);
    EXPECT_EQ(items[id].parent, expected[id].parent) << expected[id].text;
  }
}

TEST(MenuTemplate, UnmatchedBracketsAreRefused) {
  // The rule behind these cases: "(" must directly follow an item that can open a submenu, ")"
  // needs one that is open, and none may be left open at the end. A breach throws instead of
  // giving a partial list.
  const Entries cases[] = {
      {"(", "A", ")"},      // opens nothing
      {"A", ")", ""},       // closes nothing
      {"A", "(", "B", ""},  // never closed
      {"-", "(", ")", ""},  // a separator has no submenu
      {"A", "(", "(", ""},  // opened twice
  };
  for (const Entries& entries : cases) {
    EXPECT_THROW(ParseMenuTemplate(entries), std::invalid_argument) << entries.size();
  }
}

TEST(MainMenuTemplate, SeventeenItemsWithTheirIdsTextsAndMarks) {
  std::vector<MenuTemplateItem> items = ParseMenuTemplate(kMainMenuTemplate);
  // The count takes in the titles, both separators, and the "Del" header with its "Delete" item,
  // which the visible menu leaves out.
  ASSERT_EQ(items.size(), 17u);
  // checkMark records the "+" in the template, not the state at the start: ids 9 and 11 have it,
  // though the window opens with both options switched off.
  const struct {
    int id;
    int parent;
    std::string text;
    bool checkMark;
    bool opensSubmenu;
  } expected[] = {
      {.id = 0, .parent = -1, .text = "Файл", .checkMark = false, .opensSubmenu = true},
      {.id = 1,
       .parent = 0,
       .text = "Добавить файлы в список",
       .checkMark = false,
       .opensSubmenu = false},
      {.id = 2,
       .parent = 0,
       .text = "Добавить файлы из папки без вложенных",
       .checkMark = false,
       .opensSubmenu = false},
      {.id = 3,
       .parent = 0,
       .text = "Добавить файлы из папки, включая вложенные",
       .checkMark = false,
       .opensSubmenu = false},
      {.id = 4, .parent = -1, .text = "Коррекция", .checkMark = false, .opensSubmenu = true},
      {.id = 5,
       .parent = 4,
       .text = "Удалять встроенные фреймы <IFRAME>",
       .checkMark = true,
       .opensSubmenu = false},
      {.id = 6,
       .parent = 4,
       .text = "Удалять начало внешних ссылок \"http://\"",
       .checkMark = true,
       .opensSubmenu = false},
      {.id = 7,
       .parent = 4,
       .text = "Удалять скрипты <SCRIPT>",
       .checkMark = true,
       .opensSubmenu = false},
      {.id = 8, .parent = 4, .text = "", .checkMark = false, .opensSubmenu = false},
      {.id = 9,
       .parent = 4,
       .text = "Сохранять старый файл с расширением *.old",
       .checkMark = true,
       .opensSubmenu = false},
      {.id = 10, .parent = 4, .text = "", .checkMark = false, .opensSubmenu = false},
      {.id = 11,
       .parent = 4,
       .text = "Разрешить повторную обработку",
       .checkMark = true,
       .opensSubmenu = false},
      {.id = 12, .parent = 4, .text = "Del", .checkMark = false, .opensSubmenu = true},
      {.id = 13, .parent = 12, .text = "Delete", .checkMark = false, .opensSubmenu = false},
      {.id = 14, .parent = -1, .text = "Справка", .checkMark = false, .opensSubmenu = true},
      {.id = 15, .parent = 14, .text = "Помощь", .checkMark = false, .opensSubmenu = false},
      {.id = 16, .parent = 14, .text = "О программе", .checkMark = false, .opensSubmenu = false},
  };
  for (const auto& e : expected) {
    // An item's id is also its index in the parsed list, so it can be looked up directly.
    const MenuTemplateItem& item = items[e.id];
    EXPECT_EQ(item.id, e.id);
    EXPECT_EQ(item.parent, e.parent) << e.id;
    EXPECT_EQ(item.text, e.text) << e.id;
    EXPECT_EQ(item.checkMark, e.checkMark) << e.id;
    EXPECT_EQ(item.opensSubmenu, e.opensSubmenu) << e.id;
    EXPECT_EQ(item.separator, e.id == 8 || e.id == 10) << e.id;
  }
  // This shortcut is why the hidden item stays in the template. Its place counts as well: without
  // entries 12 and 13, Help and About would move from 15 and 16 to 13 and 14.
  EXPECT_EQ(items[13].shortcut, "Delete");
  EXPECT_EQ(items[kHiddenDeleteHeader].text, "Del");
}

TEST(MenuTemplate, IdOfATextIsTheIdItsItemIsParsedWith) {
  // A round trip over the real template: parse it, then look up each text. It passes only while no
  // two items share a text, because a lookup by text can give just one id.
  for (const MenuTemplateItem& item : ParseMenuTemplate(kMainMenuTemplate)) {
    // Separators have an empty text, which the lookup does not find, as the cases below show.
    if (item.separator) continue;
    EXPECT_EQ(MenuTemplateIdOf(kMainMenuTemplate, item.text), item.id) << item.text;
  }
  // The lookup compares the text as parsed, without "+" and without the tab and shortcut, so
  // "Checked" is found and the raw spellings give -1. "Plain" is 3 because the separator before it
  // uses up 2.
  const std::string_view checked[] = {"Menu", "(", "+Checked\tCtrl+C", "-", "Plain", ")", ""};
  const struct {
    std::string_view text;
    int id;
  } cases[] = {
      {"Menu", 0}, {"Checked", 1}, {"Plain", 3},    {"+Checked", -1}, {"Checked\tCtrl+C", -1},
      {"-", -1},   {"", -1},       {"Missing", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(MenuTemplateIdOf(checked, c.text), c.id) << c.text;
}

TEST(MainMenuTemplate, IdsAreTheOnesTheBatchPartsAddress) {
  // The MenuItem values are fixed numbers that must match positions in the template. An entry
  // added or removed there shifts the ids after it, and commands would then reach the wrong items;
  // this test catches that.
  std::vector<MenuTemplateItem> items = ParseMenuTemplate(kMainMenuTemplate);
  const struct {
    MenuItem item;
    std::string text;
  } cases[] = {
      {MenuItem::AddFiles, "Добавить файлы в список"},
      {MenuItem::AddFolder, "Добавить файлы из папки без вложенных"},
      {MenuItem::AddFolderWithSubfolders, "Добавить файлы из папки, включая вложенные"},
      {MenuItem::RemoveIframes, "Удалять встроенные фреймы <IFRAME>"},
      {MenuItem::RemoveHttp, "Удалять начало внешних ссылок \"http://\""},
      {MenuItem::RemoveScripts, "Удалять скрипты <SCRIPT>"},
      {MenuItem::KeepOldFile, "Сохранять старый файл с расширением *.old"},
      {MenuItem::AllowRepeatedProcessing, "Разрешить повторную обработку"},
      {MenuItem::DeleteSelected, "Delete"},
      {MenuItem::Help, "Помощь"},
      {MenuItem::About, "О программе"},
  };
  // at() throws when a value lies beyond the end of the list, so a template that is too short
  // fails the test instead of reading outside it.
  for (const auto& c : cases) EXPECT_EQ(items.at(static_cast<int>(c.item)).text, c.text);
}

}  // namespace
}  // namespace carvemontrix::ui
