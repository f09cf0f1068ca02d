/*
 * Walks a folder tree and records each entry's type, rights, owner and content under its relative
 * path. TreeContents reduces the same walk to contents alone, so both views agree on what a tree
 * holds.
 */
#include "tests/support/tree_snapshot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace carvemontrix::test {

namespace fs = std::filesystem;

void PrintTo(const TreeEntry& entry, std::ostream* out) {
  *out << entry.bytes.size() << " bytes, mode " << std::oct << entry.mode << std::dec << ", owner "
       << entry.owner << ":" << entry.group << ", time " << entry.modifiedNs;
}

TreeSnapshot SnapshotTree(const fs::path& root) {
  TreeSnapshot tree;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    struct stat status {};
    // lstat describes a link itself, so a link whose target is gone is recorded too.
    const int statted = ::lstat(item.path().c_str(), &status);
    EXPECT_EQ(statted, 0) << item.path();  // listed a moment ago
    if (statted != 0) continue;
    TreeEntry entry;
    entry.mode = status.st_mode;
    entry.owner = status.st_uid;
    entry.group = status.st_gid;
    if (S_ISREG(status.st_mode)) {
      entry.bytes = ReadFile(item.path());
      // Seconds become nanoseconds in 64 bits: 2 s and 5 ns give 2000000005.
      entry.modifiedNs = std::int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
    } else if (S_ISLNK(status.st_mode)) {
      entry.bytes = "-> " + fs::read_symlink(item.path()).string();
    } else if (S_ISDIR(status.st_mode)) {
      entry.bytes = "/";
    }
    // Worked out on the path's text alone: fs::relative would resolve a link and file it under its
    // target's name.
    tree[item.path().lexically_relative(root).string()] = entry;
  }
  return tree;
}

std::map<std::string, std::string> TreeContents(const fs::path& root) {
  std::map<std::string, std::string> contents;
  for (const auto& [name, entry] : SnapshotTree(root)) contents[name] = entry.bytes;
  return contents;
}

}  // namespace carvemontrix::test
