// SnapshotTree: every file, link and folder below a folder as lstat and its bytes show it, by
// its path relative to the folder; what the command-line tests compare to show what a run
// changed and what it left as it was. POSIX only.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include "tests/support/temp_folder.h"

namespace carvemontrix::test {

struct TreeEntry {
  std::string bytes;  // a file's bytes, "-> X" for a link to X, "/" for a folder
  mode_t mode = 0;    // the type and the permission bits
  uid_t owner = 0;
  gid_t group = 0;
  std::int64_t modifiedNs = 0;  // of a file; 0 for anything else

  bool operator==(const TreeEntry&) const = default;
};

void PrintTo(const TreeEntry& entry, std::ostream* out);

using TreeSnapshot = std::map<std::string, TreeEntry>;

TreeSnapshot SnapshotTree(const std::filesystem::path& root);
// Only the bytes, link targets and folders, for trees made apart, whose owners and times differ.
std::map<std::string, std::string> TreeContents(const std::filesystem::path& root);

}  // namespace carvemontrix::test
