// The system FileSystem on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/file_system.h"

namespace carvemontrix {
namespace {

IoStatus ErrnoFailure(int error) { return IoStatus::Failure(std::strerror(error)); }

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports whether the close succeeded (a late write error shows up here).
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

IoStatus WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return ErrnoFailure(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return IoStatus::Ok();
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

class PosixFileSystem final : public FileSystem {
 public:
  FileStatus Status(const std::string& path) override {
    FileStatus status;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return status;
    status.isLink = S_ISLNK(info.st_mode);
    if (status.isLink && ::stat(path.c_str(), &info) != 0) return status;  // a dangling link
    status.exists = true;
    status.isFile = S_ISREG(info.st_mode);
    status.isFolder = S_ISDIR(info.st_mode);
    status.size = static_cast<std::uint64_t>(info.st_size);
    status.device = static_cast<std::uint64_t>(info.st_dev);
    status.inode = static_cast<std::uint64_t>(info.st_ino);
    status.linkCount = static_cast<std::uint64_t>(info.st_nlink);
    status.mode = static_cast<std::uint32_t>(info.st_mode);
    status.owner = static_cast<std::uint32_t>(info.st_uid);
    status.group = static_cast<std::uint32_t>(info.st_gid);
    status.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                        static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return status;
  }

  IoStatus ReadFile(const std::string& path, std::string& contents) override {
    contents.clear();
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return ErrnoFailure(errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return ErrnoFailure(errno);
    if (S_ISDIR(info.st_mode)) return ErrnoFailure(EISDIR);
    // Read up to the size the file had when opened, then on until the end in case it grew.
    std::size_t filled = 0;
    contents.resize(static_cast<std::size_t>(info.st_size) + 1);
    for (;;) {
      if (filled == contents.size()) contents.resize(contents.size() * 2 + 4096);
      const ssize_t got = ::read(file.get(), &contents[filled], contents.size() - filled);
      if (got < 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        contents.clear();
        return ErrnoFailure(error);
      }
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
    }
    contents.resize(filled);
    return IoStatus::Ok();
  }

  IoStatus WriteFile(const std::string& path,
                     const std::vector<std::string_view>& pieces) override {
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.get() < 0) return ErrnoFailure(errno);
    for (std::string_view piece : pieces) {
      if (IoStatus written = WriteAll(file.get(), piece); !written) return written;
    }
    if (file.Close() != 0) return ErrnoFailure(errno);
    return IoStatus::Ok();
  }

  IoStatus CreateTempBeside(const std::string& path, std::string& tempPath) override {
    std::string pattern = FolderOf(path) + "/." + NameOf(path) + ".carvemontrix-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return ErrnoFailure(errno);
    ::close(fd);
    tempPath = pattern;
    return IoStatus::Ok();
  }

  IoStatus CommitTemp(const std::string& tempPath, const std::string& path,
                      const FileStatus& keepFrom, bool sync) override {
    FileDescriptor file(::open(tempPath.c_str(), O_WRONLY | O_CLOEXEC));
    if (file.get() < 0) return ErrnoFailure(errno);
    if (keepFrom.exists) {
      if (::geteuid() == 0 && ::fchown(file.get(), keepFrom.owner, keepFrom.group) != 0)
        return ErrnoFailure(errno);
      if (::fchmod(file.get(), keepFrom.mode & 07777) != 0) return ErrnoFailure(errno);
    }
    // A file we may not write stays as it is, as it would if it were written in place; the
    // rename alone would need only the folder's permission.
    if (keepFrom.exists && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 &&
        errno == EACCES)
      return IoStatus::Failure("the file is read-only: Permission denied");
    // A failed flush is final: the data may be lost, so it is never retried.
    if (sync && ::fsync(file.get()) != 0) return ErrnoFailure(errno);
    if (file.Close() != 0) return ErrnoFailure(errno);
    if (::rename(tempPath.c_str(), path.c_str()) != 0) return ErrnoFailure(errno);
    if (sync) {
      // Make the rename itself durable.
      FileDescriptor folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (folder.get() >= 0) ::fsync(folder.get());
    }
    return IoStatus::Ok();
  }

  IoStatus RemoveFile(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return ErrnoFailure(errno);
    return IoStatus::Ok();
  }

  // Follows the links one by one, so that a relative link gives a path as relative as the one
  // named: a report then shows the backup beside the file in the user's own terms.
  IoStatus ResolveLink(const std::string& path, std::string& target) override {
    constexpr int kMostLinks = 40;  // as the kernel allows, against a loop
    std::string current = path;
    for (int i = 0; i < kMostLinks; ++i) {
      struct stat info {};
      if (::lstat(current.c_str(), &info) != 0) return ErrnoFailure(errno);
      if (!S_ISLNK(info.st_mode)) {
        target = current;
        return IoStatus::Ok();
      }
      std::string link(static_cast<std::size_t>(info.st_size) + 1, '\0');
      const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
      if (length < 0) return ErrnoFailure(errno);
      link.resize(static_cast<std::size_t>(length));
      const std::size_t slash = current.find_last_of('/');
      current = link.front() == '/' || slash == std::string::npos
                    ? link
                    : current.substr(0, slash + 1) + link;
    }
    return ErrnoFailure(ELOOP);
  }

  IoStatus ListFolder(const std::string& path, std::vector<FolderEntry>& entries) override {
    entries.clear();
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr) return ErrnoFailure(errno);
    while (const dirent* entry = ::readdir(folder)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      FolderEntry found{name, entry->d_type == DT_DIR, entry->d_type == DT_LNK};
      if (entry->d_type == DT_UNKNOWN) {
        struct stat info {};
        const std::string full = path + "/" + name;
        if (::lstat(full.c_str(), &info) == 0) {
          found.isFolder = S_ISDIR(info.st_mode);
          found.isLink = S_ISLNK(info.st_mode);
        }
      }
      entries.push_back(std::move(found));
    }
    ::closedir(folder);
    return IoStatus::Ok();
  }
};

}  // namespace

std::unique_ptr<FileSystem> MakeSystemFileSystem() { return std::make_unique<PosixFileSystem>(); }

}  // namespace carvemontrix
