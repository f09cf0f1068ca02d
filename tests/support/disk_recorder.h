// RecordDiskOperations: the calls by which a run changes what is on disk, in the order they
// took effect, as a crash replayer needs them to build the disk after any of them.
//
// The test program that uses this is linked with the linker's --wrap for each call named below
// (tests/CMakeLists.txt), so every such call the engine makes reaches the system through a
// recorder first; the harness's own file work goes through the C++ library, which is not
// wrapped. Files and folders are named by their inode numbers, as the disk knows them. POSIX
// only.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace carvemontrix::test {

using Inode = std::uint64_t;

// What a file's inode holds besides its bytes.
struct InodeAttributes {
  mode_t mode = 0;  // the type and the permission bits
  uid_t owner = 0;
  gid_t group = 0;
  std::int64_t modifiedNs = 0;
  std::map<std::string, std::string> extended;

  bool operator==(const InodeAttributes&) const = default;
};

struct DiskOperation {
  enum Kind {
    MakeFile,    // openat made `inode` (O_CREAT), named `name` in `folder`, or nameless (O_TMPFILE)
    MakeFolder,  // mkdirat made the folder `inode`, named `name` in `folder`
    Write,       // writev put `bytes` at `offset` of `inode`
    SetAttributes,  // fchmod, fchown, fsetxattr, fremovexattr, futimens: `attributes` now
    Sync,           // fsync of the file or folder `inode`
    Link,           // linkat gave `inode` the name `name` in `folder`
    Rename,         // renameat moved `name` in `folder` to `newName` in `newFolder`
    Exchange,       // renameat2 swapped what `name` and `newName` in `folder` stand for
    Unlink,         // unlinkat removed `name` from `folder`
  };
  Kind kind = Sync;
  Inode inode = 0;
  Inode folder = 0;
  std::string name;
  Inode newFolder = 0;
  std::string newName;
  std::uint64_t offset = 0;
  std::string bytes;
  InodeAttributes attributes;  // MakeFile, MakeFolder, Write (its time), SetAttributes
};

// The attributes the system gives `fd`'s inode now, extended attributes included.
InodeAttributes AttributesOf(int fd);

// Runs `run` and returns every operation that changed the disk while it ran, from any thread.
std::vector<DiskOperation> RecordDiskOperations(const std::function<void()>& run);

}  // namespace carvemontrix::test
