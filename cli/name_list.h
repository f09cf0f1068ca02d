// The lists of names of --files-from: each a file, or standard input for "-", of paths one a
// line, or ended by NUL bytes with -0 (as find -print0 writes them). Each name read is a PATH
// as if it were given on the command line after the others, and goes through every check a
// named path does; the list only spares the command line's length.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fs/file_system.h"

namespace carvemontrix {

// The names in `text`, in order; empty names (a blank line, the separator that ends the last
// name) say nothing. False, with `error` set, for a line-separated list that holds a NUL byte:
// a list find -print0 wrote, read without -0, would otherwise be taken as one odd name.
bool SplitNameList(std::string_view text, bool nulSeparated, std::vector<std::string>& names,
                   std::string& error);

struct NameListResult {
  int exitCode = 0;   // 0 when every list was read; otherwise the run's exit code
  std::string error;  // set when exitCode is not 0: which list and why
};

// Appends the names of each list in `lists` to `names`, each list no larger than `limit`.
NameListResult ReadNameLists(FileSystem& files, std::istream* input,
                             const std::vector<std::string>& lists, bool nulSeparated,
                             std::uint64_t limit, std::vector<std::string>& names);

}  // namespace carvemontrix
