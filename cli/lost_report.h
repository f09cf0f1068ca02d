// A report that can no longer be written: a pipe whose reader has gone (`| head`), a full disk.
#pragma once

#include <string>

#include "cli/cli_environment.h"

namespace carvemontrix {

// The first failed write of a command's report, noted right after each write (so that errno is
// that write's).
class ReportLoss {
 public:
  explicit ReportLoss(const CliEnvironment& environment) : environment_(environment) {}

  // Asked right after a write.
  void Note();
  bool happened() const { return !lost_.empty(); }

  // The command's exit code: `code` while its report stands. A command that changed no file
  // had only the report to give, and ends quietly when its reader went away, as grep and find
  // do; otherwise the loss is said where standard error still takes it, `stopped` after it.
  int End(bool changedFiles, int code, const std::string& stopped = "") const;

 private:
  const CliEnvironment& environment_;
  std::string lost_;         // which stream and why; empty while both can be written
  bool readerGone_ = false;  // lost_ says that standard output's reader went away
};

}  // namespace carvemontrix
