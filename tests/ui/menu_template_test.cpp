// MenuTemplate: the reading rules, and the main window's template with the ids the other parts
// address its items by.
#include "ui/menu_template.h"

#include <gtest/gtest.h>

#include "desktop/main_window_operations.h"
#include "ui/main_menu_template.h"

namespace carvemontrix::ui {
namespace {

using Entries = std::vector<std::string_view>;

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
  EXPECT_EQ(items, expected);
}

TEST(MenuTemplate, TheEmptyTextEndsTheTemplate) {
  Entries entries = {"One", "", "Two"};
  std::vector<MenuTemplateItem> items = ParseMenuTemplate(entries);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, "One");
}

TEST(MenuTemplate, NestedSubmenusAreNumberedInPreOrder) {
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
  ASSERT_EQ(items.size(), 17u);
  const struct {
    int id;
    int parent;
    std::string text;
    bool checkMark;
    bool opensSubmenu;
  } expected[] = {
      {0, -1, "Файл", false, true},
      {1, 0, "Добавить файлы в список", false, false},
      {2, 0, "Добавить файлы из папки без вложенных", false, false},
      {3, 0, "Добавить файлы из папки, включая вложенные", false, false},
      {4, -1, "Коррекция", false, true},
      {5, 4, "Удалять встроенные фреймы <IFRAME>", true, false},
      {6, 4, "Удалять начало внешних ссылок \"http://\"", true, false},
      {7, 4, "Удалять скрипты <SCRIPT>", true, false},
      {8, 4, "", false, false},
      {9, 4, "Сохранять старый файл с расширением *.old", true, false},
      {10, 4, "", false, false},
      {11, 4, "Разрешить повторную обработку", true, false},
      {12, 4, "Del", false, true},
      {13, 12, "Delete", false, false},
      {14, -1, "Справка", false, true},
      {15, 14, "Помощь", false, false},
      {16, 14, "О программе", false, false},
  };
  for (const auto& e : expected) {
    const MenuTemplateItem& item = items[e.id];
    EXPECT_EQ(item.id, e.id);
    EXPECT_EQ(item.parent, e.parent) << e.id;
    EXPECT_EQ(item.text, e.text) << e.id;
    EXPECT_EQ(item.checkMark, e.checkMark) << e.id;
    EXPECT_EQ(item.opensSubmenu, e.opensSubmenu) << e.id;
    EXPECT_EQ(item.separator, e.id == 8 || e.id == 10) << e.id;
  }
  EXPECT_EQ(items[13].shortcut, "Delete");
  EXPECT_EQ(items[kHiddenDeleteHeader].text, "Del");
}

TEST(MainMenuTemplate, IdsAreTheOnesTheBatchPartsAddress) {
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
  for (const auto& c : cases) EXPECT_EQ(items.at(static_cast<int>(c.item)).text, c.text);
}

}  // namespace
}  // namespace carvemontrix::ui
