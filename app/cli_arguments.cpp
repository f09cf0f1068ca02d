/*
 * Splits the command-line words by shape alone, then checks the result against one table of
 * options. That table also feeds the help text, so an entry added to it is parsed and documented
 * at once. Flags take effect in the order given, and the first bad one ends validation with its
 * message.
 */
#include "app/cli_arguments.h"

#include <algorithm>
#include <string_view>

#include "app/cli_program.h"

namespace carvemontrix {
namespace {

struct OptionDefinition {
  std::string_view longName;
  char shortName;  // 0: none
  std::string_view help;
  // A plain function pointer, so the lambdas in the table must capture nothing.
  void (*apply)(CliConfig&);
};

constexpr OptionDefinition kOptions[] = {
    {"keep-iframes", 0, "do not remove iframes",
     [](CliConfig& c) { c.options.removeIframes = false; }},
    {"keep-links", 0, "do not remove \"http://\" texts",
     [](CliConfig& c) { c.options.removeHttp = false; }},
    {"keep-scripts", 0, "do not remove scripts and noscript blocks",
     [](CliConfig& c) { c.options.removeScripts = false; }},
    {"backup", 0, "keep the text as it was in a \".old\" file beside each cleaned file",
     [](CliConfig& c) { c.options.keepOldFile = true; }},
    {"repeat", 0, "clean files that hold the marker again",
     [](CliConfig& c) { c.options.allowRepeatedProcessing = true; }},
    {"json", 0, "report one JSON object per file", [](CliConfig& c) { c.json = true; }},
    {"help", 'h', "show this help and exit", [](CliConfig& c) { c.mode = CliConfig::Mode::Help; }},
    {"version", 0, "show the version and exit",
     [](CliConfig& c) {
       // Help wins in either order: "--help --version" keeps Help through this test, and in
       // "--version --help" the help entry assigns the mode unconditionally.
       if (c.mode != CliConfig::Mode::Help) c.mode = CliConfig::Mode::Version;
     }},
};

// Returns a pointer into the static table, or null for an unknown flag. A short flag has to be
// exactly one character long to match.
const OptionDefinition* FindOption(const RawFlag& flag) {
  for (const OptionDefinition& option : kOptions) {
    if (flag.isLong ? flag.name == option.longName
                    : flag.name.size() == 1 && flag.name[0] == option.shortName)
      return &option;
  }
  return nullptr;
}

std::string Spelling(const RawFlag& flag) { return (flag.isLong ? "--" : "-") + flag.name; }

ArgumentsResult Error(std::string message) { return {std::nullopt, std::move(message)}; }

}  // namespace

RawArguments ReadRawArguments(const std::vector<std::string>& words) {
  RawArguments raw;
  bool optionsEnded = false;
  for (const std::string& word : words) {
    // The length test sends the empty word to the operands as well, and makes reading word[1]
    // below valid.
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      raw.operands.push_back(word);  // "-" alone is a file name too
    } else if (word == "--") {
      optionsEnded = true;
    } else if (word[1] == '-') {
      RawFlag flag;
      const std::size_t equals = word.find('=');
      // In "--name=value" the "=" is at index 6, so 4 characters from index 2 give "name".
      flag.name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      // Only the first "=" splits: "--a=b=c" has the value "b=c".
      if (equals != std::string::npos) flag.value = word.substr(equals + 1);
      raw.flags.push_back(std::move(flag));
    } else {
      for (std::size_t i = 1; i < word.size(); ++i)  // "-hx" is "-h -x"
        raw.flags.push_back({std::string(1, word[i]), false, std::nullopt});
    }
  }
  return raw;
}

ArgumentsResult ValidateArguments(const RawArguments& raw) {
  CliConfig config;
  for (const RawFlag& flag : raw.flags) {
    const OptionDefinition* option = FindOption(flag);
    if (!option) return Error("unknown option '" + Spelling(flag) + "'");
    // Tests whether a value is present, not whether it is non-empty, so "--json=" is refused too.
    if (flag.value) return Error("option '" + Spelling(flag) + "' takes no value");
    option->apply(config);
  }
  config.paths = raw.operands;
  // Checked after the loop because a later --help or --version makes the missing file acceptable.
  if (config.mode == CliConfig::Mode::Clean && config.paths.empty()) return Error("no FILE given");
  return {std::move(config), {}};
}

std::string UsageLine() { return "usage: " + std::string(kProgramName) + " [OPTIONS] FILE..."; }

std::string HelpText() {
  std::string text = UsageLine() +
                     "\n\n"
                     "Cleans infected HTML pages and .mht web archives in place: strips injected\n"
                     "iframes, scripts, noscript blocks and \"http://\" texts and appends the\n"
                     "marker <!--Carvemontrix-->. A file that holds the marker already is left\n"
                     "as it is.\n\n"
                     "Options:\n";
  constexpr std::size_t kNamesWidth = 20;  // the option texts line up behind the names
  auto line = [&](std::string names, std::string_view help) {
    // Leaves at least two spaces before the help text. "    --keep-scripts" is 18 characters and
    // fills up to exactly 20; a longer name would push its own text to the right.
    names.resize(std::max(names.size() + 2, kNamesWidth), ' ');
    text += "  " + names + std::string(help) + "\n";
  };
  for (const OptionDefinition& option : kOptions) {
    // Four blanks take the place of "-h, ", so the long names start in one column.
    const std::string shortName =
        option.shortName ? std::string{'-', option.shortName, ',', ' '} : "    ";
    line(shortName + "--" + std::string(option.longName), option.help);
  }
  line("    --", "end of options: every later word is a file");
  text +=
      "\n"
      "Exit status: 0 when every file was handled (cleaned, already cleaned or not\n"
      "applicable), 1 when a file was missing or could not be cleaned, 2 when the\n"
      "command line is wrong.\n";
  return text;
}

}  // namespace carvemontrix
