// The shell completion of carvemontrix-cli, written from its option table (Options), so that
// the completion knows exactly the options the parser knows. Built into the package by
// shell_completion_main.cpp.
#pragma once

#include <string>

namespace carvemontrix {

// A bash completion script: defines _carvemontrix_cli and binds it to carvemontrix-cli. Offers
// the options after a dash, what fits an option's value after it (a number for --jobs, a unit
// after a size's digits, paths for a path), and paths everywhere else and after "--".
std::string BashCompletion();

}  // namespace carvemontrix
