/*
 * Admits steps by ticket; each change wakes all waiters, since only the one being served may go
 * on.
 */
#include "batch/memory_budget.h"

#include <algorithm>

namespace carvemontrix {

void MemoryBudget::Take(std::uint64_t bytes) {
  std::unique_lock lock(mutex_);
  const std::uint64_t ticket = nextTicket_++;
  given_.wait(lock, [&] {
    // With a budget of 100 and an oversized 150 taken, min leaves 0 free instead of a wrapped
    // difference.
    return serving_ == ticket && (taken_ == 0 || bytes <= bytes_ - std::min(taken_, bytes_));
  });
  taken_ += bytes;
  ++serving_;
  given_.notify_all();
}

void MemoryBudget::Give(std::uint64_t bytes) {
  std::lock_guard lock(mutex_);
  taken_ -= bytes;
  given_.notify_all();
}

}  // namespace carvemontrix
