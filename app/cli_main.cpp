// carvemontrix-cli: cleans infected HTML pages and web archives named on the command line.
#ifdef _WIN32
#include <io.h>
// The Windows C runtime spells this function with a leading underscore.
#define isatty _isatty
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/cli_run.h"
#include "app/interruption.h"

int main(int argc, char** argv) {
  // Has to come before the first output on the standard streams to take effect reliably.
  std::ios::sync_with_stdio(false);
  carvemontrix::CatchInterruptions();
  const std::vector<std::string> words(argv + 1, argv + argc);
  const auto files = carvemontrix::MakeSystemFileSystem();
  // hardware_concurrency may return 0 when the number is unknown, hence the lower bound of one.
  const carvemontrix::CliEnvironment environment{
      std::cout,
      std::cerr,
      *files,
      isatty(fileno(stdout)) != 0,
      isatty(fileno(stderr)) != 0,
      std::max(1u, std::thread::hardware_concurrency()),
      carvemontrix::CaughtInterruption,
  };
  return carvemontrix::RunCli(words, environment);
}
