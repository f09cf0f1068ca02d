#include "engine/fs/internal/file_mapping_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace carvemontrix {
namespace {

// The mappings the handler guards. The handler may take no lock, so a slot is claimed with
// `taken` and published to the handler by a non-zero `start`, its other fields set before.
struct GuardedRange {
  std::atomic<bool> taken{false};
  std::atomic<std::uintptr_t> start{0};
  std::atomic<std::size_t> length{0};
  std::atomic<bool> damaged{false};
};
constexpr int kGuardedSlots = 64;  // one per job is plenty; beyond that a file is read instead
GuardedRange guarded[kGuardedSlots];

// The page cache's pages entered in one call instead of one fault each, where the system can.
#if defined(MAP_POPULATE)
constexpr int kPopulated = MAP_POPULATE;
#else
constexpr int kPopulated = 0;
#endif

struct sigaction previousAction;
std::uintptr_t pageSize = 4096;

void PassOn(int signal, siginfo_t* info, void* context) {
  if ((previousAction.sa_flags & SA_SIGINFO) != 0 && previousAction.sa_sigaction != nullptr) {
    previousAction.sa_sigaction(signal, info, context);
    return;
  }
  if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN &&
      previousAction.sa_handler != nullptr) {
    previousAction.sa_handler(signal);
    return;
  }
  // The old disposition: a fault comes back at once when the instruction is retried, a signal
  // sent by someone is sent again.
  ::sigaction(SIGBUS, &previousAction, nullptr);
  if (info->si_code <= 0) ::raise(SIGBUS);
}

void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (info->si_code > 0) {
    for (GuardedRange& range : guarded) {
      const std::uintptr_t start = range.start.load(std::memory_order_acquire);
      if (start == 0 || address < start || address - start >= range.length.load()) continue;
      range.damaged.store(true);
      void* page = reinterpret_cast<void*>(address & ~(pageSize - 1));
      if (::mmap(page, pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
          MAP_FAILED)
        return;
      break;
    }
  }
  PassOn(signal, info, context);
}

bool InstallHandler() {
  static const bool installed = [] {
    pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, &previousAction) == 0;
  }();
  return installed;
}

int ClaimSlot() {
  for (int slot = 0; slot < kGuardedSlots; ++slot) {
    bool free = false;
    if (guarded[slot].taken.compare_exchange_strong(free, true)) return slot;
  }
  return -1;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

std::unique_ptr<PosixFileMapping> PosixFileMapping::Map(int fd, std::uint64_t size) {
  if (size == 0 || size > SIZE_MAX || !InstallHandler()) return nullptr;
  struct stat seen {};
  if (::fstat(fd, &seen) != 0) return nullptr;
  const int slot = ClaimSlot();
  if (slot < 0) return nullptr;
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  void* data = copy < 0 ? MAP_FAILED
                        : ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ,
                                 MAP_PRIVATE | kPopulated, copy, 0);
  if (data == MAP_FAILED) {
    if (copy >= 0) ::close(copy);
    guarded[slot].taken.store(false);
    return nullptr;
  }
  GuardedRange& range = guarded[slot];
  range.damaged.store(false);
  range.length.store(static_cast<std::size_t>(size));
  range.start.store(reinterpret_cast<std::uintptr_t>(data), std::memory_order_release);
  return std::unique_ptr<PosixFileMapping>(new PosixFileMapping(
      copy, static_cast<const char*>(data), static_cast<std::size_t>(size), slot, seen));
}

PosixFileMapping::PosixFileMapping(int fd, const char* data, std::size_t size, int slot,
                                   const struct stat& seen)
    : fd_(fd),
      data_(data),
      size_(size),
      slot_(slot),
      seenSize_(size),  // a file that changed size before it was mapped has changed too
      seenModified_(seen.st_mtim),
      seenChanged_(seen.st_ctim) {}

PosixFileMapping::~PosixFileMapping() {
  GuardedRange& range = guarded[slot_];
  range.start.store(0, std::memory_order_release);
  ::munmap(const_cast<char*>(data_), size_);
  ::close(fd_);
  range.taken.store(false);
}

std::string_view PosixFileMapping::bytes() const { return {data_, size_}; }

bool PosixFileMapping::Changed() const {
  if (guarded[slot_].damaged.load()) return true;
  // Written in place, the file shows the change in the mapping; its times tell.
  struct stat now {};
  return ::fstat(fd_, &now) != 0 || static_cast<std::uint64_t>(now.st_size) != seenSize_ ||
         !SameTime(now.st_mtim, seenModified_) || !SameTime(now.st_ctim, seenChanged_);
}

void PosixFileMapping::LetGo(std::size_t from, std::size_t to) const {
  // The mapping begins on a page; the pages the stretch only touches stay.
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t first = (from + page - 1) / page * page;
  const std::size_t end = std::min(to, size_) / page * page;
  if (end > first) ::madvise(const_cast<char*>(data_) + first, end - first, MADV_DONTNEED);
}

}  // namespace carvemontrix
