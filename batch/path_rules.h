// The path rules the batch and the command-line cleaner share: the separator, joining a folder
// and a name, a file's name, folder and extension, and the extensions a folder scan accepts.
#pragma once

#include <string>
#include <string_view>

namespace carvemontrix {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Whether `c` separates folder names: "\" and "/" on Windows, "/" elsewhere (a POSIX file name
// may hold a "\").
bool IsPathSeparator(char c);

// The folder's path, a separator unless it already ends in one, and the name.
std::string JoinPath(std::string_view folder, std::string_view name);

// The file's own name: what follows the last separator.
std::string_view FileNameOf(std::string_view path);
// The folder the file's own name is in: the path before the last separator ("." for a bare
// name, the separator itself for a file at the root).
std::string FolderOfFile(std::string_view path);

// The characters from the last "." of the file's own name to its end, the "." included; empty
// when the name holds no ".". Dots in folder names do not count, so "site/example.com/index"
// has no extension and "example.com/readme" cannot be taken for a ".com" file.
std::string_view ExtensionOf(std::string_view path);

// Whether a folder scan takes a file with this extension: ".htm", ".html", ".dhtml", ".shtml",
// ".phtml" or ".mht", letters compared without regard to case.
bool IsAcceptedExtension(std::string_view extension);
// Whether the extension names a saved web archive: ".mht", or ".mhtml" as today's browsers name
// one, letters compared without regard to case.
bool IsWebArchiveExtension(std::string_view extension);

}  // namespace carvemontrix
