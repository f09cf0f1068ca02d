// A file the user names for the run's own use, beside the trees it cleans: a list read whole,
// or a new file written once. Both go through the file layer, so that a name in a folder others
// can write leads nowhere it should not: a link is followed only under the layer's rule when
// read, and never written through.
#pragma once

#include <cstdint>
#include <string>

#include "engine/fs/file_system.h"

namespace carvemontrix {

// Reads the regular file `path` whole into `text`; one larger than `maxSize` is refused unread.
IoStatus ReadNamedFile(FileSystem& files, const std::string& path, std::uint64_t maxSize,
                       std::string& text);

// Fails, saying so, when anything (a file, a folder, a link, a FIFO) stands at `path` already,
// or its folder cannot be opened: a new file is never put over something there.
IoStatus CheckNewFile(FileSystem& files, const std::string& path);

// Writes `text` as the new file `path`, readable by the user alone: to a temporary file in its
// folder, which takes the name only while nothing stands there (CheckNewFile just before).
IoStatus WriteNewFile(FileSystem& files, const std::string& path, std::string_view text, bool sync);

}  // namespace carvemontrix
