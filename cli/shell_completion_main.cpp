// Writes one of carvemontrix-cli's shell completions to the file it is given; run by the build,
// so that the package's completions come from the program's own option table.
#include <fstream>
#include <iostream>
#include <string_view>

#include "cli/shell_completion.h"

int main(int argc, char** argv) {
  const std::string_view shell = argc == 3 ? argv[1] : "";
  if (shell != "bash" && shell != "zsh") {
    std::cerr << "usage: carvemontrix_shell_completion bash|zsh OUTPUT\n";
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << (shell == "bash" ? carvemontrix::BashCompletion() : carvemontrix::ZshCompletion());
  out.close();
  if (!out) {
    std::cerr << "carvemontrix_shell_completion: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
