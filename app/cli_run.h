// RunCli: the whole of carvemontrix-cli behind its main function.
//
// Reads the command line, cleans each named file with the per-file step every front end shares
// (a byte-exact MemoryEditBuffer, one BackupNames for the run), reports each file to the sinks
// the command line asks for, and returns the exit code.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "engine/file_system.h"

namespace carvemontrix {

// `words` are the arguments after the program's name.
int RunCli(const std::vector<std::string>& words, std::ostream& out, std::ostream& errors,
           FileSystem& files);

}  // namespace carvemontrix
