// carvemontrix-cli: cleans infected HTML pages and web archives named on the command line.
#include <iostream>
#include <string>
#include <vector>

#include "app/cli_run.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> words(argv + 1, argv + argc);
  const auto files = carvemontrix::MakeSystemFileSystem();
  return carvemontrix::RunCli(words, std::cout, std::cerr, *files);
}
