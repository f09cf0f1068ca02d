// A new file that keeps nothing of what it is given but its size: saving a buffer into it costs
// only what the buffer does to hand its text over, and the disk takes no part in the time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fs/file_system.h"

namespace carvemontrix::bench {

class DiscardedFile final : public TempFile {
 public:
  IoStatus Write(const std::vector<std::string_view>& pieces) override {
    for (std::string_view piece : pieces) size_ += piece.size();
    return IoStatus::Ok();
  }
  std::uint64_t size() const override { return size_; }
  IoStatus Commit(const std::string&, const OpenedFile*, bool) override { return IoStatus::Ok(); }
  IoStatus CommitNew(const std::string&, const OpenedFile*, bool) override {
    return IoStatus::Ok();
  }
  IoStatus SetModified(std::int64_t) override { return IoStatus::Ok(); }
  IoStatus Discard() override { return IoStatus::Ok(); }

 private:
  std::uint64_t size_ = 0;
};

}  // namespace carvemontrix::bench
