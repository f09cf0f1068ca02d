#include "cli/shell_completion.h"

#include <string_view>

#include "cli/cli_arguments.h"
#include "cli/report/cli_program.h"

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

// A word in single quotes for zsh, whatever it holds.
std::string ZshQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The zsh action that offers what fits a value of this kind ("" offers nothing, only the
// value's name).
std::string_view ZshValueAction(ValueKind kind) {
  switch (kind) {
    case ValueKind::Number:
      return "{compadd -- {1..$(nproc)}}";
    case ValueKind::Size:
      return "{[[ $PREFIX == <-> ]] && compadd -- $PREFIX{K,M,G}}";
    case ValueKind::File:
      return "_files";
    case ValueKind::Folder:
      return "_files -/";
    case ValueKind::None:
    case ValueKind::Word:
      break;
  }
  return {};
}

// One option for zsh's _arguments: its spellings (a short one taking its value joined or as
// the next word, "-j4" or "-j 4"; a long one "--jobs=4" or "--jobs 4"), its help in brackets,
// and for a value, the value's name and what fits it.
std::string ZshOptionSpec(const OptionDefinition& option) {
  std::string help;
  for (const char c : option.help) {
    if (c == '[' || c == ']' || c == '\\') help += '\\';
    help += c;
  }
  const bool takesValue = option.kind != ValueKind::None;
  std::string spec = "[" + help + "]";
  if (takesValue) {
    spec += ':';
    spec += option.value;
    spec += ':';
    spec += ZshValueAction(option.kind);
  }
  std::string longSpelling = "--";
  longSpelling += option.longName;
  if (!option.shortName) return ZshQuoted(longSpelling + (takesValue ? "=" : "") + spec);
  // Braces expand to the two spellings; the parenthesis makes each exclude the other.
  std::string script = ZshQuoted(std::string{'(', '-', option.shortName, ' '} + longSpelling + ")");
  script += std::string{'{', '-', option.shortName};
  if (takesValue) script += '+';
  script += ',' + longSpelling + (takesValue ? "=}" : "}");
  return script + ZshQuoted(spec);
}

}  // namespace

std::string BashCompletion() {
  std::string words;
  for (const OptionDefinition& option : Options()) {
    words += " --" + std::string(option.longName);
    if (option.shortName) words += std::string(" -") + option.shortName;
  }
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
  script +=
      "  if [[ $cur == -* ]]; then\n"
      "    mapfile -t COMPREPLY < <(compgen -W \"" +
      words.substr(1) +
      "\" -- \"$cur\")\n"
      "    return 0\n"
      "  fi\n"
      "  _carvemontrix_cli_paths -f\n"
      "}\n"
      "complete -F _carvemontrix_cli " +
      std::string(kProgramName) + "\n";
  return script;
}

std::string ZshCompletion() {
  std::string script = "#compdef " + std::string(kProgramName) +
                       "\n"
                       "# zsh completion for " +
                       std::string(kProgramName) +
                       ", written from its option table when it was built.\n"
                       "# -s: short flags cluster (-rn); -S: after \"--\" every word is a path.\n"
                       "_arguments -s -S \\\n";
  for (const OptionDefinition& option : Options()) script += "  " + ZshOptionSpec(option) + " \\\n";
  script += "  '*:path:_files'\n";
  return script;
}

}  // namespace carvemontrix
