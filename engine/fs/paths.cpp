/*
 * Cuts and joins paths purely as text, without asking the file system about them. IsPathSeparator
 * decides where the cuts fall. FolderOfFile works from what FileNameOf leaves over, so both agree
 * on where the name starts.
 */
#include "engine/fs/paths.h"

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
#ifdef _WIN32
  const bool endsInADrive = !path.empty() && path.back() == ':';
#else
  const bool endsInADrive = false;
#endif
  // An empty folder gets no separator: "/name" would be at the root.
  if (!path.empty() && !IsPathSeparator(path.back()) && !endsInADrive) path += kPathSeparator;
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
  // Here end still counts one separator: "a/b" has 2 and keeps "a", "/b" has 1 and keeps "/".
  return std::string(path.substr(0, end == 1 ? 1 : end - 1));
}

bool SplitRelativePath(std::string_view relative, std::vector<std::string>& names) {
  names.clear();
  std::size_t start = 0;
  // Goes one step past the last character, so that a final name with no separator behind it is
  // taken too.
  for (std::size_t i = 0; i <= relative.size(); ++i) {
    if (i < relative.size() && !IsPathSeparator(relative[i])) continue;
    const std::string_view name = relative.substr(start, i - start);
    start = i + 1;
    if (name == "..") {
      names.clear();
      return false;
    }
    if (!name.empty() && name != ".") names.emplace_back(name);
  }
  return !names.empty();
}

}  // namespace carvemontrix
