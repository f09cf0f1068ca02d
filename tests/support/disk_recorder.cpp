// The recorders the linker puts in front of the system's calls (--wrap=NAME makes the engine's
// NAME call __wrap_NAME, and __real_NAME the system's). Outside a recording each passes its call
// straight on. During one, calls are taken one at a time, so that the log's order is the order
// in which they took effect even when jobs run at once.
#include "tests/support/disk_recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

extern "C" {
int __real_openat(int folder, const char* name, int flags, ...);
int __real_mkdirat(int folder, const char* name, mode_t mode);
ssize_t __real_writev(int fd, const struct iovec* parts, int count);
int __real_fchmod(int fd, mode_t mode);
int __real_fchown(int fd, uid_t owner, gid_t group);
int __real_fsetxattr(int fd, const char* name, const void* value, size_t size, int flags);
int __real_fremovexattr(int fd, const char* name);
int __real_futimens(int fd, const struct timespec times[2]);
int __real_fsync(int fd);
int __real_linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags);
int __real_renameat(int fromFolder, const char* from, int toFolder, const char* to);
int __real_renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                     unsigned flags);
int __real_unlinkat(int folder, const char* name, int flags);
}

namespace carvemontrix::test {
namespace {

// Atomic because the wrappers read it before they take logLock; a call outside a recording thus
// costs one load and no lock.
std::atomic<bool> recording{false};
// Guards `recorded` and is held across the system's call and its logging together. The mutex is
// not recursive, so code that runs under it reaches a changing call by its __real_ name; a wrapper
// locking again on the same thread would be undefined behaviour.
std::mutex logLock;
std::vector<DiskOperation> recorded;

// During a recording the folder arguments end up here too, so they have to be open descriptors:
// fstat refuses AT_FDCWD, and the test program aborts.
Inode InodeOf(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) std::abort();  // a call that just worked on it
  return info.st_ino;
}

// Gives 0 when the lookup fails, which callers read as "no such name". A symbolic link is not
// followed, so its own inode comes back.
Inode InodeAt(int folder, const char* name) {
  struct stat info {};
  if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  return info.st_ino;
}

// The seconds are widened to 64 bits before the multiplication, so that it cannot overflow a
// narrower type: 2 s and 5 ns give 2000000005.
std::int64_t Nanoseconds(const struct timespec& time) {
  return std::int64_t{time.tv_sec} * 1000000000 + time.tv_nsec;
}

// The caller holds logLock.
void Log(DiskOperation operation) { recorded.push_back(std::move(operation)); }

// A rename (or an exchange) of `from` in `fromFolder` to `to` in `toFolder`.
void LogRename(DiskOperation::Kind kind, int fromFolder, const char* from, int toFolder,
               const char* to) {
  DiskOperation operation;
  operation.kind = kind;
  operation.folder = InodeOf(fromFolder);
  operation.name = from;
  operation.newFolder = InodeOf(toFolder);
  operation.newName = to;
  Log(std::move(operation));
}

// Reads the attributes back from the inode instead of taking them from the call's arguments, since
// a call may change more than it names: fchown, for one, can clear the set-user-ID bit.
void LogAttributes(int fd) {
  DiskOperation operation;
  operation.kind = DiskOperation::SetAttributes;
  operation.inode = InodeOf(fd);
  operation.attributes = AttributesOf(fd);
  Log(std::move(operation));
}

// Makes `call`, one that changes what `fd`'s inode holds besides its bytes, and logs the
// attributes it leaves, whole.
template <typename Call>
int RecordAttributes(int fd, const Call& call) {
  if (!recording) return call();
  std::lock_guard lock(logLock);
  const int result = call();
  // A failed call is passed back to the caller and leaves no entry.
  if (result == 0) LogAttributes(fd);
  return result;
}

}  // namespace

InodeAttributes AttributesOf(int fd) {
  struct stat info {};
  InodeAttributes attributes;
  // A descriptor that fstat refuses yields the default attributes, not an abort as in InodeOf.
  if (::fstat(fd, &info) != 0) return attributes;
  attributes.mode = info.st_mode;
  attributes.owner = info.st_uid;
  attributes.group = info.st_gid;
  // Kept for regular files only. A folder's time moves whenever an entry in it is made or removed,
  // which would make two otherwise equal folders compare as different.
  attributes.modifiedNs = S_ISREG(info.st_mode) ? Nanoseconds(info.st_mtim) : 0;
  std::string names(4096, '\0');
  const ssize_t listed = ::flistxattr(fd, names.data(), names.size());
  // The list is names one after another, each ended by a null byte. For "user.a" and "user.bc"
  // `listed` is 15, and `at` goes from 0 to 7 to 15, where the loop ends. An error (-1) or an
  // empty list ends it at once, before the cast to unsigned.
  for (std::size_t at = 0; listed > 0 && at < static_cast<std::size_t>(listed);) {
    const std::string name(names.c_str() + at);
    at += name.size() + 1;
    std::string value(65536, '\0');
    const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    // Cut by the count returned and not at a null byte, because a value may hold any bytes. An
    // attribute that cannot be read is left out.
    if (got >= 0) attributes.extended[name] = value.substr(0, static_cast<std::size_t>(got));
  }
  return attributes;
}

std::vector<DiskOperation> RecordDiskOperations(const std::function<void()>& run) {
  {
    // Locked in a block of its own: `run` makes wrapped calls that take this lock, so it must be
    // free again before `run` starts.
    std::lock_guard lock(logLock);
    recorded.clear();
  }
  recording = true;
  // Threads that `run` starts should be finished when it returns; a call that saw `recording` set
  // could otherwise still add its entry after the list is taken.
  run();
  recording = false;
  std::lock_guard lock(logLock);
  // The move is written out because `recorded` is not a local variable, and a plain return would
  // copy it. The result is built before the lock is released.
  return std::move(recorded);
}

}  // namespace carvemontrix::test

using carvemontrix::test::DiskOperation;
namespace recorder = carvemontrix::test;

extern "C" {

int __wrap_openat(int folder, const char* name, int flags, ...) {
  mode_t mode = 0;
  // O_TMPFILE includes the O_DIRECTORY bit, so all its bits are compared; a plain test for nonzero
  // would take every opening of a folder for a new file. Only these two flags come with a mode
  // argument, and reading one that was not passed is undefined.
  const bool makes = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
  if (makes) {
    va_list rest;
    va_start(rest, flags);
    mode = static_cast<mode_t>(va_arg(rest, int));
    va_end(rest);
  }
  if (!makes || !recorder::recording) return __real_openat(folder, name, flags, mode);
  std::lock_guard lock(recorder::logLock);
  const bool nameless = (flags & O_TMPFILE) == O_TMPFILE;
  // Looked up before the call, because O_CREAT also opens a file that exists and the descriptor
  // does not tell which happened. The lock keeps other recorded calls from making the name in
  // between.
  const bool wasThere = !nameless && recorder::InodeAt(folder, name) != 0;
  const int fd = __real_openat(folder, name, flags, mode);
  if (fd >= 0 && !wasThere) {
    DiskOperation operation;
    operation.kind = DiskOperation::MakeFile;
    operation.inode = recorder::InodeOf(fd);
    operation.folder = recorder::InodeOf(folder);
    if (!nameless) operation.name = name;
    operation.attributes = recorder::AttributesOf(fd);
    recorder::Log(std::move(operation));
  }
  return fd;
}

int __wrap_mkdirat(int folder, const char* name, mode_t mode) {
  if (!recorder::recording) return __real_mkdirat(folder, name, mode);
  std::lock_guard lock(recorder::logLock);
  const int made = __real_mkdirat(folder, name, mode);
  if (made == 0) {
    DiskOperation operation;
    operation.kind = DiskOperation::MakeFolder;
    operation.folder = recorder::InodeOf(folder);
    operation.name = name;
    // mkdirat returns no descriptor, so the new folder is opened briefly to read its inode and
    // attributes. Should that fail, InodeOf aborts on the -1.
    const int opened = __real_openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    operation.inode = recorder::InodeOf(opened);
    operation.attributes = recorder::AttributesOf(opened);
    ::close(opened);
    recorder::Log(std::move(operation));
  }
  return made;
}

ssize_t __wrap_writev(int fd, const struct iovec* parts, int count) {
  if (!recorder::recording) return __real_writev(fd, parts, count);
  std::lock_guard lock(recorder::logLock);
  const ssize_t done = __real_writev(fd, parts, count);
  if (done > 0) {
    DiskOperation operation;
    operation.kind = DiskOperation::Write;
    operation.inode = recorder::InodeOf(fd);
    // writev leaves the position behind the bytes it wrote, so the start is found by going back: a
    // position of 130 after 30 bytes gives offset 100. This holds for appending descriptors too.
    operation.offset = static_cast<std::uint64_t>(::lseek(fd, 0, SEEK_CUR) - done);
    // The system may take fewer bytes than offered, and only those are logged. With parts of 10
    // and 20 bytes and `done` 15, the first gives 10, the second min(20, 5) = 5, and the loop
    // stops.
    for (int i = 0; i < count && operation.bytes.size() < static_cast<std::size_t>(done); ++i) {
      const std::size_t wanted =
          std::min(parts[i].iov_len, static_cast<std::size_t>(done) - operation.bytes.size());
      operation.bytes.append(static_cast<const char*>(parts[i].iov_base), wanted);
    }
    operation.attributes = recorder::AttributesOf(fd);
    recorder::Log(std::move(operation));
  }
  return done;
}

int __wrap_fchmod(int fd, mode_t mode) {
  return recorder::RecordAttributes(fd, [&] { return __real_fchmod(fd, mode); });
}
int __wrap_fchown(int fd, uid_t owner, gid_t group) {
  return recorder::RecordAttributes(fd, [&] { return __real_fchown(fd, owner, group); });
}
int __wrap_fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  return recorder::RecordAttributes(fd,
                                    [&] { return __real_fsetxattr(fd, name, value, size, flags); });
}
int __wrap_fremovexattr(int fd, const char* name) {
  return recorder::RecordAttributes(fd, [&] { return __real_fremovexattr(fd, name); });
}
// Null `times` means the current time; the log still gets the actual value, as it is read back
// afterwards.
int __wrap_futimens(int fd, const struct timespec times[2]) {
  return recorder::RecordAttributes(fd, [&] { return __real_futimens(fd, times); });
}

int __wrap_fsync(int fd) {
  if (!recorder::recording) return __real_fsync(fd);
  std::lock_guard lock(recorder::logLock);
  const int result = __real_fsync(fd);
  if (result == 0) {
    DiskOperation operation;
    operation.kind = DiskOperation::Sync;
    operation.inode = recorder::InodeOf(fd);
    recorder::Log(std::move(operation));
  }
  return result;
}

int __wrap_linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  if (!recorder::recording) return __real_linkat(fromFolder, from, toFolder, to, flags);
  std::lock_guard lock(recorder::logLock);
  // The file linked: a descriptor itself, a descriptor's path under /proc, or a name.
  constexpr std::string_view kDescriptorPath = "/proc/self/fd/";
  // The /proc path needs its own case: InodeAt does not follow links and would return the inode of
  // the /proc entry. For "/proc/self/fd/7" the number behind the prefix, 7, is the descriptor to
  // ask. A missing name gives 0, but then linkat fails and nothing is logged.
  recorder::Inode inode = 0;
  if ((flags & AT_EMPTY_PATH) != 0 && *from == '\0')
    inode = recorder::InodeOf(fromFolder);
  else if (std::string_view(from).starts_with(kDescriptorPath))
    inode = recorder::InodeOf(std::atoi(from + kDescriptorPath.size()));
  else
    inode = recorder::InodeAt(fromFolder, from);
  const int result = __real_linkat(fromFolder, from, toFolder, to, flags);
  if (result == 0) {
    DiskOperation operation;
    operation.kind = DiskOperation::Link;
    operation.inode = inode;
    operation.folder = recorder::InodeOf(toFolder);
    operation.name = to;
    recorder::Log(std::move(operation));
  }
  return result;
}

int __wrap_renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  if (!recorder::recording) return __real_renameat(fromFolder, from, toFolder, to);
  std::lock_guard lock(recorder::logLock);
  const int result = __real_renameat(fromFolder, from, toFolder, to);
  if (result == 0) recorder::LogRename(DiskOperation::Rename, fromFolder, from, toFolder, to);
  return result;
}

int __wrap_renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                     unsigned flags) {
  if (!recorder::recording) return __real_renameat2(fromFolder, from, toFolder, to, flags);
  std::lock_guard lock(recorder::logLock);
  const int result = __real_renameat2(fromFolder, from, toFolder, to, flags);
  if (result == 0) {
    // Other flags are logged as a plain Rename: with RENAME_NOREPLACE, a call that succeeds has
    // moved the name just as renameat does.
    recorder::LogRename((flags & RENAME_EXCHANGE) ? DiskOperation::Exchange : DiskOperation::Rename,
                        fromFolder, from, toFolder, to);
  }
  return result;
}

int __wrap_unlinkat(int folder, const char* name, int flags) {
  if (!recorder::recording) return __real_unlinkat(folder, name, flags);
  std::lock_guard lock(recorder::logLock);
  const int result = __real_unlinkat(folder, name, flags);
  // A folder removed with AT_REMOVEDIR is logged in the same way as a file; the flags are not
  // kept.
  if (result == 0) {
    DiskOperation operation;
    operation.kind = DiskOperation::Unlink;
    operation.folder = recorder::InodeOf(folder);
    operation.name = name;
    recorder::Log(std::move(operation));
  }
  return result;
}

}  // extern "C"
