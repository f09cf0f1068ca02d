/*
 * Turns the words of a command line into a CliConfig, or into one line saying what is wrong with
 * it, and writes the help text. Both stages of the parsing and the help read one constant table,
 * whose rows pair an option's names and help with a handler that changes the config. The splitting
 * stage already needs the table, because only the kind of an option tells whether the next word is
 * its value. Validation then runs the handlers in the order the flags were given, so a handler can
 * refuse what contradicts an earlier flag. Rules that depend on the whole line are checked after
 * the last handler.
 */
#include "cli/cli_arguments.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "batch/path_rules.h"
#include "cli/report/cli_program.h"
#include "engine/fs/temp_names.h"

namespace carvemontrix {
namespace {

// Shared by the handlers of both restore options, so that the message is the same whichever of the
// two comes second.
constexpr std::string_view kRestoreTwice = "--restore and --restore-old are two ways; choose one";
constexpr std::string_view kListingAndRestore =
    "--list-runs only lists; it cannot go with a restore";

// The count of --jobs: a whole number from 1 to kMostJobs.
constexpr unsigned kMostJobs = 1024;

// "4096", "64K", "256M", "2G": bytes, or KiB, MiB, GiB; at least one byte.
std::string ApplyMaxSize(CliConfig& c, const std::string& value) {
  // Stays 0 when from_chars fails, be it on an empty value, a sign or a number beyond 64 bits; the
  // test below refuses all of these.
  std::uint64_t number = 0;
  const char* const end = value.data() + value.size();
  const auto [rest, error] = std::from_chars(value.data(), end, number);
  // The power of two the number is multiplied by: 0 for plain bytes, 10, 20 or 30 for K, M or G,
  // and -1 for a letter that is no unit.
  int shift = 0;
  // Only a single character behind the digits is looked up. With "64KB" two are left, so shift
  // stays 0 while rest is short of the end, and that pair of facts is what refuses the value
  // below.
  if (rest != end && rest + 1 == end) {
    const std::string_view units = "KMG";
    // Upper-casing first lets "64k" pass as "64K". The position in "KMG" gives the shift: M is at
    // 1, so 10 * (1 + 1) = 20.
    const std::size_t unit = units.find(static_cast<char>(std::toupper(*rest)));
    shift = unit == std::string_view::npos ? -1 : 10 * (static_cast<int>(unit) + 1);
  }
  // The order matters: shift < 0 is tested before shift is used, since shifting by a negative
  // count is undefined. The last test refuses what would lose high bits in the shift below: with G
  // the largest number accepted is 2^34 - 1, so "17179869183G" passes and "17179869184G" does not.
  if (error != std::errc() || number == 0 || shift < 0 || (rest != end && shift == 0) ||
      number > (std::numeric_limits<std::uint64_t>::max() >> shift))
    return "'" + value + "' is not a size (a number of bytes, or of K, M or G)";
  c.fileSettings.maxSize = number << shift;
  return std::string();
}

// The handlers capture nothing, which lets them convert to the plain function pointers of
// OptionDefinition and the table be constexpr. An empty string returned means success. A new row
// is parsed and listed in the help without further code, but its long name can make an
// abbreviation ambiguous that named one option before: a second name beginning with "rec" would
// end "--rec".
constexpr OptionDefinition kOptions[] = {
    {"recursive", 'r', ValueKind::None, "", "scan named folders with their subfolders",
     [](CliConfig& c, const std::string&) {
       c.recursive = true;
       return std::string();
     }},
    {"follow-links", 0, ValueKind::None, "", "enter symbolic links to folders while scanning",
     [](CliConfig& c, const std::string&) {
       c.followLinks = true;
       return std::string();
     }},
    {"files-from", 0, ValueKind::File, "FILE",
     "clean the PATHs FILE lists too, one a line (\"-\": standard input)",
     [](CliConfig& c, const std::string& value) {
       if (value.empty()) return std::string("the list's name is empty");
       // The option may be given several times and its lists add up, but "-" only once, because
       // the first reading would leave nothing for the second.
       if (value == "-" &&
           std::find(c.filesFrom.begin(), c.filesFrom.end(), "-") != c.filesFrom.end())
         return std::string("standard input can be read once");
       c.filesFrom.push_back(value);
       return std::string();
     }},
    {"null", '0', ValueKind::None, "",
     "the --files-from lists end each name with a NUL byte (find -print0)",
     [](CliConfig& c, const std::string&) {
       c.nulSeparated = true;
       return std::string();
     }},
    {"exclude", 0, ValueKind::Word, "GLOB",
     "leave out what folder scans find at paths GLOB matches (see PATTERNS in the manual)",
     [](CliConfig& c, const std::string& value) { return c.patterns.Exclude(value); }},
    {"include", 0, ValueKind::Word, "GLOB",
     "of what folder scans find, take only the files GLOB matches or lie in",
     [](CliConfig& c, const std::string& value) { return c.patterns.Include(value); }},
    {"keep-iframes", 0, ValueKind::None, "", "do not remove iframes",
     [](CliConfig& c, const std::string&) {
       c.options.removeIframes = false;
       return std::string();
     }},
    {"keep-links", 0, ValueKind::None, "", "do not remove \"http://\" texts",
     [](CliConfig& c, const std::string&) {
       c.options.removeHttp = false;
       return std::string();
     }},
    {"keep-scripts", 0, ValueKind::None, "", "do not remove scripts and noscript blocks",
     [](CliConfig& c, const std::string&) {
       c.options.removeScripts = false;
       return std::string();
     }},
    {"backup", 0, ValueKind::None, "",
     "keep the text as it was in a \".old\" file beside each cleaned file",
     [](CliConfig& c, const std::string&) {
       c.options.keepOldFile = true;
       return std::string();
     }},
    {"backup-dir", 0, ValueKind::Folder, "DIR",
     "keep each rewritten file as it was under DIR, with a manifest",
     [](CliConfig& c, const std::string& value) {
       // An empty name does reach this handler: "--backup-dir=" carries a value, though an empty
       // one, and so passes the check for a missing value in ValidateArguments. The other handlers
       // that take a file or folder name test for it for the same reason.
       if (value.empty()) return std::string("the backup folder's name is empty");
       c.backupDir = value;
       return std::string();
     }},
    {"keep-file", 0, ValueKind::File, "FILE",
     "keep the fragments FILE lists (hashes, texts, host:NAME)",
     [](CliConfig& c, const std::string& value) {
       if (value.empty()) return std::string("the keep-list's name is empty");
       c.keepFile = value;
       return std::string();
     }},
    {"restore", 0, ValueKind::Folder, "DIR",
     "put back what DIR's manifest names (below the PATHs given)",
     [](CliConfig& c, const std::string& value) {
       if (value.empty()) return std::string("the backup folder's name is empty");
       // The handler sees only the flags before it, so each of the three options that choose
       // restoring or listing tests for the other two. That way the conflict is found in either
       // order.
       if (c.mode == CliConfig::Mode::RestoreOld) return std::string(kRestoreTwice);
       if (c.mode == CliConfig::Mode::ListRuns) return std::string(kListingAndRestore);
       // Only the default mode is replaced, so a --help or --version given earlier stays in force.
       // Giving --restore twice is no conflict; the later DIR counts.
       if (c.mode == CliConfig::Mode::Clean) c.mode = CliConfig::Mode::Restore;
       c.restoreFrom = value;
       return std::string();
     }},
    {"restore-old", 0, ValueKind::None, "",
     "put back a page's \".old\" where the page is its cleaning",
     [](CliConfig& c, const std::string&) {
       if (c.mode == CliConfig::Mode::Restore) return std::string(kRestoreTwice);
       if (c.mode == CliConfig::Mode::ListRuns) return std::string(kListingAndRestore);
       if (c.mode == CliConfig::Mode::Clean) c.mode = CliConfig::Mode::RestoreOld;
       return std::string();
     }},
    {"run", 0, ValueKind::Word, "ID", "restore only run ID's files (a restore's run undoes it)",
     [](CliConfig& c, const std::string& value) {
       c.run = value;
       return std::string();
     }},
    {"force", 0, ValueKind::None, "", "let a restore make a file that is gone again",
     [](CliConfig& c, const std::string&) {
       c.force = true;
       return std::string();
     }},
    {"overwrite-changed", 0, ValueKind::None, "",
     "let a restore put an original back over a file changed since, keeping it",
     [](CliConfig& c, const std::string&) {
       c.overwriteChanged = true;
       return std::string();
     }},
    {"list-runs", 0, ValueKind::Folder, "DIR",
     "list the runs DIR's manifest holds: id, start, roots, options, files",
     [](CliConfig& c, const std::string& value) {
       if (value.empty()) return std::string("the backup folder's name is empty");
       if (c.mode == CliConfig::Mode::Restore || c.mode == CliConfig::Mode::RestoreOld)
         return std::string(kListingAndRestore);
       if (c.mode == CliConfig::Mode::Clean) c.mode = CliConfig::Mode::ListRuns;
       // The same field that --restore fills. The two cannot both be in force, as the mode tests
       // of the two handlers refuse the pair.
       c.restoreFrom = value;
       return std::string();
     }},
    {"metrics", 0, ValueKind::File, "FILE",
     "with --check: write its figures to FILE for node_exporter's textfile collector",
     [](CliConfig& c, const std::string& value) {
       if (value.empty()) return std::string("the metrics file's name is empty");
       c.metrics = value;
       return std::string();
     }},
    {"repeat", 0, ValueKind::None, "", "clean files that hold the marker again",
     [](CliConfig& c, const std::string&) {
       c.options.allowRepeatedProcessing = true;
       return std::string();
     }},
    {"mark-clean", 0, ValueKind::None, "",
     "mark files with nothing to remove too, as the desktop program does",
     [](CliConfig& c, const std::string&) {
       c.fileSettings.markNothingFound = true;
       return std::string();
     }},
    {"dry-run", 'n', ValueKind::None, "", "write nothing; report what each file would become",
     [](CliConfig& c, const std::string&) {
       c.dryRun = true;
       return std::string();
     }},
    {"diff", 0, ValueKind::None, "",
     "show each fragment that would be removed, with context (implies --dry-run)",
     [](CliConfig& c, const std::string&) {
       // Setting dryRun here rather than later means that the checks in ValidateArguments which
       // ask for a dry run cover --diff as well; --check does the same.
       c.diff = c.dryRun = true;
       return std::string();
     }},
    {"census", 0, ValueKind::None, "",
     "end with each distinct fragment removed: kind, label, hash, files",
     [](CliConfig& c, const std::string&) {
       c.census = true;
       return std::string();
     }},
    {"suggest-keep", 0, ValueKind::File, "FILE",
     "with --census: a keep-list draft of the site's own, in the new FILE",
     [](CliConfig& c, const std::string& value) {
       if (value.empty()) return std::string("the draft's name is empty");
       c.suggestKeep = value;
       return std::string();
     }},
    {"check", 0, ValueKind::None, "",
     "a dry run that exits 3 when a file holds fragments to remove",
     [](CliConfig& c, const std::string&) {
       c.check = c.dryRun = true;
       return std::string();
     }},
    {"jobs", 'j', ValueKind::Number, "N", "clean N files at once (default: one per processor)",
     [](CliConfig& c, const std::string& value) {
       unsigned jobs = 0;
       const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
       // Comparing end with the end of the value refuses trailing characters, as in "4x". A count
       // of 0 is refused too, although jobs = 0 is a valid state of the config: it stands for one
       // per processor and is reached by leaving the option out.
       if (error != std::errc() || end != value.data() + value.size() || jobs < 1 ||
           jobs > kMostJobs)
         return "'" + value + "' is not a number of jobs from 1 to " + std::to_string(kMostJobs);
       c.jobs = jobs;
       return std::string();
     }},
    {"max-size", 0, ValueKind::Size, "SIZE",
     "leave alone files larger than SIZE (bytes, or K, M, G; default 256M); the files being "
     "cleaned at once hold at most SIZE together",
     ApplyMaxSize},
    {"no-sync", 0, ValueKind::None, "",
     "do not flush each rewritten file to disk before it replaces the old one",
     [](CliConfig& c, const std::string&) {
       c.fileSettings.sync = false;
       return std::string();
     }},
    {"json", 0, ValueKind::None, "", "report one JSON object per file",
     [](CliConfig& c, const std::string&) {
       c.json = true;
       return std::string();
     }},
    {"quiet", 'q', ValueKind::None, "",
     "no line per handled file and no progress bar; errors are still shown",
     [](CliConfig& c, const std::string&) {
       c.quiet = true;
       return std::string();
     }},
    {"summary", 0, ValueKind::None, "",
     "end with counts per outcome, bytes and time (default on a terminal)",
     [](CliConfig& c, const std::string&) {
       // The field has three states, and leaving both this option and --no-summary out keeps it
       // unset, so that the terminal decides. When both are given, the later one counts.
       c.summary = true;
       return std::string();
     }},
    {"no-summary", 0, ValueKind::None, "", "never end with the summary",
     [](CliConfig& c, const std::string&) {
       c.summary = false;
       return std::string();
     }},
    {"help", 'h', ValueKind::None, "", "show this help and exit",
     [](CliConfig& c, const std::string&) {
       // Set without a look at the mode, so --help wins over whatever was chosen before it. As
       // --version and the restore and listing handlers leave Help alone, it also wins over what
       // follows.
       c.mode = CliConfig::Mode::Help;
       return std::string();
     }},
    {"version", 0, ValueKind::None, "", "show the version and exit",
     [](CliConfig& c, const std::string&) {
       if (c.mode != CliConfig::Mode::Help) c.mode = CliConfig::Mode::Version;
       return std::string();
     }},
};

// The options a flag names: the one it spells out, or else, for a long name, every option whose
// name it begins (getopt_long's abbreviations: "--rec" is "--recursive"). One is the option; more
// make the flag ambiguous.
std::vector<const OptionDefinition*> OptionsNamed(const RawFlag& flag) {
  std::vector<const OptionDefinition*> named;
  for (const OptionDefinition& option : Options()) {
    // A full match returns at once and drops the candidates gathered so far. Without that
    // "--restore" would be ambiguous, since it also begins "--restore-old". Short flags have no
    // abbreviations and match by their one letter only.
    if (flag.isLong ? flag.name == option.longName
                    : flag.name.size() == 1 && flag.name[0] == option.shortName)
      return {&option};
    // The test for an empty name is needed because every string starts with the empty one: "--=x"
    // would otherwise match every option and be called ambiguous instead of unknown.
    if (flag.isLong && !flag.name.empty() && option.longName.starts_with(flag.name))
      named.push_back(&option);
  }
  return named;
}

// Null for an unknown flag and for an ambiguous one alike; ValidateArguments calls OptionsNamed
// itself to tell them apart. The pointer is into the constant table and stays valid.
const OptionDefinition* FindOption(const RawFlag& flag) {
  const std::vector<const OptionDefinition*> named = OptionsNamed(flag);
  return named.size() == 1 ? named.front() : nullptr;
}

// False for a flag that names no single option, so such a flag does not swallow the next word.
// ValidateArguments reports it afterwards.
bool TakesValue(const RawFlag& flag) {
  const OptionDefinition* option = FindOption(flag);
  return option && option->kind != ValueKind::None;
}

// The flag as the user typed it, without its value, for messages about flags that could not be
// matched to one option.
std::string Spelling(const RawFlag& flag) { return (flag.isLong ? "--" : "-") + flag.name; }

// "--recursive", "--restore": the options an ambiguous flag may mean.
std::string Candidates(const std::vector<const OptionDefinition*>& named) {
  std::string list;
  for (const OptionDefinition* option : named)
    list.append(list.empty() ? "--" : ", --").append(option->longName);
  return list;
}

ArgumentsResult Error(std::string message) { return {std::nullopt, std::move(message)}; }

}  // namespace

std::span<const OptionDefinition> Options() { return kOptions; }

RawArguments ReadRawArguments(const std::vector<std::string>& words) {
  RawArguments raw;
  bool optionsEnded = false;
  // Set while the flag just read waits for its value in the next word.
  bool valueWanted = false;
  for (const std::string& word : words) {
    // Tested before anything else, so the word after an option that wants a value is taken
    // whatever it looks like: in "--exclude -- x" the pattern is "--", and the options have not
    // ended. If the words run out first, the value stays unset and ValidateArguments reports it.
    if (valueWanted) {
      raw.flags.back().value = word;
      valueWanted = false;
    } else if (optionsEnded || word.size() < 2 || word[0] != '-') {
      raw.operands.push_back(word);  // "-" alone is a file name too
    } else if (word == "--") {
      optionsEnded = true;
    } else if (word[1] == '-') {
      RawFlag flag;
      // The first "=" splits the word, so a value may hold more of them. Both leading characters
      // are dashes here, hence equals is at least 2 and equals - 2 cannot wrap around.
      const std::size_t equals = word.find('=');
      flag.name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      if (equals != std::string::npos) flag.value = word.substr(equals + 1);
      // "--name=" sets an empty value, which counts as given, so the next word is left alone.
      valueWanted = !flag.value && TakesValue(flag);
      raw.flags.push_back(std::move(flag));
    } else {
      for (std::size_t i = 1; i < word.size(); ++i) {  // "-hx" is "-h -x", "-j4" is "-j 4"
        raw.flags.push_back({std::string(1, word[i]), false, std::nullopt});
        // A letter without a value lets the cluster go on. The first one that takes a value ends
        // it: "-rj4" gives r, then j with "4", while "-rj" waits for the next word. An "=" is not
        // split off here, so "-j=4" hands over "=4", which --jobs refuses.
        if (!TakesValue(raw.flags.back())) continue;
        if (i + 1 < word.size()) {
          raw.flags.back().value = word.substr(i + 1);
        } else {
          valueWanted = true;
        }
        break;
      }
    }
  }
  return raw;
}

ArgumentsResult ValidateArguments(const RawArguments& raw) {
  CliConfig config;
  config.fileSettings.maxSize = kDefaultMaxSize;
  // A file with nothing to remove keeps its bytes unless --mark-clean asks for its marker.
  config.fileSettings.markNothingFound = false;
  for (const RawFlag& flag : raw.flags) {
    const std::vector<const OptionDefinition*> named = OptionsNamed(flag);
    if (named.empty()) return Error("unknown option '" + Spelling(flag) + "'");
    if (named.size() > 1)
      return Error("option '" + Spelling(flag) + "' is ambiguous: " + Candidates(named));
    const OptionDefinition* option = named.front();
    // Messages name the option whole, however short the flag was written.
    const std::string spelling =
        flag.isLong ? "--" + std::string(option->longName) : Spelling(flag);
    // Tested on whether a value is present, not on its text, so "--quiet=" is refused too.
    if (option->kind == ValueKind::None && flag.value)
      return Error("option '" + spelling + "' takes no value");
    if (option->kind != ValueKind::None && !flag.value)
      return Error("option '" + spelling + "' needs a value");
    // The first handler to return a message ends the parsing. This holds under --help as well: "-h
    // -j0" reports the bad count instead of showing the help.
    if (std::string error = option->apply(config, flag.value.value_or(std::string()));
        !error.empty())
      return Error("option '" + spelling + "': " + error);
  }
  config.paths = raw.operands;
  const bool restore = config.mode == CliConfig::Mode::Restore;
  const bool restoreOld = config.mode == CliConfig::Mode::RestoreOld;
  if (config.mode == CliConfig::Mode::ListRuns) {
    if (!config.paths.empty() || !config.filesFrom.empty())
      return Error("--list-runs lists a backup folder; it takes no PATH");
    // dryRun stands for --diff and --check here too, since both set it.
    if (config.run || config.force || config.overwriteChanged || config.backupDir || config.dryRun)
      return Error("--list-runs only lists; it takes no option of a restore or a cleaning");
  }
  // Help, Version and a listing that passed its own checks leave here; the rules below, such as
  // the need for a PATH, concern only cleaning and the two ways of restoring.
  if (!restore && !restoreOld && config.mode != CliConfig::Mode::Clean)
    return {std::move(config), {}};
  if (restoreOld && config.diff)
    return Error("--diff shows a cleaning; it cannot go with --restore-old");
  if (restore && config.backupDir)
    return Error("--restore keeps what it replaces in its own DIR; --backup-dir is not needed");
  if (restore && config.diff) return Error("--diff shows a cleaning; it cannot go with --restore");
  if ((restore || restoreOld) && config.check)
    return Error("--check looks at what cleaning would do; it cannot go with a restore");
  // Covers --restore-old as well as cleaning. When several of the three were given, the message
  // names the first in the order tested here, not in the order typed.
  if (!restore && (config.run || config.force || config.overwriteChanged)) {
    return Error(std::string(config.run     ? "--run"
                             : config.force ? "--force"
                                            : "--overwrite-changed") +
                 " goes with --restore only");
  }
  if (config.metrics && !config.check) return Error("--metrics goes with --check only");
  if (config.nulSeparated && config.filesFrom.empty())
    return Error("-0 says how --files-from lists end their names; it goes with --files-from only");
  if (restore && !config.patterns.empty())
    return Error("--exclude and --include narrow a folder scan; --restore does not scan");
  if (restore && !config.filesFrom.empty())
    return Error("--files-from names files to clean; it cannot go with --restore");
  // --restore may go without a PATH because the manifest names the files; --restore-old has no
  // such list and needs one.
  if (!restore && config.paths.empty() && config.filesFrom.empty()) return Error("no PATH given");
  if (config.diff && config.json) return Error("--diff writes text; it cannot go with --json");
  if (config.suggestKeep && (!config.census || restore))
    return Error("--suggest-keep drafts from the census; it goes with --census");
  // Derived only after every flag was applied, because --dry-run, --diff and --check can each set
  // dryRun and may stand anywhere on the line.
  config.fileSettings.lookInsideMarked = config.dryRun;
  return {std::move(config), {}};
}

std::string UsageLine() { return "usage: " + std::string(kProgramName) + " [OPTIONS] PATH..."; }

std::string HelpText() {
  std::string text = UsageLine() +
                     "\n\n"
                     "Cleans infected HTML pages and .mht web archives in place: strips injected\n"
                     "iframes, scripts, noscript blocks and \"http://\" texts and appends the\n"
                     "marker <!--Carvemontrix-->. A file with nothing to remove is left as it\n"
                     "is, unmarked (--mark-clean marks it). A file that holds the marker already\n"
                     "is left as it is; a dry run looks inside it and says what it still holds.\n"
                     "A named file is cleaned whatever its name; a named folder is scanned for\n" +
                     KnownExtensionsInProse() +
                     " files.\n\n"
                     "       " +
                     std::string(kProgramName) +
                     " [OPTIONS] --files-from FILE [-0] [PATH...]\n"
                     "takes the PATHs FILE lists too (\"-\": standard input).\n\n"
                     "       " +
                     std::string(kProgramName) +
                     " --restore DIR [--run ID] [--force] [OPTIONS] [PATH...]\n"
                     "puts back the files a run with --backup-dir DIR rewrote, each only while\n"
                     "it still holds what the cleaner wrote (--overwrite-changed: in any case).\n"
                     "       " +
                     std::string(kProgramName) +
                     " --list-runs DIR [--json]\n"
                     "lists those runs and the restores since.\n\n"
                     "Options:\n";
  constexpr std::size_t kNamesWidth = 22;  // the option texts line up behind the names
  // Pads the names to 22 columns, or by two blanks when they are too long. "-r, --recursive" has
  // 15 characters and is filled up to 22; "    --overwrite-changed" has 23, so its text starts at
  // 25, a little out of line but still apart.
  auto line = [&](std::string names, std::string_view help) {
    names.resize(std::max(names.size() + 2, kNamesWidth), ' ');
    text += "  " + names + std::string(help) + "\n";
  };
  for (const OptionDefinition& option : Options()) {
    // Four characters in either case, so the long names start in the same column whether or not a
    // short one stands before them.
    const std::string shortName =
        option.shortName ? std::string{'-', option.shortName, ',', ' '} : "    ";
    std::string names = shortName + "--" + std::string(option.longName);
    if (option.kind != ValueKind::None) names.append(" ").append(option.value);
    line(std::move(names), option.help);
  }
  // Written by hand because "--" has no row in the table; ReadRawArguments handles it by itself.
  line("    --", "end of options: every later word is a path");
  text += "A long option may be cut short while it names one option only (--rec).\n";
  text +=
      "\n"
      "Workflow:\n"
      "  -r -n --census SITE                  what would go, how often, its hashes\n"
      "  -r -n --census --suggest-keep KEEP SITE   and a draft of KEEP from it\n"
      "  -r --diff --keep-file KEEP SITE      the same with the site's own kept\n"
      "  -r --keep-file KEEP --backup-dir DIR SITE   clean; the originals in DIR\n"
      "  --check -r --keep-file KEEP SITE     exit 3 while anything is left\n"
      "  --list-runs DIR                      the runs kept in DIR, with their ids\n"
      "  --restore DIR [PATH...]              put the originals back\n";
  // One statement with two endings: the preprocessor picks the closing paragraph, as the new file
  // has a name from the start on Windows, while elsewhere it may have none until it takes its
  // place. Each branch has to finish the expression with its own semicolon.
  text +=
      "\n"
      "Exit status: 0 when every file was handled (cleaned, nothing found, already\n"
      "cleaned or not applicable), 1 when a path was missing or a file could not be\n"
      "cleaned, 2 when the command line or a line of the keep-list is wrong\n"
      "(or --run names no run of DIR), 130 or 143 when stopped by SIGINT or SIGTERM;\n"
      "with --check, 3 when a file holds fragments that would be removed, marked or\n"
      "not (a file that would only get the marker is no finding); 141 when a run\n"
      "that writes no file loses the reader of its report (| head).\n"
      "\n"
#ifdef _WIN32
      "Each file is written to a new file beside it, " +
      TempNamePattern() +
      ",\n"
      "which then takes its place in one step. A run that is killed leaves every\n"
      "file whole, but may leave such a file beside one; remove those once no run\n"
      "is going.\n";
#else
      "Each file is written to a new file beside it, which then takes its place in\n"
      "one step; where the file system allows, the new file has no name until then.\n"
      "A run that is killed leaves every file whole, and at most a hidden file\n" +
      TempNamePattern() +
      " beside one, which the next run over its folder\n"
      "removes.\n";
#endif
  return text;
}

}  // namespace carvemontrix
