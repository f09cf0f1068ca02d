// CliEnvironment: what carvemontrix-cli is handed by its main function, the streams it writes,
// the file system it reaches files through, and what it knows of the terminal and the machine.
#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "cli/report/known_services.h"
#include "engine/fs/file_system.h"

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
  // Standard input, which "--files-from -" reads; none: there is none to read.
  std::istream* input = nullptr;
  // The list of well-known services the census reads; empty: none.
  std::string knownServices = InstalledKnownServices();
};

}  // namespace carvemontrix
