/*
 * Draws a progress line in place, at a limited rate, from the counts Advance adds up, and
 * remembers whether one is showing so that Clear writes nothing needlessly.
 */
#include "cli/report/progress_bar.h"

#include <cstdio>
#include <string>

namespace carvemontrix {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;

std::string Megabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

}  // namespace

void ProgressBar::Advance(std::uint64_t bytes) {
  ++files_;
  bytes_ += bytes;
}

void ProgressBar::Draw() {
  const auto time = std::chrono::steady_clock::now();
  if (time - drawn_ < kRedrawInterval) return;
  drawn_ = time;
  // A run of no files counts as complete, which avoids dividing by zero. files_ must not pass
  // totalFiles_, or the number of dots below turns negative.
  const double part = totalFiles_ == 0 ? 1.0 : static_cast<double>(files_) / totalFiles_;
  const int filled = static_cast<int>(part * kBarWidth);
  terminal_ << "\r[" << std::string(filled, '#') << std::string(kBarWidth - filled, '.') << "] "
            << files_ << "/" << totalFiles_ << " files, " << Megabytes(bytes_) << "/"
            << Megabytes(totalBytes_) << " MiB\x1b[K" << std::flush;
  shown_ = true;
}

void ProgressBar::Clear() {
  if (!shown_) return;
  terminal_ << "\r\x1b[K" << std::flush;
  shown_ = false;
}

}  // namespace carvemontrix
