// Writes carvemontrix-cli's bash completion to the file it is given; run by the build, so that
// the package's completion comes from the program's own option table.
#include <fstream>
#include <iostream>

#include "cli/shell_completion.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: carvemontrix_shell_completion OUTPUT\n";
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << carvemontrix::BashCompletion();
  out.close();
  if (!out) {
    std::cerr << "carvemontrix_shell_completion: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
