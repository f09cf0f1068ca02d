// RunCliInProcess: carvemontrix-cli's run in the test's own process, as its main function
// would start it, over the file system given: far faster than a process, and every call the
// run makes is the test's to record.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_run.h"

namespace carvemontrix::test {

// Runs the cleaner with `words` (the arguments after the program's name); `errors` gets what it
// said on its standard error. `interruption` stands for the signal handler's note. Returns the
// exit code.
inline int RunCliInProcess(const std::vector<std::string>& words, FileSystem& files,
                           std::string& errors, int (*interruption)() = nullptr) {
  std::ostringstream out, said;
  const int code = RunCli(words, {out, said, files, false, false, 1, interruption});
  errors = said.str();
  return code;
}

}  // namespace carvemontrix::test
