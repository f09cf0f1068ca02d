// RunCli: the whole of carvemontrix-cli behind its main function.
//
// Reads the command line, collects the files (named ones as they stand, named folders through
// the shared folder scan), cleans them on worker threads with the per-file step every front end
// shares, reports each file to the sinks the command line asks for in the order the files were
// found, and returns the exit code.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "engine/file_system.h"

namespace carvemontrix {

struct CliEnvironment {
  std::ostream& out;
  std::ostream& errors;
  FileSystem& files;
  bool outIsTerminal = false;     // the summary is shown by default
  bool errorsIsTerminal = false;  // the progress bar is shown
  unsigned processors = 1;        // the default number of jobs
  // The signal that asks the run to stop, 0 while none has; none: nothing stops it.
  int (*interruption)() = nullptr;
};

// Removes the temporary files a killed run left in `folder`, each said on `errors`.
void RemoveAbandonedTempsIn(Folder& folder, std::ostream& errors);

// Says on `errors` that a signal stopped the run after `done` of `total` files; returns the exit
// code for that signal.
int ReportInterrupted(std::ostream& errors, std::size_t done, std::size_t total, int signal);

// "carvemontrix-cli 2.3.0 (abc1234)": the version, and the commit of a build from a git checkout.
std::string VersionLine();

// `words` are the arguments after the program's name.
int RunCli(const std::vector<std::string>& words, const CliEnvironment& environment);

}  // namespace carvemontrix
