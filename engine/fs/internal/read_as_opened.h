// ReadAsOpened: the read loop both file systems' ReadAll share.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/fs/io_status.h"

namespace carvemontrix {

// Reads a file of `size` bytes, the size it had when opened, into `contents`, and one byte more
// to see whether it grew: a file someone keeps writing to must not hold the run or its memory,
// and would fail as changed while being cleaned anyway. `read(offset, out, wanted, got)` reads
// at most `wanted` bytes (never more than `largestRead`) at `offset` into `out`, setting `got`,
// 0 at the end. A read shorter than asked at or past `size` is the end: one call for a file
// that kept its size. On failure `contents` is empty.
template <typename Read>
IoStatus ReadAsOpened(std::uint64_t size, std::size_t largestRead, std::string& contents,
                      Read&& read) {
  std::size_t filled = 0;
  contents.resize(static_cast<std::size_t>(size) + 1);
  for (;;) {
    if (filled == contents.size()) {
      contents.clear();
      return IoStatus::Failure("grew while being read");
    }
    const std::size_t wanted = std::min(contents.size() - filled, largestRead);
    std::size_t got = 0;
    if (IoStatus status = read(static_cast<std::uint64_t>(filled), &contents[filled], wanted, got);
        !status) {
      contents.clear();
      return status;
    }
    if (got == 0) break;
    filled += got;
    if (got < wanted && filled >= size) break;
  }
  contents.resize(filled);
  return IoStatus::Ok();
}

}  // namespace carvemontrix
