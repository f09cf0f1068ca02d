/*
 * Gathers path names from files or standard input: each list is read whole within the size limit,
 * split at newlines or NUL bytes, and appended to the caller's vector. The first list that fails
 * ends the reading, with an exit code and a message naming it.
 */
#include "cli/name_list.h"

#include "cli/named_file.h"
#include "cli/report/cli_program.h"

namespace carvemontrix {

bool SplitNameList(std::string_view text, bool nulSeparated, std::vector<std::string>& names,
                   std::string& error) {
  const char separator = nulSeparated ? '\0' : '\n';
  std::size_t line = 0;
  while (!text.empty()) {
    const std::size_t end = text.find(separator);
    const std::string_view name = text.substr(0, end);
    // The last name may lack its separator: `end` is then npos, and end + 1 would wrap to 0 and
    // leave the loop running forever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++line;
    if (!nulSeparated && name.find('\0') != std::string_view::npos) {
      error = "line " + std::to_string(line) +
              " holds a NUL byte; a list of names each ended by one is read with -0";
      return false;
    }
    if (!name.empty()) names.emplace_back(name);
  }
  return true;
}

NameListResult ReadNameLists(FileSystem& files, std::istream* input,
                             const std::vector<std::string>& lists, bool nulSeparated,
                             std::uint64_t limit, std::vector<std::string>& names) {
  for (const std::string& list : lists) {
    const std::string shown = list == "-" ? "on standard input" : list;
    std::string text;
    const IoStatus read =
        list != "-"        ? ReadNamedFile(files, list, InputOwner::RunningUserOrRoot, limit, text)
        : input != nullptr ? ReadInputStream(*input, limit, text)
                           : IoStatus::Failure("there is none");
    // Names from the lists before stay in `names`, so callers must go by the exit code.
    if (!read) return {kExitSomeFilesFailed, read.Described("the list " + shown + ": ")};
    std::string error;
    if (!SplitNameList(text, nulSeparated, names, error))
      return {kExitUsage, "the list " + shown + ": " + error};
  }
  return {};
}

}  // namespace carvemontrix
