// Loading and saving a buffer by path, for tests that care about the buffer and not the step:
// the file's folder is opened, then the file in it, or a new file committed over its name.
#pragma once

#include <string>

#include "engine/fs/file_system.h"
#include "engine/fs/io_status.h"
#include "engine/text/edit_buffer.h"

namespace carvemontrix::test {

// A file that cannot be opened leaves the buffer as it was.
IoStatus LoadPath(EditBuffer& buffer, FileSystem& files, const std::string& path);
// Creates the file or replaces it whole, with what a new file gets.
IoStatus SavePath(EditBuffer& buffer, FileSystem& files, const std::string& path);

}  // namespace carvemontrix::test
