// MenuTemplate of the main window: 26 entries whose items get the ids every other part uses
// (MenuItem), each tied to its item's text below.
#pragma once

#include <array>
#include <string_view>

#include "desktop/main_window_operations.h"
#include "ui/menu_template.h"

namespace carvemontrix::ui {

inline constexpr std::array<std::string_view, 26> kMainMenuTemplate = {
    "Файл",
    "(",
    "Добавить файлы в список",
    "Добавить файлы из папки без вложенных",
    "Добавить файлы из папки, включая вложенные",
    ")",
    "Коррекция",
    "(",
    "+Удалять встроенные фреймы <IFRAME>",
    "+Удалять начало внешних ссылок \"http://\"",
    "+Удалять скрипты <SCRIPT>",
    "-",
    "+Сохранять старый файл с расширением *.old",
    "-",
    "+Разрешить повторную обработку",
    "Del",
    "(",
    "Delete\tDelete",
    ")",
    ")",
    "Справка",
    "(",
    "Помощь",
    "О программе",
    ")",
    "",
};

// The submenu header that is taken out of the menu at construction; its item keeps working
// through its accelerator.
inline constexpr int kHiddenDeleteHeader = 12;

// Whether `item`'s id is that of the template's item with this text.
constexpr bool MainMenuItemIs(MenuItem item, std::string_view text) {
  return MenuTemplateIdOf(kMainMenuTemplate, text) == static_cast<int>(item);
}

static_assert(MainMenuItemIs(MenuItem::AddFiles, "Добавить файлы в список"));
static_assert(MainMenuItemIs(MenuItem::AddFolder, "Добавить файлы из папки без вложенных"));
static_assert(MainMenuItemIs(MenuItem::AddFolderWithSubfolders,
                             "Добавить файлы из папки, включая вложенные"));
static_assert(MainMenuItemIs(MenuItem::RemoveIframes, "Удалять встроенные фреймы <IFRAME>"));
static_assert(MainMenuItemIs(MenuItem::RemoveHttp, "Удалять начало внешних ссылок \"http://\""));
static_assert(MainMenuItemIs(MenuItem::RemoveScripts, "Удалять скрипты <SCRIPT>"));
static_assert(MainMenuItemIs(MenuItem::KeepOldFile, "Сохранять старый файл с расширением *.old"));
static_assert(MainMenuItemIs(MenuItem::AllowRepeatedProcessing, "Разрешить повторную обработку"));
static_assert(MainMenuItemIs(MenuItem::DeleteSelected, "Delete"));
static_assert(MainMenuItemIs(MenuItem::Help, "Помощь"));
static_assert(MainMenuItemIs(MenuItem::About, "О программе"));
static_assert(MenuTemplateIdOf(kMainMenuTemplate, "Del") == kHiddenDeleteHeader);

}  // namespace carvemontrix::ui
