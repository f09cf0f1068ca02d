// RunCli: the whole of carvemontrix-cli behind its main function.
//
// Reads the command line, collects the files (named ones as they stand, named folders through
// the shared folder scan), cleans them on worker threads with the per-file step every front end
// shares, reports each file to the sinks the command line asks for in the order the files were
// found, and returns the exit code.
#pragma once

#include <string>
#include <vector>

#include "cli/cli_environment.h"

namespace carvemontrix {

// "carvemontrix-cli 2.3.0 (abc1234)": the version, and the commit of a build from a git checkout.
std::string VersionLine();

// `words` are the arguments after the program's name.
int RunCli(const std::vector<std::string>& words, const CliEnvironment& environment);

}  // namespace carvemontrix
