// MemoryBudget: the bytes of files that the steps running at once may hold in memory together.
//
// A step takes its file's size before it reads the file and gives it back when it is done; a
// step that does not fit waits until enough is given back. Steps are served in the order they
// asked, so a large file is not held back for ever by small ones passing it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace carvemontrix {

class MemoryBudget {
 public:
  explicit MemoryBudget(std::uint64_t bytes) : bytes_(bytes) {}

  // Waits until `bytes` fit (a step larger than the whole budget waits until it is alone).
  void Take(std::uint64_t bytes);
  void Give(std::uint64_t bytes);

  // Takes on construction, gives back on destruction; a null budget holds nothing.
  class Hold {
   public:
    Hold(MemoryBudget* budget, std::uint64_t bytes) : budget_(budget), bytes_(bytes) {
      if (budget_) budget_->Take(bytes_);
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() {
      if (budget_) budget_->Give(bytes_);
    }

   private:
    MemoryBudget* budget_;
    std::uint64_t bytes_;
  };

 private:
  const std::uint64_t bytes_;
  std::mutex mutex_;
  std::condition_variable given_;
  std::uint64_t taken_ = 0;       // guarded by mutex_
  std::uint64_t nextTicket_ = 0;  // guarded by mutex_
  std::uint64_t serving_ = 0;     // guarded by mutex_: the ticket whose turn it is
};

}  // namespace carvemontrix
