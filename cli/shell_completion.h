// The shell completions of carvemontrix-cli (bash and zsh), written from its option table
// (Options), so that a completion knows exactly the options the parser knows. Built into the
// package by shell_completion_main.cpp.
#pragma once

#include <string>

namespace carvemontrix {

// A bash completion script: defines _carvemontrix_cli and binds it to carvemontrix-cli. Offers
// the options after a dash, what fits an option's value after it (a number for --jobs, a unit
// after a size's digits, paths for a path), and paths everywhere else and after "--".
std::string BashCompletion();

// A zsh completion function (#compdef carvemontrix-cli) for a folder of $fpath, offering the
// same as BashCompletion, each option with its help text.
std::string ZshCompletion();

}  // namespace carvemontrix
