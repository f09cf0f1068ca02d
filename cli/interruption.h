// Interruption: SIGINT and SIGTERM ask a run to stop instead of killing it while a file is being
// replaced. The handler only notes the signal; the run looks at it between files, and a
// cleaning or a restore inside a file, which then ends before anything of it is written.
#pragma once

#include <atomic>

#include "engine/cleaning.h"

namespace carvemontrix {

// Installs the handlers for SIGINT and SIGTERM, and ignores SIGPIPE.
void CatchInterruptions();
// The signal caught since then; 0 while none was.
int CaughtInterruption();

// Whether `interruption` (CliEnvironment's, which may be none) says a signal came.
inline bool Interrupted(int (*interruption)()) {
  return interruption != nullptr && interruption() != 0;
}

// The progress sink of a cleaning the command line runs: shows nothing, and stops the cleaning
// once a signal came or `stop` (when given) is set.
class InterruptibleProgress final : public ProgressIndicator {
 public:
  explicit InterruptibleProgress(int (*interruption)(), const std::atomic<bool>* stop = nullptr)
      : interruption_(interruption), stop_(stop) {}
  void SetProgress(int) override {}
  bool StopRequested() override { return (stop_ && *stop_) || Interrupted(interruption_); }

 private:
  int (*interruption_)();
  const std::atomic<bool>* stop_;
};

}  // namespace carvemontrix
