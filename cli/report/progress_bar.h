// ProgressBar: one line on a terminal's standard error, files and bytes done of the whole.
//
// Drawn only when standard error is a terminal, at most ten times a second, and wiped before
// any other line is written there, so that error lines never mix with it.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>

namespace carvemontrix {

class ProgressBar {
 public:
  ProgressBar(std::ostream& terminal, std::size_t files, std::uint64_t bytes)
      : terminal_(terminal), totalFiles_(files), totalBytes_(bytes) {}

  void Advance(std::uint64_t bytes);
  // Redraws when the last drawing is old enough.
  void Draw();
  // Wipes the line.
  void Clear();

 private:
  std::ostream& terminal_;
  std::size_t totalFiles_;
  std::uint64_t totalBytes_;
  std::size_t files_ = 0;
  std::uint64_t bytes_ = 0;
  bool shown_ = false;
  std::chrono::steady_clock::time_point drawn_{};
};

}  // namespace carvemontrix
