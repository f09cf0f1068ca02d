// The texts of the open dialog: the filter in, the choice out.
#include "ui/open_dialog_texts.h"

#include <algorithm>
#include <cstring>

namespace carvemontrix::ui {

std::string OpenDialogFilter(std::string_view filter) {
  std::string list(filter);
  std::replace(list.begin(), list.end(), '|', '\0');
  list.push_back('\0');
  return list;
}

std::string OpenDialogAnswer(const char* buffer, std::size_t size) {
  std::string answer;
  std::size_t position = 0;
  while (position < size && buffer[position] != '\0') {
    std::size_t length = strnlen(buffer + position, size - position);
    if (!answer.empty()) answer.push_back('\r');
    answer.append(buffer + position, length);
    position += length + 1;
  }
  return answer;
}

}  // namespace carvemontrix::ui
