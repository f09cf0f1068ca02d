// The path rules the batch and the command-line cleaner share on top of the file layer's paths
// (engine/fs/paths.h, joining and splitting): a file's extension and what it makes of a file.
#pragma once

#include <string>
#include <string_view>

#include "engine/fs/paths.h"

namespace carvemontrix {

// The characters from the last "." of the file's own name to its end, the "." included; empty
// when the name holds no ".". Dots in folder names do not count, so "site/example.com/index"
// has no extension and "example.com/readme" cannot be taken for a ".com" file.
std::string_view ExtensionOf(std::string_view path);

// What a file's extension makes of it: a page, or a saved web archive.
enum class FileKind { Page, WebArchive };

struct KnownExtension {
  std::string_view extension;  // with its ".", in lower case
  FileKind kind;
  // A folder scan takes it; one without takes it only when asked (ScanOptions::withMhtml).
  bool scannedAlways;
};

// Every extension the programs know: what a folder scan takes, and which cleaner a file gets
// (a web archive's, or the page cleaner, which hands on a page that holds an archive). ".mhtml"
// is how today's browsers name an archive; the desktop program's scan leaves it out.
inline constexpr KnownExtension kKnownExtensions[] = {
    {".htm", FileKind::Page, true},          {".html", FileKind::Page, true},
    {".dhtml", FileKind::Page, true},        {".shtml", FileKind::Page, true},
    {".phtml", FileKind::Page, true},        {".mht", FileKind::WebArchive, true},
    {".mhtml", FileKind::WebArchive, false},
};

// ".htm, .html, ... and .mhtml": every known extension, as the documents list them.
std::string KnownExtensionsInProse();

// The row of kKnownExtensions for this extension, letters compared without regard to case;
// null for every other.
const KnownExtension* FindKnownExtension(std::string_view extension);

// Whether every folder scan takes a file with this extension.
bool IsAcceptedExtension(std::string_view extension);
// Whether the extension names a saved web archive.
bool IsWebArchiveExtension(std::string_view extension);

}  // namespace carvemontrix
