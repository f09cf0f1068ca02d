// MenuTemplate of the main window: 26 entries whose items get the ids every other part uses
// (MenuItem): 1-3 add files, 5-11 the cleaning options, 13 delete (under the hidden item 12),
// 15 help, 16 About.
#pragma once

#include <array>
#include <string_view>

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

}  // namespace carvemontrix::ui
