/*
 * Builds a bash script as one string from the option table. BashCompletion goes through the table
 * twice: once for the option words, once for a block per option that takes a value, where
 * ValueWords gives the pattern to test and ValueCandidates the lines to run. Order matters in the
 * script: words after "--" come first, then option values, then option names, then paths.
 */
#include "cli/shell_completion.h"

#include "cli/cli_arguments.h"
#include "cli/cli_program.h"

namespace carvemontrix {
namespace {

// The bash regular expression for the words after which the next word is an option's value:
// "--jobs" and "-j", also ending a cluster of flags that take none ("-rj").
std::string ValueWords(const OptionDefinition& option) {
  // With r and n as the flag letters, --jobs gives ^(--jobs|-[rn]*j)$, which matches "-j" and
  // "-rj" but not "--jobs2".
  std::string flagLetters;
  for (const OptionDefinition& other : Options()) {
    if (other.shortName && other.kind == ValueKind::None) flagLetters += other.shortName;
  }
  std::string words = "--" + std::string(option.longName);
  if (option.shortName) words += "|-[" + flagLetters + "]*" + option.shortName;
  return "^(" + words + ")$";
}

// The bash lines that fill COMPREPLY with what fits a value of this kind.
std::string ValueCandidates(ValueKind kind) {
  switch (kind) {
    case ValueKind::Number:
      // nproc runs when the user completes, not when the script is built, so the numbers fit that
      // machine.
      return "    mapfile -t COMPREPLY < <(compgen -W \"$(seq 1 \"$(nproc)\")\" -- \"$cur\")\n";
    case ValueKind::Size:
      return "    [[ $cur =~ ^[0-9]+$ ]] && COMPREPLY=(\"${cur}K\" \"${cur}M\" \"${cur}G\")\n";
    case ValueKind::File:
      return "    _carvemontrix_cli_paths -f\n";
    case ValueKind::Folder:
      return "    _carvemontrix_cli_paths -d\n";
    case ValueKind::None:
    case ValueKind::Word:
      // No candidates, yet the caller's block still returns, so paths are not offered for such a
      // value.
      break;
  }
  return {};
}

}  // namespace

std::string BashCompletion() {
  std::string words;
  for (const OptionDefinition& option : Options()) {
    words += " --" + std::string(option.longName);
    if (option.shortName) words += std::string(" -") + option.shortName;
  }
  // For "--jobs=4" cur is "4" and prev is "=", so the option is two words back. With cur at "=",
  // prev is the option already and cur is emptied so that every candidate fits.
  std::string script =
      "# bash completion for " + std::string(kProgramName) +
      ", written from its option table when it was built.\n"
      "# Paths that begin with $cur: files and folders (-f) or folders (-d).\n"
      "_carvemontrix_cli_paths() {\n"
      "  compopt -o filenames 2>/dev/null\n"
      "  mapfile -t COMPREPLY < <(compgen \"$1\" -- \"$cur\")\n"
      "}\n"
      "_carvemontrix_cli() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} option i\n"
      "  COMPREPLY=()\n"
      "  # After \"--\" every word is a path.\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    if [[ ${COMP_WORDS[i]} == -- ]]; then\n"
      "      _carvemontrix_cli_paths -f\n"
      "      return 0\n"
      "    fi\n"
      "  done\n"
      "  # bash splits \"--name=value\" into \"--name\", \"=\" and the value.\n"
      "  option=$prev\n"
      "  if [[ $cur == = ]]; then\n"
      "    cur=\n"
      "  elif [[ $prev == = ]]; then\n"
      "    option=${COMP_WORDS[COMP_CWORD-2]}\n"
      "  fi\n";
  for (const OptionDefinition& option : Options()) {
    if (option.kind == ValueKind::None) continue;
    script += "  if [[ $option =~ " + ValueWords(option) + " ]]; then\n" +
              ValueCandidates(option.kind) + "    return 0\n  fi\n";
  }
  // Tested after the value blocks, so a word with a dash that follows a value option is still
  // taken as its value.
  script +=
      "  if [[ $cur == -* ]]; then\n"
      "    mapfile -t COMPREPLY < <(compgen -W \"" + words.substr(1) + "\" -- \"$cur\")\n"
      "    return 0\n"
      "  fi\n"
      "  _carvemontrix_cli_paths -f\n"
      "}\n"
      "complete -F _carvemontrix_cli " + std::string(kProgramName) + "\n";
  return script;
}

}  // namespace carvemontrix
