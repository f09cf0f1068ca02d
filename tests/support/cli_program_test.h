// The fixture of the tests that run the real carvemontrix-cli: CTest names the program in
// CARVEMONTRIX_CLI, and each test runs it in a temporary folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace carvemontrix::test {

// Sets `program` to the program CTest names; fails the test when it names none.
inline void FindCliProgram(std::string& program) {
  const char* named = std::getenv("CARVEMONTRIX_CLI");
  ASSERT_NE(named, nullptr) << "CARVEMONTRIX_CLI must name the program";
  program = named;
}

class CliProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { FindCliProgram(program_); }
  ProgramResult Run(const std::vector<std::string>& arguments, const Surroundings& around = {}) {
    return RunProgram(program_, arguments, folder_.path(), around);
  }

  std::string program_;
  TempFolder folder_;
};

}  // namespace carvemontrix::test
