// The system file layer on POSIX systems: every handle is a descriptor, every name is reached
// relative to its folder's descriptor (openat and its kin), and the kernel never follows a
// symbolic link for us: a link is read and followed here, one at a time, under our rule.
#include "engine/fs/internal/file_system_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <utility>

#include "engine/fs/internal/file_mapping_posix.h"
#include "engine/fs/internal/read_as_opened.h"
#include "engine/fs/paths.h"
#include "engine/fs/temp_names.h"

namespace carvemontrix {
namespace {

IoStatus ErrnoFailure(int error) { return IoStatus::SystemError(error, std::strerror(error)); }

// The user the run works as; it never changes during a run.
uid_t RunningUser() {
  static const uid_t user = ::geteuid();
  return user;
}

// The group a new file of the run gets where its folder does not give it one.
gid_t RunningGroup() {
  static const gid_t group = ::getegid();
  return group;
}

// Whether the run may write every file whatever its owner and permission bits: root with its
// right to override them, in the first user namespace, where that right covers every owner.
// Asked once; asking about each file would then answer yes every time.
bool WritesEveryFile() {
  static const bool every = [] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct rights[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, rights) != 0 ||
        (rights[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective & CAP_TO_MASK(CAP_DAC_OVERRIDE)) == 0)
      return false;
    std::ifstream map("/proc/self/uid_map");
    unsigned long long inside = 1, outside = 1, count = 0;
    return map >> inside >> outside >> count && inside == 0 && outside == 0 &&
           count == 4294967295ULL && !(map >> inside);
  }();
  return every;
}

// The run's umask, which the kernel takes from the bits a new file is made with; read once,
// since asking the kernel for it (umask) sets it too. Empty where it cannot be read.
std::optional<mode_t> RunUmask() {
  static const std::optional<mode_t> mask = []() -> std::optional<mode_t> {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      constexpr std::string_view kField = "Umask:";
      if (line.compare(0, kField.size(), kField) == 0)
        return static_cast<mode_t>(std::stoul(line.substr(kField.size()), nullptr, 8));
    }
    return std::nullopt;
  }();
  return mask;
}

// A file we may not write stays as it is, as it would if it were written in place; the rename
// alone would need only the folder's permission.
IoStatus MayReplaceAt(int folder, const std::string& name) {
  if (WritesEveryFile()) return IoStatus::Ok();
  if (::faccessat(folder, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0 &&
      errno == EACCES)
    return IoStatus::SystemError(EACCES, "the file is read-only: Permission denied");
  return IoStatus::Ok();
}

// Owns a descriptor and closes it when the last holder lets go.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // The descriptor, no longer closed by this holder.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};
using SharedDescriptor = std::shared_ptr<const Descriptor>;

// Flags of every open: no descriptor leaks into a child, no open waits for a FIFO's other end
// or makes a terminal ours.
constexpr int kOpenFlags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | kOpenFlags;
// As the kernel allows, against a loop of links.
constexpr int kMostLinks = 40;
// The number a FUSE listing gives every entry when its file system keeps none.
constexpr std::uint64_t kUnknownInode = 0xffffffff;

FileStatus StatusFrom(const struct stat& info) {
  FileStatus status;
  status.exists = true;
  status.isFile = S_ISREG(info.st_mode);
  status.isFolder = S_ISDIR(info.st_mode);
  status.isLink = S_ISLNK(info.st_mode);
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

// Writes the pieces with as few writev calls as the system allows, carrying on where it writes
// less; `written` grows by every byte that reached the file.
IoStatus WritePieces(int fd, const std::vector<std::string_view>& pieces, std::uint64_t& written) {
  std::vector<iovec> parts;
  parts.reserve(pieces.size());
  for (std::string_view piece : pieces) {
    if (!piece.empty()) parts.push_back({const_cast<char*>(piece.data()), piece.size()});
  }
  for (std::size_t first = 0; first < parts.size();) {
    const int count = static_cast<int>(std::min<std::size_t>(parts.size() - first, IOV_MAX));
    ssize_t done = ::writev(fd, &parts[first], count);
    if (done < 0) {
      if (errno == EINTR) continue;
      return ErrnoFailure(errno);
    }
    written += static_cast<std::uint64_t>(done);
    while (first < parts.size() && static_cast<std::size_t>(done) >= parts[first].iov_len) {
      done -= static_cast<ssize_t>(parts[first].iov_len);
      ++first;
    }
    if (first < parts.size()) {
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + done;
      parts[first].iov_len -= static_cast<std::size_t>(done);
    }
  }
  return IoStatus::Ok();
}

IoStatus ReadLinkAt(int folder, const std::string& name, std::size_t size, std::string& target) {
  target.assign(size + 1, '\0');
  const ssize_t length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
  if (length < 0) return ErrnoFailure(errno);
  if (static_cast<std::size_t>(length) > size) return ErrnoFailure(EAGAIN);  // changed meanwhile
  target.resize(static_cast<std::size_t>(length));
  return IoStatus::Ok();
}

// The rule the kernel's protected-symlinks setting applies, made ours everywhere: a link is
// followed only when it is the running user's own or its owner owns what it leads to, so that
// nobody can point a privileged run at a file they could not touch themselves.
IoStatus CheckLinkOwner(const struct stat& link, const struct stat& reached) {
  if (link.st_uid == RunningUser() || link.st_uid == reached.st_uid) return IoStatus::Ok();
  return IoStatus::Refusal("symbolic link owned by user " + std::to_string(link.st_uid) +
                           " leads to " + (S_ISDIR(reached.st_mode) ? "a folder" : "a file") +
                           " of user " + std::to_string(reached.st_uid) + "; not followed");
}

// The list of extended attributes of a descriptor, names only.
IoStatus ListAttributeNames(int fd, std::vector<std::string>& names) {
  names.clear();
  // Most files have no attribute or a few: one call with room for them here, more only if not.
  char room[256];
  std::string larger;
  const char* list = room;
  ssize_t got = ::flistxattr(fd, room, sizeof room);
  while (got < 0 && errno == ERANGE) {  // ask for the size, then again (it may grow meanwhile)
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) break;
    larger.assign(static_cast<std::size_t>(size), '\0');
    list = larger.data();
    got = ::flistxattr(fd, larger.data(), larger.size());
  }
  if (got < 0) return errno == ENOTSUP ? IoStatus::Ok() : ErrnoFailure(errno);
  for (std::string_view rest(list, static_cast<std::size_t>(got)); !rest.empty();) {
    const std::size_t end = std::min(rest.find('\0'), rest.size());
    names.emplace_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return IoStatus::Ok();
}

// Earlier versions named temporary files ".NAME.carvemontrix-XXXXXX" beside NAME; a killed run
// of theirs may have left one.
constexpr std::string_view kTempSuffixCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// An empty temporary file younger than this may be one just made and not yet locked.
constexpr auto kYoungestAbandonedEmptyTemp = std::chrono::seconds(60);

bool IsTempName(std::string_view name) {
  if (name.size() < kTempMark.size() + kTempSuffixLength) return false;
  const std::string_view suffix = name.substr(name.size() - kTempSuffixLength);
  const std::string_view mark =
      name.substr(name.size() - kTempSuffixLength - kTempMark.size(), kTempMark.size());
  const bool hidden =
      name.size() == kTempMark.size() + kTempSuffixLength ||
      (name.front() == '.' && name.size() > kTempMark.size() + kTempSuffixLength + 1);
  return hidden && mark == kTempMark &&
         suffix.find_first_not_of(kTempSuffixCharacters) == std::string_view::npos;
}

std::string RandomTempName() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  // One draw gives all the suffix: 62^6 is so far below 2^64 that its characters are as good as
  // uniform.
  std::uint64_t draw = random();
  std::string temp(kTempMark);
  for (std::size_t i = 0; i < kTempSuffixLength; ++i) {
    temp += kTempSuffixCharacters[draw % kTempSuffixCharacters.size()];
    draw /= kTempSuffixCharacters.size();
  }
  return temp;
}

// Makes a new file under a fresh temporary name, refusing any name that exists.
IoStatus CreateNamedTemp(int folder, int& fd, std::string& tempName) {
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    tempName = RandomTempName();
    fd = ::openat(folder, tempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | kOpenFlags,
                  0600);
    if (fd >= 0) return IoStatus::Ok();
    if (errno != EEXIST) return ErrnoFailure(errno);
  }
  return ErrnoFailure(EEXIST);
}

// The read leases the run holds, for the handler that lets them go when they are broken. The
// handler may take no lock: a slot holds its descriptor plus one, zero when free.
constexpr int kLeaseSlots = 64;  // one per job is plenty; beyond that a file is read again
std::array<std::atomic<int>, kLeaseSlots> leasedFiles{};

// A writer opening a leased file waits until the lease is let go, or until the kernel's
// lease-break-time (45 s unless set otherwise) runs out; the kernel tells of the break with
// SIGIO. The run lets go at once, so that an owner saving a page never waits on a run: a lease
// being broken reads as F_UNLCK, as one let go does, which is what WriterCame asks.
void LetBrokenLeasesGo(int) {
  const int saved = errno;
  for (const std::atomic<int>& slot : leasedFiles) {
    const int fd = slot.load() - 1;
    if (fd >= 0 && ::fcntl(fd, F_GETLEASE) == F_UNLCK) ::fcntl(fd, F_SETLEASE, F_UNLCK);
  }
  errno = saved;
}

// Whether lease breaks reach LetBrokenLeasesGo; a SIGIO the program handles otherwise is left
// to it, and no lease is taken, so no writer waits on one.
bool LeaseBreaksHandled() {
  static const bool handled = [] {
    struct sigaction current {};
    if (::sigaction(SIGIO, nullptr, &current) != 0 ||
        (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN))
      return false;
    struct sigaction action {};
    action.sa_handler = LetBrokenLeasesGo;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGIO, &action, nullptr) == 0;
  }();
  return handled;
}

// A slot for the leased descriptor `fd`, or -1 when all are taken.
int ClaimLeaseSlot(int fd) {
  for (int slot = 0; slot < kLeaseSlots; ++slot) {
    int free = 0;
    if (leasedFiles[slot].compare_exchange_strong(free, fd + 1)) return slot;
  }
  return -1;
}

// A file made without a name can be given one only through its path under /proc.
bool ProcessDescriptorsReachable() {
  static const bool reachable = ::access("/proc/self/fd", X_OK) == 0;
  return reachable;
}

// Closes the descriptors; numbers that follow one another, as a file's and its replacement's
// most often do, go in one call.
void CloseDescriptors(std::span<int> fds) {
  std::sort(fds.begin(), fds.end());
  const bool inOneRun =
      !fds.empty() && static_cast<std::size_t>(fds.back() - fds.front()) + 1 == fds.size();
  if (inOneRun && fds.size() > 1 &&
      ::close_range(static_cast<unsigned>(fds.front()), static_cast<unsigned>(fds.back()), 0) == 0)
    return;
  for (int fd : fds) ::close(fd);
}

class PosixOpenedFile final : public OpenedFile {
 public:
  PosixOpenedFile(int fd, const struct stat& info) : fd_(fd), status_(StatusFrom(info)) {}
  PosixOpenedFile(const PosixOpenedFile&) = delete;
  PosixOpenedFile& operator=(const PosixOpenedFile&) = delete;
  ~PosixOpenedFile() override {
    ReleaseLeaseSlot();  // before the descriptor's number can be another file's
    std::array<int, 1 + kMostClosedWith> fds{fd_.release()};
    std::size_t count = 1;
    for (int fd : closedWith_)
      if (fd >= 0) fds[count++] = fd;
    CloseDescriptors(std::span(fds.data(), count));
  }

  // Takes over closing the descriptor of a file that has replaced this one (or of its backup):
  // both go when this one does, in one call. False when it already holds as many as it takes.
  bool CloseWith(int fd) const {
    for (int& held : closedWith_) {
      if (held < 0) {
        held = fd;
        return true;
      }
    }
    return false;
  }

  const FileStatus& status() const override { return status_; }
  int fd() const { return fd_.get(); }

  IoStatus ReadAll(std::string& contents) override {
    // Linux moves at most 0x7ffff000 bytes in one call.
    constexpr std::size_t kLargestPread = 0x7ffff000;
    return ReadAsOpened(
        status_.size, kLargestPread, contents,
        [this](std::uint64_t offset, char* out, std::size_t wanted, std::size_t& got) {
          for (;;) {
            const ssize_t read = ::pread(fd_.get(), out, wanted, static_cast<off_t>(offset));
            if (read >= 0) {
              got = static_cast<std::size_t>(read);
              return IoStatus::Ok();
            }
            if (errno != EINTR) return ErrnoFailure(errno);
          }
        });
  }

  std::unique_ptr<FileMapping> Map() override {
    // Below this a read costs less than setting up the mapping and its guard.
    constexpr std::uint64_t kLeastMappedSize = std::uint64_t{1} << 20;
    if (status_.size < kLeastMappedSize) return nullptr;
    return PosixFileMapping::Map(fd_.get(), status_.size);
  }

  IoStatus WatchForWriters(bool& watched) override {
    watched = false;
    if (watched_ || !LeaseBreaksHandled()) return IoStatus::Ok();
    // Claimed before the lease is taken, so that the handler knows of any break of it.
    leaseSlot_ = ClaimLeaseSlot(fd_.get());
    if (leaseSlot_ < 0) return IoStatus::Ok();
    if (::fcntl(fd_.get(), F_SETLEASE, F_RDLCK) == 0) {
      watched = watched_ = true;
      return IoStatus::Ok();
    }
    const int error = errno;
    ReleaseLeaseSlot();
    if (error == EAGAIN) {
      return IoStatus::Refusal(
          "open for writing elsewhere (being edited, or mapped to be written); left as it is");
    }
    return IoStatus::Ok();  // not the run's to lease, or no leases here
  }

  // A lease being broken reads as one of another kind (F_UNLCK for a writer), as does one let go
  // when it was.
  bool WriterCame() const override { return watched_ && ::fcntl(fd_.get(), F_GETLEASE) != F_RDLCK; }

  IoStatus ReadAttributes(std::vector<ExtendedAttribute>& attributes) const override {
    attributes.clear();
    std::vector<std::string> names;
    if (IoStatus listed = ListAttributeNames(fd_.get(), names); !listed) return listed;
    for (std::string& name : names) {
      std::string value;
      for (;;) {
        const ssize_t size = ::fgetxattr(fd_.get(), name.c_str(), nullptr, 0);
        if (size < 0) return ErrnoFailure(errno);
        value.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::fgetxattr(fd_.get(), name.c_str(), value.data(), value.size());
        if (got >= 0) {
          value.resize(static_cast<std::size_t>(got));
          break;
        }
        if (errno != ERANGE) return ErrnoFailure(errno);
      }
      attributes.push_back({std::move(name), std::move(value)});
    }
    return IoStatus::Ok();
  }

 private:
  // The file's backup and its replacement.
  static constexpr std::size_t kMostClosedWith = 2;

  void ReleaseLeaseSlot() {
    if (leaseSlot_ >= 0) leasedFiles[leaseSlot_].store(0);
    leaseSlot_ = -1;
  }

  Descriptor fd_;
  FileStatus status_;
  bool watched_ = false;  // took a read lease
  int leaseSlot_ = -1;    // in leasedFiles, while it may hold one
  // Handed over at a commit, which sees the file it keeps from as const; closing is no part of
  // what the file is.
  mutable std::array<int, kMostClosedWith> closedWith_{-1, -1};
};

// What a folder does to a new file made in it.
struct NewFileTraits {
  bool inherits = true;       // may give it attributes of its own (a default ACL)
  bool closeReports = true;   // its file system may report a failed write only on close
  bool runnersGroup = false;  // it has the run's own group
};

class PosixTempFile final : public TempFile {
 public:
  // `tempName` is empty for a file without a name; `made` says what its folder did to it;
  // `modeGiven`, the permission bits it is known to have been made with.
  PosixTempFile(SharedDescriptor folder, int fd, std::string tempName, const NewFileTraits& made,
                std::optional<std::uint32_t> modeGiven)
      : folder_(std::move(folder)),
        fd_(fd),
        tempName_(std::move(tempName)),
        made_(made),
        modeGiven_(modeGiven) {}
  PosixTempFile(const PosixTempFile&) = delete;
  PosixTempFile& operator=(const PosixTempFile&) = delete;
  // A destructor has nobody to tell: a temporary file it could not remove is left as a killed
  // run leaves one, for the next run over the folder to remove.
  ~PosixTempFile() override { static_cast<void>(Discard()); }

  // The buffer hands its text as the pieces kept of the file: one writev for all of them.
  IoStatus Write(const std::vector<std::string_view>& pieces) override {
    return WritePieces(fd_, pieces, size_);
  }

  std::uint64_t size() const override { return size_; }

  IoStatus Commit(const std::string& name, const OpenedFile* keepFrom, bool sync) override {
    const bool nameless = tempName_.empty();
    if (IoStatus ready = Ready(name, keepFrom, sync); !ready) return ready;
    if (nameless) {
      // A name nothing has yet (a backup's) is given at once, so that no temporary name is ever
      // seen: one left in a folder no later run looks in would stay for good.
      if (LinkDescriptor(name) == 0) {
        Committed(keepFrom, sync);
        return IoStatus::Ok();
      }
      if (errno != EEXIST) return ErrnoFailure(errno);
      if (IoStatus named = GiveName(); !named) return named;
    }
    return RenameOver(name, keepFrom, sync, nameless);
  }

  IoStatus CommitNew(const std::string& name, const OpenedFile* keepFrom, bool sync) override {
    if (IoStatus ready = Ready(name, keepFrom, sync); !ready) return ready;
    const int folder = folder_->get();
    int taken = 0;
    if (tempName_.empty()) {
      taken = LinkDescriptor(name);
    } else {
      taken = ::renameat2(folder, tempName_.c_str(), folder, name.c_str(), RENAME_NOREPLACE);
      // A file system that cannot rename so links the new name, which fails as well on one
      // that is taken, and lets go of the temporary one.
      if (taken != 0 && (errno == EINVAL || errno == ENOSYS)) {
        taken = ::linkat(folder, tempName_.c_str(), folder, name.c_str(), 0);
        if (taken == 0) ::unlinkat(folder, tempName_.c_str(), 0);
      }
    }
    if (taken != 0) return ErrnoFailure(errno);
    Committed(keepFrom, sync);
    return IoStatus::Ok();
  }

  IoStatus CommitOver(const std::string& name, const OpenedFile& replaced,
                      const OpenedFile& keepFrom, bool sync) override {
    const bool nameless = tempName_.empty();
    if (IoStatus ready = Ready(name, &keepFrom, sync); !ready) return ready;
    if (nameless) {
      if (IoStatus named = GiveName(); !named) return named;
    }
    const int folder = folder_->get();
    // Held locked while it has the temporary name, so that no other run takes it for one a
    // killed run left; the lock goes with the descriptor.
    if (const auto* file = dynamic_cast<const PosixOpenedFile*>(&replaced))
      static_cast<void>(::flock(file->fd(), LOCK_EX | LOCK_NB));
    // A writer already come is told before the new file shows under the name: one who edits
    // the page again at once (the lease lets them go at once) would edit the new file, which a
    // swap back then takes away.
    if (replaced.WriterCame()) {
      Unname(nameless);
      return IoStatus::Failure(std::string(kChangedWhileCleaning));
    }
    // Without flushes, a rename over the page is what keeps it whole through a power cut (ext4
    // writes out a file renamed over another first); an exchange of the two names would not.
    if (!sync || ExchangeNames(folder, tempName_, name) != 0) {
      const int error = sync ? errno : EINVAL;
      if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) {
        Unname(nameless);
        return ErrnoFailure(error);
      }
      // No swap: the last look is just before the rename.
      struct stat there {};
      if (::fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
          !IsFile(there, replaced.status()) || replaced.WriterCame()) {
        Unname(nameless);
        return IoStatus::Failure(std::string(kChangedWhileCleaning));
      }
      return RenameOver(name, &keepFrom, sync, nameless);
    }
    // Swapped: `name` is the new file, the temporary name the file it took the place of.
    struct stat displaced {};
    if (::fstatat(folder, tempName_.c_str(), &displaced, AT_SYMLINK_NOFOLLOW) != 0 ||
        !IsFile(displaced, replaced.status()) || replaced.WriterCame()) {
      // Someone saved another file under the name, or opened this one for writing, before the
      // swap: theirs goes back, untouched.
      if (ExchangeNames(folder, tempName_, name) != 0) {
        const int error = errno;
        tempName_.clear();  // it is the file now, and what it took the place of stays by it
        return IoStatus::Failure(std::string(kChangedWhileCleaning) +
                                 ", and putting it back failed (" + std::strerror(error) + ")");
      }
      Unname(nameless);
      return IoStatus::Failure(std::string(kChangedWhileCleaning));
    }
    ::unlinkat(folder, tempName_.c_str(), 0);
    Committed(&keepFrom, sync);
    return IoStatus::Ok();
  }

  IoStatus SetModified(std::int64_t modifiedNs) override {
    constexpr std::int64_t kBillion = 1000000000;
    const struct timespec times[2] = {
        {0, UTIME_OMIT},
        {static_cast<time_t>(modifiedNs / kBillion), static_cast<long>(modifiedNs % kBillion)}};
    if (::futimens(fd_, times) != 0) return ErrnoFailure(errno);
    return IoStatus::Ok();
  }

  IoStatus Discard() override {
    if (fd_ < 0) return IoStatus::Ok();
    // A temporary file without a name vanishes with its descriptor.
    const int error =
        !tempName_.empty() && ::unlinkat(folder_->get(), tempName_.c_str(), 0) != 0 ? errno : 0;
    ::close(fd_);
    fd_ = -1;
    tempName_.clear();
    if (error != 0) return ErrnoFailure(error);
    return IoStatus::Ok();
  }

 private:
  // All a commit does before its rename: the attributes of `keepFrom`, the flush, a name.
  IoStatus Ready(const std::string& name, const OpenedFile* keepFrom, bool sync) {
    if (fd_ < 0) return ErrnoFailure(EBADF);
    if (keepFrom) {
      if (IoStatus kept = Keep(*keepFrom); !kept) return kept;
      if (IoStatus replaceable = MayReplaceAt(folder_->get(), name); !replaceable)
        return replaceable;
    }
    // A failed flush is final: the data may be lost, so it is never retried.
    if (sync && ::fsync(fd_) != 0) return ErrnoFailure(errno);
    // Some file systems report a failed write only when a descriptor is closed; closing a copy
    // shows it while the file is still ours and locked.
    if (made_.closeReports) {
      const int copy = ::dup(fd_);
      if (copy < 0 || ::close(copy) != 0) return ErrnoFailure(errno);
    }
    return IoStatus::Ok();
  }

  IoStatus RenameOver(const std::string& name, const OpenedFile* keepFrom, bool sync,
                      bool nameless) {
    if (::renameat(folder_->get(), tempName_.c_str(), folder_->get(), name.c_str()) != 0) {
      const int error = errno;
      Unname(nameless);
      return ErrnoFailure(error);
    }
    Committed(keepFrom, sync);
    return IoStatus::Ok();
  }

  // A file made without a name goes back to having none when its commit fails.
  void Unname(bool nameless) {
    if (!nameless) return;
    ::unlinkat(folder_->get(), tempName_.c_str(), 0);
    tempName_.clear();
  }

  // The temporary file is the file now. Its lock goes with the descriptor, closed with the
  // source's where that is ours to hand it to.
  void Committed(const OpenedFile* keepFrom, bool sync) {
    tempName_.clear();
    const auto* source = dynamic_cast<const PosixOpenedFile*>(keepFrom);
    if (!source || !source->CloseWith(fd_)) ::close(fd_);
    fd_ = -1;
    if (sync) ::fsync(folder_->get());  // makes the new name itself durable
  }

  // Swaps what the two names in `folder` stand for, in one step.
  static int ExchangeNames(int folder, const std::string& a, const std::string& b) {
    return ::renameat2(folder, a.c_str(), folder, b.c_str(), RENAME_EXCHANGE);
  }

  // Whether `info` is the file `status` describes.
  static bool IsFile(const struct stat& info, const FileStatus& status) {
    return static_cast<std::uint64_t>(info.st_dev) == status.device &&
           static_cast<std::uint64_t>(info.st_ino) == status.inode;
  }

  // Gives the new file the owner, group, permission bits and extended attributes of `source`.
  IoStatus Keep(const OpenedFile& source) {
    const FileStatus& from = source.status();
    // The new file is the run's own, and of the run's group where its folder said so: a file
    // with that owner and group needs no change.
    const bool sameGroup = made_.runnersGroup && from.group == RunningGroup();
    if (RunningUser() == 0) {
      if ((from.owner != RunningUser() || !sameGroup) && ::fchown(fd_, from.owner, from.group) != 0)
        return ErrnoFailure(errno);
    } else if (!sameGroup && ::fchown(fd_, static_cast<uid_t>(-1), from.group) != 0 &&
               errno != EPERM) {
      // Another user can keep only the group, and only one it belongs to (EPERM otherwise).
      // It is worth keeping: the group often says who else reads the page, a web server say.
      return ErrnoFailure(errno);
    }
    // Set-ID bits would make new bytes run with the owner's rights: never given.
    const std::uint32_t mode = from.mode & 07777 & ~kSetIdBits;
    if (modeGiven_ != mode && ::fchmod(fd_, mode) != 0) return ErrnoFailure(errno);
    std::vector<ExtendedAttribute> attributes;
    if (IoStatus read = source.ReadAttributes(attributes); !read) {
      return IoStatus::SystemError(read.code(),
                                   "cannot read its extended attributes: " + read.error());
    }
    // What the folder's default ACL gave the new file and the old one lacks goes first.
    std::vector<std::string> inherited;
    if (made_.inherits) {
      if (IoStatus listed = ListAttributeNames(fd_, inherited); !listed) return listed;
    }
    for (const std::string& name : inherited) {
      bool kept = false;
      for (const ExtendedAttribute& attribute : attributes) kept |= attribute.name == name;
      if (!kept && ::fremovexattr(fd_, name.c_str()) != 0) {
        const int error = errno;
        return IoStatus::SystemError(error, "cannot remove the extended attribute " + name +
                                                " the folder gave it: " + std::strerror(error));
      }
    }
    for (const ExtendedAttribute& attribute : attributes) {
      if (::fsetxattr(fd_, attribute.name.c_str(), attribute.value.data(), attribute.value.size(),
                      0) != 0) {
        const int error = errno;
        return IoStatus::SystemError(error, "cannot keep its extended attribute " + attribute.name +
                                                ": " + std::strerror(error));
      }
    }
    return IoStatus::Ok();
  }

  // Gives the file without a name a free temporary name in its folder.
  IoStatus GiveName() {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      std::string candidate = RandomTempName();
      if (LinkDescriptor(candidate) == 0) {
        tempName_ = std::move(candidate);
        return IoStatus::Ok();
      }
      if (errno != EEXIST) return ErrnoFailure(errno);
    }
    return ErrnoFailure(EEXIST);
  }

  // Links the file to `candidate`; as linkat, 0 or -1 with errno. The descriptor itself is
  // linked where the kernel allows it (before 6.10 only a process that may search any folder;
  // others are told ENOENT), which spares the walk through its path under /proc.
  int LinkDescriptor(const std::string& candidate) {
    static std::atomic<bool> descriptorLinks{true};
    if (descriptorLinks.load(std::memory_order_relaxed)) {
      if (::linkat(fd_, "", folder_->get(), candidate.c_str(), AT_EMPTY_PATH) == 0) return 0;
      if (errno != ENOENT) return -1;
      descriptorLinks.store(false, std::memory_order_relaxed);
    }
    const std::string descriptorPath = "/proc/self/fd/" + std::to_string(fd_);
    return ::linkat(AT_FDCWD, descriptorPath.c_str(), folder_->get(), candidate.c_str(),
                    AT_SYMLINK_FOLLOW);
  }

  SharedDescriptor folder_;
  int fd_;                // open and locked until committed or discarded; -1 then
  std::string tempName_;  // empty while the file has no name
  const NewFileTraits made_;
  const std::optional<std::uint32_t> modeGiven_;
  std::uint64_t size_ = 0;
};

class PosixFolder;

// Follows symbolic links one component at a time, applying the link rule to each, with a
// budget of links against loops.
class LinkWalk {
 public:
  // Opens the folder that `text` names, relative to `start` unless it is absolute.
  IoStatus OpenFolderPath(const SharedDescriptor& start, const std::string& startPath,
                          const std::string& text, SharedDescriptor& folder, std::string& path);
  // Opens the folder `name` in `in`, following a link there.
  IoStatus OpenFolderNamed(const SharedDescriptor& in, const std::string& inPath,
                           const std::string& name, SharedDescriptor& folder, std::string& path);

  int linksLeft = kMostLinks;
};

IoStatus OpenAt(int folder, const char* name, SharedDescriptor& opened) {
  const int fd = ::openat(folder, name, kFolderFlags | O_NOFOLLOW);
  if (fd < 0) return ErrnoFailure(errno);
  opened = std::make_shared<Descriptor>(fd);
  return IoStatus::Ok();
}

IoStatus LinkWalk::OpenFolderPath(const SharedDescriptor& start, const std::string& startPath,
                                  const std::string& text, SharedDescriptor& folder,
                                  std::string& path) {
  SharedDescriptor here = start;
  path = startPath;
  if (!text.empty() && text.front() == '/') {
    if (IoStatus opened = OpenAt(AT_FDCWD, "/", here); !opened) return opened;
    path = "/";
  }
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t end = text.find('/', begin);
    if (end == std::string::npos) end = text.size();
    const std::string component = text.substr(begin, end - begin);
    begin = end + 1;
    if (component.empty() || component == ".") continue;
    SharedDescriptor next;
    if (component == "..") {
      if (IoStatus opened = OpenAt(here->get(), "..", next); !opened) return opened;
      path = JoinPath(path, "..");
    } else if (IoStatus opened = OpenFolderNamed(here, path, component, next, path); !opened) {
      return opened;
    }
    here = std::move(next);
  }
  folder = std::move(here);
  return IoStatus::Ok();
}

IoStatus LinkWalk::OpenFolderNamed(const SharedDescriptor& in, const std::string& inPath,
                                   const std::string& name, SharedDescriptor& folder,
                                   std::string& path) {
  struct stat link {};
  if (::fstatat(in->get(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0)
    return ErrnoFailure(errno);
  if (!S_ISLNK(link.st_mode)) {
    path = JoinPath(inPath, name);
    return OpenAt(in->get(), name.c_str(), folder);
  }
  if (--linksLeft < 0) return ErrnoFailure(ELOOP);
  std::string target;
  if (IoStatus read = ReadLinkAt(in->get(), name, static_cast<std::size_t>(link.st_size), target);
      !read)
    return read;
  if (IoStatus opened = OpenFolderPath(in, inPath, target, folder, path); !opened) return opened;
  struct stat reached {};
  if (::fstat(folder->get(), &reached) != 0) return ErrnoFailure(errno);
  return CheckLinkOwner(link, reached);
}

class PosixFolder final : public Folder {
 public:
  PosixFolder(SharedDescriptor fd, std::string path, PosixTempFiles temps)
      : fd_(std::move(fd)), path_(std::move(path)), temps_(temps) {}

  const std::string& path() const override { return path_; }

  IoStatus Status(FileStatus& status) override {
    struct stat info {};
    if (::fstat(fd_->get(), &info) != 0) return ErrnoFailure(errno);
    status = StatusFrom(info);
    return IoStatus::Ok();
  }

  IoStatus List(std::vector<FolderEntry>& entries) override {
    entries.clear();
    // The listing reads through a descriptor of its own, so this folder's stays as it is.
    const int copy = ::openat(fd_->get(), ".", kFolderFlags);
    if (copy < 0) return ErrnoFailure(errno);
    DIR* folder = ::fdopendir(copy);
    if (folder == nullptr) {
      const int error = errno;
      ::close(copy);
      return ErrnoFailure(error);
    }
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") {
        FolderEntry found{name,
                          entry->d_type == DT_DIR,
                          entry->d_type == DT_LNK,
                          entry->d_type != DT_REG && entry->d_type != DT_DIR &&
                              entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN,
                          entry->d_type == DT_REG,
                          entry->d_ino != kUnknownInode ? entry->d_ino : 0};
        if (entry->d_type == DT_UNKNOWN) {
          struct stat info {};
          if (::fstatat(fd_->get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            found.isFolder = S_ISDIR(info.st_mode);
            found.isLink = S_ISLNK(info.st_mode);
            found.isFile = S_ISREG(info.st_mode);
            found.isSpecial = !found.isFile && !found.isFolder && !found.isLink;
          }
        }
        found.isTemp = !found.isFolder && !found.isLink && IsTempName(name);
        entries.push_back(std::move(found));
      }
      errno = 0;
    }
    const int error = errno;
    ::closedir(folder);
    if (error != 0) {
      entries.clear();
      return ErrnoFailure(error);
    }
    return IoStatus::Ok();
  }

  IoStatus StatusOf(const std::string& name, FileStatus& status) override {
    status = FileStatus{};
    struct stat info {};
    if (::fstatat(fd_->get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
      return ErrnoFailure(errno);
    status = StatusFrom(info);
    return IoStatus::Ok();
  }

  IoStatus OpenFolder(const std::string& name, bool followLink,
                      std::unique_ptr<Folder>& folder) override {
    SharedDescriptor opened;
    std::string path = JoinPath(path_, name);
    if (followLink) {
      LinkWalk walk;
      if (IoStatus walked = walk.OpenFolderNamed(fd_, path_, name, opened, path); !walked)
        return walked;
    } else if (IoStatus plain = OpenAt(fd_->get(), name.c_str(), opened); !plain) {
      return plain;
    }
    folder = std::make_unique<PosixFolder>(std::move(opened), std::move(path), temps_);
    return IoStatus::Ok();
  }

  IoStatus OpenFile(const std::string& name, ListedAs listed,
                    std::unique_ptr<OpenedFile>& file) override {
    // Opening a device may do something by itself, so a name nobody has seen to be a regular
    // file is looked at first. For a name the listing gave as one, that look would only repeat
    // the listing: either holds only until someone swaps the name, which no look can prevent.
    // What the open meets then cannot hold the run: a FIFO opens without waiting, a link not
    // at all, and the descriptor refuses anything but a regular file.
    struct stat info {};
    if (listed != ListedAs::RegularFile) {
      if (::fstatat(fd_->get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return ErrnoFailure(errno);
      if (!S_ISREG(info.st_mode)) return NotRegular(info);
    }
    const int fd = ::openat(fd_->get(), name.c_str(), O_RDONLY | O_NOFOLLOW | kOpenFlags);
    if (fd < 0) return ErrnoFailure(errno);
    // What was opened may have been put there after the look; the descriptor decides.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      const int error = errno;
      ::close(fd);
      return S_ISREG(info.st_mode) ? ErrnoFailure(error) : NotRegular(info);
    }
    file = std::make_unique<PosixOpenedFile>(fd, info);
    return IoStatus::Ok();
  }

  IoStatus FollowLink(const std::string& name, std::unique_ptr<Folder>& folder,
                      std::string& nameThere) override {
    LinkWalk walk;
    SharedDescriptor here = fd_;
    std::string herePath = path_;
    std::string current = name;
    std::vector<struct stat> links;
    for (;;) {
      struct stat info {};
      if (::fstatat(here->get(), current.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return ErrnoFailure(errno);
      if (!S_ISLNK(info.st_mode)) {
        for (const struct stat& link : links) {
          if (IoStatus allowed = CheckLinkOwner(link, info); !allowed) return allowed;
        }
        break;
      }
      if (--walk.linksLeft < 0) return ErrnoFailure(ELOOP);
      links.push_back(info);
      std::string target;
      if (IoStatus read =
              ReadLinkAt(here->get(), current, static_cast<std::size_t>(info.st_size), target);
          !read)
        return read;
      const std::size_t slash = target.find_last_of('/');
      std::string last = slash == std::string::npos ? target : target.substr(slash + 1);
      if (last.empty() || last == "." || last == "..") return ErrnoFailure(EISDIR);
      if (slash != std::string::npos) {
        SharedDescriptor next;
        std::string nextPath;
        if (IoStatus opened =
                walk.OpenFolderPath(here, herePath, target.substr(0, slash + 1), next, nextPath);
            !opened)
          return opened;
        here = std::move(next);
        herePath = std::move(nextPath);
      }
      current = std::move(last);
    }
    folder = std::make_unique<PosixFolder>(std::move(here), std::move(herePath), temps_);
    nameThere = std::move(current);
    return IoStatus::Ok();
  }

  // The temporary file is made without a name where the file system allows it (O_TMPFILE), so
  // that a process killed while writing it leaves nothing behind; it gets its name only at the
  // moment of the rename. Either way it is locked from the start, so that another run can tell
  // a temporary file still being written from one a killed run left.
  IoStatus CreateTemp(const std::string& /*name*/, std::uint32_t mode,
                      std::unique_ptr<TempFile>& temp) override {
    const std::uint32_t permissions = mode & 0777;
    int fd = temps_ == PosixTempFiles::NamelessWherePossible && ProcessDescriptorsReachable()
                 ? ::openat(fd_->get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, permissions)
                 : -1;
    std::string tempName;
    const NewFileTraits& made = NewFiles();
    // Made without a name, it has the bits asked for unless the umask or a default ACL took some.
    std::optional<std::uint32_t> modeGiven;
    if (fd >= 0 && !made.inherits && RunUmask() && (permissions & *RunUmask()) == 0)
      modeGiven = permissions;
    if (fd < 0) {
      if (IoStatus created = CreateNamedTemp(fd_->get(), fd, tempName); !created) return created;
    }
    auto file = std::make_unique<PosixTempFile>(fd_, fd, tempName, made, modeGiven);
    // A file system without locks (NFS without its lock service, say) leaves the file unlocked;
    // RemoveAbandonedTemps cannot lock one there either, so it removes none.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno != ENOLCK && errno != EOPNOTSUPP)
      return ErrnoFailure(errno);  // the new file goes with `file`
    temp = std::move(file);
    return IoStatus::Ok();
  }

  IoStatus MayReplace(const std::string& name) override { return MayReplaceAt(fd_->get(), name); }

  IoStatus Remove(const std::string& name) override {
    if (::unlinkat(fd_->get(), name.c_str(), 0) != 0) return ErrnoFailure(errno);
    return IoStatus::Ok();
  }

  IoStatus MakeFolder(const std::string& name) override {
    if (::mkdirat(fd_->get(), name.c_str(), 0700) != 0) return ErrnoFailure(errno);
    // Flushed at once: what is put in it later is flushed there, which a power cut would undo
    // with the folder's name.
    if (::fsync(fd_->get()) != 0) return ErrnoFailure(errno);
    return IoStatus::Ok();
  }

  IoStatus AppendLine(const std::string& name, std::string_view line, bool sync) override {
    Descriptor file(::openat(fd_->get(), name.c_str(),
                             O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | kOpenFlags, 0600));
    if (file.get() < 0) return ErrnoFailure(errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return ErrnoFailure(errno);
    if (!S_ISREG(info.st_mode)) return NotRegular(info);
    // One appender at a time, so that a line cut back is never another's.
    if (::flock(file.get(), LOCK_EX) != 0 && errno != ENOLCK && errno != EOPNOTSUPP)
      return ErrnoFailure(errno);
    if (::fstat(file.get(), &info) != 0) return ErrnoFailure(errno);
    const off_t start = info.st_size;
    char last = '\n';
    if (start > 0 && ::pread(file.get(), &last, 1, start - 1) != 1) return ErrnoFailure(errno);
    std::vector<std::string_view> pieces;
    if (last != '\n') pieces.push_back("\n");
    pieces.push_back(line);
    std::uint64_t appended = 0;
    IoStatus written = WritePieces(file.get(), pieces, appended);
    if (written && sync && ::fsync(file.get()) != 0) written = ErrnoFailure(errno);
    if (!written) {
      // Should the cut fail too, the next line still starts on a line of its own.
      if (appended != 0) static_cast<void>(::ftruncate(file.get(), start));
      return written;
    }
    if (sync && start == 0) ::fsync(fd_->get());  // a new file's name is durable too
    return IoStatus::Ok();
  }

  IoStatus RemoveAbandonedTemps(std::vector<std::string>& removed) override {
    removed.clear();
    std::vector<FolderEntry> entries;
    if (IoStatus listed = List(entries); !listed) return listed;
    const auto now = std::chrono::system_clock::now();
    for (const FolderEntry& entry : entries) {
      if (!entry.isTemp) continue;
      std::unique_ptr<OpenedFile> opened;
      if (!OpenFile(entry.name, ListedAsOf(entry), opened)) continue;
      const auto& file = static_cast<const PosixOpenedFile&>(*opened);
      const FileStatus& status = file.status();
      // Its maker holds the lock as long as it works with the file.
      if (::flock(file.fd(), LOCK_EX | LOCK_NB) != 0) continue;
      // A named one is empty and unlocked for a moment after it is made (only where the file
      // system cannot make it without a name); a young empty one is left for the next run.
      const auto modified = std::chrono::system_clock::time_point(
          std::chrono::duration_cast<std::chrono::system_clock::duration>(
              std::chrono::nanoseconds(status.modifiedNs)));
      if (status.size == 0 && now - modified < kYoungestAbandonedEmptyTemp) continue;
      FileStatus named;
      if (!StatusOf(entry.name, named) || named.device != status.device ||
          named.inode != status.inode)
        continue;
      if (Remove(entry.name)) removed.push_back(JoinPath(path_, entry.name));
    }
    return IoStatus::Ok();
  }

 private:
  // What this folder does to a file made in it, asked once for the workers of a run together.
  const NewFileTraits& NewFiles() {
    std::call_once(askedForNewFiles_, [this] {
      // A folder without a default ACL spares every replacement a look at its new file's
      // attributes.
      newFiles_.inherits =
          ::fgetxattr(fd_->get(), "system.posix_acl_default", nullptr, 0) >= 0 || errno != ENODATA;
      // The local file systems named have nothing to do on close: a write they failed has
      // failed already. NFS, FUSE and the like may report it only then.
      constexpr std::uint32_t kQuietOnClose[] = {TMPFS_MAGIC, EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC,
                                                 BTRFS_SUPER_MAGIC};
      struct statfs system {};
      newFiles_.closeReports =
          ::fstatfs(fd_->get(), &system) != 0 ||
          std::find(std::begin(kQuietOnClose), std::end(kQuietOnClose),
                    static_cast<std::uint32_t>(system.f_type)) == std::end(kQuietOnClose);
      // A folder of the run's own group gives that group whether it passes its group on (the
      // set-group-ID bit, or a file system mounted to do so) or not.
      struct stat folder {};
      newFiles_.runnersGroup = ::fstat(fd_->get(), &folder) == 0 && folder.st_gid == RunningGroup();
    });
    return newFiles_;
  }

  static IoStatus NotRegular(const struct stat& info) {
    if (S_ISDIR(info.st_mode)) return ErrnoFailure(EISDIR);
    if (S_ISLNK(info.st_mode)) return ErrnoFailure(ELOOP);
    return IoStatus::Failure("not a regular file");
  }

  SharedDescriptor fd_;
  std::string path_;
  PosixTempFiles temps_;
  std::once_flag askedForNewFiles_;  // the folder is shared by the workers of a run
  NewFileTraits newFiles_;
};

class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(PosixTempFiles temps) : temps_(temps) {}

  FileStatus Status(const std::string& path) override {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return FileStatus{};
    const bool isLink = S_ISLNK(info.st_mode);
    if (isLink && ::stat(path.c_str(), &info) != 0) return FileStatus{};  // a dangling link
    FileStatus status = StatusFrom(info);
    status.isLink = isLink;
    return status;
  }

  // A named path may pass through the tree's own folders ("site/sub/page.htm"), so it is
  // walked like a link's text: a link on the way is followed only under the rule.
  IoStatus OpenFolder(const std::string& path, std::unique_ptr<Folder>& folder) override {
    SharedDescriptor current;
    if (IoStatus opened = OpenAt(AT_FDCWD, ".", current); !opened) return opened;
    SharedDescriptor opened;
    std::string walked;
    if (IoStatus walk = LinkWalk().OpenFolderPath(current, ".", path, opened, walked); !walk)
      return walk;
    folder = std::make_unique<PosixFolder>(std::move(opened), path, temps_);
    return IoStatus::Ok();
  }

 private:
  PosixTempFiles temps_;
};

}  // namespace

std::unique_ptr<FileSystem> MakePosixFileSystem(PosixTempFiles temps) {
  return std::make_unique<PosixFileSystem>(temps);
}

std::unique_ptr<FileSystem> MakeSystemFileSystem() {
  return MakePosixFileSystem(PosixTempFiles::NamelessWherePossible);
}

std::uint32_t RunningUserId() { return static_cast<std::uint32_t>(RunningUser()); }

}  // namespace carvemontrix
