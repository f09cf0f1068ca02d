// The command line of carvemontrix-cli, read in two stages.
//
// ReadRawArguments only splits the words into flags and operands, the way every Unix tool does
// ("--name", "--name=value", "-h", "--" ending the options; an option that takes a value also
// takes it from the next word, "--jobs 4", "-j 4", or from the rest of a short cluster, "-j4");
// ValidateArguments then looks each flag up in the one table of options and builds the CliConfig
// the run works from, or says what is wrong with the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/clean_file.h"
#include "batch/path_patterns.h"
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

// The largest file cleaned unless --max-size says otherwise: 256 MiB.
inline constexpr std::uint64_t kDefaultMaxSize = std::uint64_t{256} << 20;

struct CliConfig {
  enum class Mode { Clean, Restore, RestoreOld, ListRuns, Help, Version };
  Mode mode = Mode::Clean;
  CleaningOptions options;
  CleanFileSettings fileSettings;
  bool json = false;
  bool recursive = false;              // a named folder is scanned with its subfolders
  bool followLinks = false;            // the scan enters symbolic links to folders
  std::vector<std::string> filesFrom;  // lists of more PATHs, "-" for standard input
  bool nulSeparated = false;           // their names end with NUL bytes, not line breaks
  PathPatterns patterns;               // what folder scans leave out
  bool dryRun = false;                 // nothing is written; the report says what would be
  bool diff = false;                   // show each fragment that would be removed (implies dryRun)
  bool check = false;           // a dry run whose exit code says whether any file needs cleaning
  bool quiet = false;           // no line per handled file and no progress bar
  bool census = false;          // end with the distinct fragments removed
  std::optional<bool> summary;  // unset: shown when the report goes to a terminal
  unsigned jobs = 0;            // files cleaned at once; 0: one per processor
  std::optional<std::string> backupDir;    // each rewritten file kept there as it was
  std::optional<std::string> keepFile;     // the keep-list: fragments that stay
  std::optional<std::string> metrics;      // --check writes its figures there
  std::optional<std::string> suggestKeep;  // with the census: a new file for its keep-list draft
  std::string restoreFrom;  // Mode::Restore: the backup folder put back from; ListRuns: listed
  std::optional<std::string> run;  // restore only this run's files
  bool force = false;              // a restore recreates a file that is gone
  bool overwriteChanged = false;   // a restore replaces a file changed since, keeping it
  std::vector<std::string> paths;
};

// What an option's value is: the parser reads one exactly when it is not None, and the shell
// completion offers what fits it (nothing for a Word, such as a run's id).
enum class ValueKind { None, Number, Size, File, Folder, Word };

// One option of the command line. The table of them (Options) is the one place that says which
// options there are: the parser, --help and the shell completion all read it.
struct OptionDefinition {
  std::string_view longName;
  char shortName;  // 0: none
  ValueKind kind;
  std::string_view value;  // the value's name in the help; empty when kind is None
  std::string_view help;
  // Applies the option; returns an error message, empty when the value is good.
  std::string (*apply)(CliConfig&, const std::string& value);
};

// Every option, in the order --help lists them.
std::span<const OptionDefinition> Options();

struct ArgumentsResult {
  std::optional<CliConfig> config;
  std::string error;  // one line, set exactly when config is not
};

ArgumentsResult ValidateArguments(const RawArguments& raw);

inline ArgumentsResult ParseArguments(const std::vector<std::string>& words) {
  return ValidateArguments(ReadRawArguments(words));
}

// "usage: carvemontrix-cli [OPTIONS] PATH..."
std::string UsageLine();
// The whole text of --help, options included.
std::string HelpText();

}  // namespace carvemontrix
