// The command line of carvemontrix-cli, read in two stages.
//
// ReadRawArguments only splits the words into flags and operands, the way every Unix tool does
// ("--name", "--name=value", "-h", "--" ending the options); ValidateArguments then looks each
// flag up in the one table of options and builds the CliConfig the run works from, or says
// what is wrong with the command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/clean_file.h"
#include "engine/cleaning.h"

namespace carvemontrix {

struct RawFlag {
  std::string name;                  // "keep-links" for "--keep-links", "h" for "-h"
  bool isLong = true;                // written with "--"
  std::optional<std::string> value;  // the part after "=" of "--name=value"
};

struct RawArguments {
  std::vector<RawFlag> flags;
  std::vector<std::string> operands;  // in the order given
};

RawArguments ReadRawArguments(const std::vector<std::string>& words);

struct CliConfig {
  enum class Mode { Clean, Help, Version };
  Mode mode = Mode::Clean;
  CleaningOptions options;
  CleanFileSettings fileSettings;
  bool json = false;
  std::vector<std::string> paths;
};

struct ArgumentsResult {
  std::optional<CliConfig> config;
  std::string error;  // one line, set exactly when config is not
};

ArgumentsResult ValidateArguments(const RawArguments& raw);

inline ArgumentsResult ParseArguments(const std::vector<std::string>& words) {
  return ValidateArguments(ReadRawArguments(words));
}

// "usage: carvemontrix-cli [OPTIONS] FILE..."
std::string UsageLine();
// The whole text of --help, options included.
std::string HelpText();

}  // namespace carvemontrix
