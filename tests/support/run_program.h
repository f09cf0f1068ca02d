// RunProgram: runs a built program the way a user would and collects what it says.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace carvemontrix::testing {

struct ProgramResult {
  int exitCode = -1;  // -1 when the program did not exit normally
  std::string out;
  std::string errors;
};

// Runs `program` with `arguments` in `workingFolder`, with an empty standard input, and waits
// for it to end.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingFolder);

}  // namespace carvemontrix::testing
