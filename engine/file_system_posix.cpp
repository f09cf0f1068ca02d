#include "engine/file_system_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <random>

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

IoStatus WritePieces(int fd, const std::vector<std::string_view>& pieces) {
  for (std::string_view piece : pieces) {
    if (IoStatus written = WriteAll(fd, piece); !written) return written;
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

// Temporary files are named ".NAME.carvemontrix-XXXXXX" beside the file NAME: hidden, and with
// an extension no page has, so that no scan takes one for a page.
constexpr std::string_view kTempMark = ".carvemontrix-";
constexpr std::size_t kTempSuffixLength = 6;
constexpr std::string_view kTempSuffixCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// An empty temporary file younger than this may be one just made and not yet locked.
constexpr auto kYoungestAbandonedEmptyTemp = std::chrono::seconds(60);

std::string TempNameFor(const std::string& path, std::string_view suffix) {
  return FolderOf(path) + "/." + NameOf(path) + std::string(kTempMark) + std::string(suffix);
}

bool IsTempName(std::string_view name) {
  if (name.size() < 2 + kTempMark.size() + kTempSuffixLength || name.front() != '.') return false;
  const std::string_view suffix = name.substr(name.size() - kTempSuffixLength);
  return name.substr(name.size() - kTempSuffixLength - kTempMark.size(), kTempMark.size()) ==
             kTempMark &&
         suffix.find_first_not_of(kTempSuffixCharacters) == std::string_view::npos;
}

std::string RandomTempSuffix() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kTempSuffixCharacters.size() - 1);
  std::string suffix(kTempSuffixLength, ' ');
  for (char& c : suffix) c = kTempSuffixCharacters[pick(random)];
  return suffix;
}

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A file made without a name can be given one only through its path under /proc.
bool ProcessDescriptorsReachable() {
  static const bool reachable = ::access("/proc/self/fd", X_OK) == 0;
  return reachable;
}

class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(PosixTempFiles temps) : tempsKind_(temps) {}
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;
  ~PosixFileSystem() override {
    for (const auto& [path, temp] : temps_) ::close(temp.fd);
  }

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
    if (const std::optional<int> temp = TempDescriptor(path)) {
      // Our own temporary file: written through the descriptor that holds its lock.
      if (::ftruncate(*temp, 0) != 0 || ::lseek(*temp, 0, SEEK_SET) != 0)
        return ErrnoFailure(errno);
      return WritePieces(*temp, pieces);
    }
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.get() < 0) return ErrnoFailure(errno);
    if (IoStatus written = WritePieces(file.get(), pieces); !written) return written;
    if (file.Close() != 0) return ErrnoFailure(errno);
    return IoStatus::Ok();
  }

  // The temporary file is made without a name where the file system allows it (O_TMPFILE), so
  // that a process killed while writing it leaves nothing behind; it gets its name only at the
  // moment of the rename. Either way it is locked from the start, so that another run can tell
  // a temporary file still being written from one a killed run left.
  IoStatus CreateTempBeside(const std::string& path, std::string& tempPath) override {
    const std::string folder = FolderOf(path);
    int fd = tempsKind_ == PosixTempFiles::NamelessWherePossible
                 ? ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)
                 : -1;
    Temp temp;
    if (fd >= 0 && ProcessDescriptorsReachable()) {
      tempPath = DescriptorPath(fd);
    } else {
      if (fd >= 0) ::close(fd);
      temp.named = true;
      tempPath = TempNameFor(path, "XXXXXX");
      fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
      if (fd < 0) return ErrnoFailure(errno);
    }
    temp.fd = fd;
    // A file system without locks (NFS without its lock service, say) leaves the file unlocked;
    // RemoveAbandonedTemps cannot lock one there either, so it removes none.
    if (::flock(fd, LOCK_EX) != 0 && errno != ENOLCK && errno != EOPNOTSUPP) {
      const int error = errno;
      if (temp.named) ::unlink(tempPath.c_str());
      ::close(fd);
      return ErrnoFailure(error);
    }
    std::lock_guard lock(tempsMutex_);
    temps_[tempPath] = temp;
    return IoStatus::Ok();
  }

  IoStatus CommitTemp(const std::string& tempPath, const std::string& path,
                      const FileStatus& keepFrom, bool sync) override {
    const std::optional<Temp> temp = FindTemp(tempPath);
    if (!temp) return ErrnoFailure(ENOENT);
    const int fd = temp->fd;
    if (keepFrom.exists) {
      if (::geteuid() == 0) {
        if (::fchown(fd, keepFrom.owner, keepFrom.group) != 0) return ErrnoFailure(errno);
      } else if (::fchown(fd, static_cast<uid_t>(-1), keepFrom.group) != 0 && errno != EPERM) {
        // Another user can keep only the group, and only one it belongs to (EPERM otherwise).
        // It is worth keeping: the group often says who else reads the page, a web server say.
        return ErrnoFailure(errno);
      }
      if (::fchmod(fd, keepFrom.mode & 07777) != 0) return ErrnoFailure(errno);
    }
    // A file we may not write stays as it is, as it would if it were written in place; the
    // rename alone would need only the folder's permission.
    if (keepFrom.exists && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 &&
        errno == EACCES)
      return IoStatus::Failure("the file is read-only: Permission denied");
    // A failed flush is final: the data may be lost, so it is never retried.
    if (sync && ::fsync(fd) != 0) return ErrnoFailure(errno);
    // Some file systems report a failed write only when a descriptor is closed; closing a copy
    // shows it while the file is still ours and locked.
    const int copy = ::dup(fd);
    if (copy < 0 || ::close(copy) != 0) return ErrnoFailure(errno);
    std::string name = tempPath;
    if (!temp->named) {
      if (IoStatus linked = LinkBeside(tempPath, path, name); !linked) return linked;
    }
    if (::rename(name.c_str(), path.c_str()) != 0) {
      const int error = errno;
      if (!temp->named) ::unlink(name.c_str());
      return ErrnoFailure(error);
    }
    // Renamed: the temporary file is the file now. Its lock goes with the descriptor.
    ReleaseTemp(tempPath);
    if (sync) {
      // Make the rename itself durable.
      FileDescriptor folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (folder.get() >= 0) ::fsync(folder.get());
    }
    return IoStatus::Ok();
  }

  IoStatus RemoveAbandonedTemps(const std::string& folder,
                                std::vector<std::string>& removed) override {
    removed.clear();
    std::vector<FolderEntry> entries;
    if (IoStatus listed = ListFolder(folder, entries); !listed) return listed;
    const auto now = std::chrono::system_clock::now();
    for (const FolderEntry& entry : entries) {
      if (entry.isFolder || entry.isLink || !IsTempName(entry.name)) continue;
      const std::string path = folder + "/" + entry.name;
      FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
      if (file.get() < 0) continue;
      struct stat opened {};
      if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
      // Its maker holds the lock as long as it works with the file.
      if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
      // A named one is empty and unlocked for a moment after it is made (only where the file
      // system cannot make it without a name); a young empty one is left for the next run.
      const auto modified = std::chrono::system_clock::time_point(
          std::chrono::seconds(opened.st_mtim.tv_sec) +
          std::chrono::duration_cast<std::chrono::system_clock::duration>(
              std::chrono::nanoseconds(opened.st_mtim.tv_nsec)));
      if (opened.st_size == 0 && now - modified < kYoungestAbandonedEmptyTemp) continue;
      struct stat named {};
      if (::lstat(path.c_str(), &named) != 0 || named.st_dev != opened.st_dev ||
          named.st_ino != opened.st_ino)
        continue;
      if (::unlink(path.c_str()) == 0) removed.push_back(path);
    }
    return IoStatus::Ok();
  }

  IoStatus RemoveFile(const std::string& path) override {
    if (const std::optional<Temp> temp = FindTemp(path)) {
      // A temporary file without a name vanishes with its descriptor.
      const int error = temp->named && ::unlink(path.c_str()) != 0 ? errno : 0;
      ReleaseTemp(path);
      if (error != 0) return ErrnoFailure(error);
      return IoStatus::Ok();
    }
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

 private:
  // A temporary file made by CreateTempBeside and neither committed nor removed yet.
  struct Temp {
    int fd = -1;         // open and locked until the file is committed or removed
    bool named = false;  // has a name in the folder; otherwise its path is DescriptorPath(fd)
  };

  std::optional<Temp> FindTemp(const std::string& path) {
    std::lock_guard lock(tempsMutex_);
    const auto found = temps_.find(path);
    if (found == temps_.end()) return std::nullopt;
    return found->second;
  }

  std::optional<int> TempDescriptor(const std::string& path) {
    const std::optional<Temp> temp = FindTemp(path);
    if (!temp) return std::nullopt;
    return temp->fd;
  }

  // Forgets the temporary file and closes its descriptor, which ends its lock.
  void ReleaseTemp(const std::string& path) {
    Temp temp;
    {
      std::lock_guard lock(tempsMutex_);
      const auto found = temps_.find(path);
      if (found == temps_.end()) return;
      temp = found->second;
      temps_.erase(found);
    }
    ::close(temp.fd);
  }

  // Gives the temporary file without a name a free name beside `path`.
  static IoStatus LinkBeside(const std::string& descriptorPath, const std::string& path,
                             std::string& name) {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      name = TempNameFor(path, RandomTempSuffix());
      if (::linkat(AT_FDCWD, descriptorPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
          0)
        return IoStatus::Ok();
      if (errno != EEXIST) return ErrnoFailure(errno);
    }
    return ErrnoFailure(EEXIST);
  }

  const PosixTempFiles tempsKind_;
  std::mutex tempsMutex_;  // the command-line cleaner's workers share this file system
  std::map<std::string, Temp> temps_;
};

}  // namespace

std::unique_ptr<FileSystem> MakePosixFileSystem(PosixTempFiles temps) {
  return std::make_unique<PosixFileSystem>(temps);
}

std::unique_ptr<FileSystem> MakeSystemFileSystem() {
  return MakePosixFileSystem(PosixTempFiles::NamelessWherePossible);
}

}  // namespace carvemontrix
