// A file the user names for the run's own use, beside the trees it cleans: a list read whole
// (the keep-list, a list of names, the well-known services), or a file written whole (the
// keep-list's draft, the metrics of a check). Both go through the file layer, so that a name in a
// folder others can write leads nowhere it should not: a link is followed only under the layer's
// rule when read, and never written through; a FIFO or device is refused without waiting on it.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "engine/fs/file_system.h"

namespace carvemontrix {

// Whose file is obeyed: a list of names decides which files the run rewrites, so it must be
// the running user's or root's; a keep-list only which fragments stay.
enum class InputOwner { Anyone, RunningUserOrRoot };

// Reads the regular file `path` whole into `text`. One that anyone may write is refused, and
// with InputOwner::RunningUserOrRoot one that another user owns; as is one larger than `limit`,
// before it is read (such a text is held whole: it takes its share of what --max-size allows).
IoStatus ReadNamedFile(FileSystem& files, const std::string& path, InputOwner owner,
                       std::uint64_t limit, std::string& text);

// Reads standard input whole, no further than `limit`.
IoStatus ReadInputStream(std::istream& in, std::uint64_t limit, std::string& text);

// Fails, saying so, when anything (a file, a folder, a link, a FIFO) stands at `path` already,
// or its folder cannot be opened: a new file is never put over something there.
IoStatus CheckNewFile(FileSystem& files, const std::string& path);

// How a file the run writes for itself takes its name.
enum class NameTaking {
  NewOnly,    // only while nothing stands there: the keep-list's draft
  Replacing,  // in the place of what is there (a link is replaced, never written through)
};

// Writes `text` as the file `path`, the running user's with permission bits `mode` whatever the
// umask: to a temporary file in its folder that takes the name at the end, so that the name
// holds the old file or the whole new one. The error says which step failed.
IoStatus WriteNamedFile(FileSystem& files, const std::string& path, std::string_view text,
                        std::uint32_t mode, NameTaking taking, bool sync);

}  // namespace carvemontrix
