/*
 * Keeps the first failed write of a report and turns it, at the command's end, into an exit code
 * and at most one message.
 */
#include "cli/lost_report.h"

#include <cerrno>
#include <cstring>

#include "cli/report/cli_program.h"

namespace carvemontrix {

void ReportLoss::Note() {
  if (happened()) return;
  // Copied first, since the stream checks and the string building below may change errno.
  const int error = errno;
  const char* stream = !environment_.out      ? "standard output"
                       : !environment_.errors ? "standard error"
                                              : nullptr;
  if (!stream) return;
  // A broken pipe on standard error does not count here.
  readerGone_ = error == EPIPE && !environment_.out;
  lost_ = std::string(stream) + (error != 0 ? std::string(": ") + std::strerror(error) : "");
}

int ReportLoss::End(bool changedFiles, int code, const std::string& stopped) const {
  if (!happened()) return code;
  if (readerGone_ && !changedFiles) return kExitReaderGone;
  environment_.errors << kProgramName << ": cannot write the report to " << lost_ << stopped << "\n"
                      << std::flush;
  return kExitSomeFilesFailed;
}

}  // namespace carvemontrix
