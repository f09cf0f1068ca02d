#include "engine/fs/win32_io_win.h"

#include <string>

namespace carvemontrix {
namespace {

// The message for `error` in `language`, without its closing line break and full stop; empty
// when the system has none in that language.
std::string MessageText(DWORD error, DWORD language) {
  char* text = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, language, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message(text != nullptr ? text : "", length);
  ::LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

}  // namespace

IoStatus Win32Failure(DWORD error) {
  // English first, like the rest of a report; a system without English messages gives its own.
  std::string message = MessageText(error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  if (message.empty()) message = MessageText(error, 0);
  if (message.empty()) message = "Windows error " + std::to_string(error);
  return IoStatus::SystemError(static_cast<int>(error), std::move(message));
}

}  // namespace carvemontrix
