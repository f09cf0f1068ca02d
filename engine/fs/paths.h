// Paths as text: the separator, joining a folder and a name, a file's name and folder, and the
// names of a relative path. The file layer names what it reaches this way, and so does
// everything above it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace carvemontrix {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Whether `c` separates folder names: "\" and "/" on Windows, "/" elsewhere (a POSIX file name
// may hold a "\").
bool IsPathSeparator(char c);

// The folder's path, a separator unless it already ends in one, and the name. On Windows a
// drive alone ("C:") takes the name as it stands: "C:name" is the name in the drive's current
// folder, as the system reads it.
std::string JoinPath(std::string_view folder, std::string_view name);

// The file's own name: what follows the last separator.
std::string_view FileNameOf(std::string_view path);
// The folder the file's own name is in: the path before the last separator ("." for a bare
// name, the separator itself for a file at the root).
std::string FolderOfFile(std::string_view path);

// The names of a path below a folder, in order, "." and empty ones left out. False, with
// `names` empty, when it names nothing below the folder: no name at all, or a ".." anywhere.
bool SplitRelativePath(std::string_view relative, std::vector<std::string>& names);

}  // namespace carvemontrix
