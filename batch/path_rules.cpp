#include "batch/path_rules.h"

#include <array>

#include "engine/text/text_search.h"

namespace carvemontrix {

bool IsPathSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path += folder;
  if (!path.empty() && !IsPathSeparator(path.back())) path += kPathSeparator;
  path += name;
  return path;
}

std::string_view FileNameOf(std::string_view path) {
  std::size_t start = path.size();
  while (start > 0 && !IsPathSeparator(path[start - 1])) --start;
  return path.substr(start);
}

std::string FolderOfFile(std::string_view path) {
  std::size_t end = path.size() - FileNameOf(path).size();
  if (end == 0) return ".";
  while (end > 1 && IsPathSeparator(path[end - 2])) --end;  // "a//b" is in "a"
  return std::string(path.substr(0, end == 1 ? 1 : end - 1));
}

std::string_view ExtensionOf(std::string_view path) {
  const std::string_view name = FileNameOf(path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

namespace {

template <std::size_t N>
bool IsOneOf(std::string_view extension, const std::array<std::string_view, N>& names) {
  for (std::string_view name : names) {
    if (extension.size() == name.size() &&
        EqualIgnoringCase(extension.data(), name.data(), name.size()))
      return true;
  }
  return false;
}

}  // namespace

bool IsAcceptedExtension(std::string_view extension) {
  static constexpr std::array<std::string_view, 6> kAccepted = {".htm",   ".html",  ".dhtml",
                                                                ".shtml", ".phtml", ".mht"};
  return IsOneOf(extension, kAccepted);
}

bool IsWebArchiveExtension(std::string_view extension) {
  static constexpr std::array<std::string_view, 2> kArchives = {".mht", ".mhtml"};
  return IsOneOf(extension, kArchives);
}

}  // namespace carvemontrix
