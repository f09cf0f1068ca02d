#include "engine/text/large_text.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>
#define CARVEMONTRIX_PAGES_AHEAD 1
#endif

namespace carvemontrix {

void ReserveLargeText(std::string& text, std::size_t capacity, std::size_t hugeFrom) {
  text.reserve(capacity);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  if (hugeFrom >= text.capacity()) return;
  const auto start = reinterpret_cast<std::uintptr_t>(text.data()) + hugeFrom;
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end =
      (reinterpret_cast<std::uintptr_t>(text.data()) + text.capacity()) & ~(kHugePage - 1);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  static_cast<void>(hugeFrom);
#endif
}

#if defined(CARVEMONTRIX_PAGES_AHEAD)
// The threads that populate the stretches, each taking the next one not yet begun and waiting
// while it lies too far ahead of the writer or past where the writer lets them go.
class PagesAhead::Workers {
 public:
  static constexpr std::size_t kStretch = std::size_t{2} << 20;
  static constexpr std::size_t kStretchesAhead = 2;
  static constexpr std::size_t kLeastSize = 4 * kStretch;

  Workers(char* memory, std::size_t size, std::size_t upTo)
      : memory_(memory), size_(size), limit_(upTo) {}
  ~Workers() {
    Written(size_, size_);
    for (std::thread& thread : threads_) thread.join();
  }

  // Starts one thread for each stretch that may be under way ahead of the writer; false when
  // none could be started.
  bool Start() {
    const unsigned count =
        std::min(static_cast<unsigned>(kStretchesAhead), std::thread::hardware_concurrency());
    if (count < 2) return false;
    try {
      for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { Populate(); });
    } catch (const std::system_error&) {
      // The threads started go on; without any, the writer touches its pages itself.
    }
    return !threads_.empty();
  }

  void Written(std::size_t bytes, std::size_t upTo) {
    limit_.store(upTo);
    written_.store(bytes);
    told_.fetch_add(1);
    told_.notify_all();
  }

 private:
  void Populate() {
    constexpr std::uintptr_t kPage = 4096;
    for (;;) {
      const std::size_t from = next_.fetch_add(kStretch);
      if (from >= size_) return;
      const std::size_t to = std::min(from + kStretch, size_);
      for (;;) {
        // Read before what it guards, so that a word from the writer after that wakes it.
        const std::uint64_t told = told_.load();
        const std::size_t written = written_.load();
        if (written >= size_ ||
            (from < written + kStretchesAhead * kStretch && to <= limit_.load()))
          break;
        told_.wait(told);
      }
      if (written_.load() > from) continue;  // the writer has been there already
      const auto start =
          (reinterpret_cast<std::uintptr_t>(memory_) + from + kPage - 1) & ~(kPage - 1);
      const auto end = reinterpret_cast<std::uintptr_t>(memory_) + to;
      if (end > start && ::madvise(reinterpret_cast<void*>(start), (end - start) & ~(kPage - 1),
                                   MADV_POPULATE_WRITE) != 0)
        return;
    }
  }

  char* const memory_;
  const std::size_t size_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> written_{0};
  std::atomic<std::size_t> limit_;
  std::atomic<std::uint64_t> told_{0};  // how many times the writer has told where it is
  std::vector<std::thread> threads_;
};

PagesAhead::PagesAhead(char* memory, std::size_t size, std::size_t upTo) {
  if (size < Workers::kLeastSize) return;
  workers_ = std::make_unique<Workers>(memory, size, upTo);
  if (!workers_->Start()) workers_.reset();
}

void PagesAhead::Written(std::size_t bytes, std::size_t upTo) {
  if (workers_) workers_->Written(bytes, upTo);
}
#else
class PagesAhead::Workers {};

PagesAhead::PagesAhead(char*, std::size_t, std::size_t) {}

void PagesAhead::Written(std::size_t, std::size_t) {}
#endif

PagesAhead::~PagesAhead() = default;

}  // namespace carvemontrix
