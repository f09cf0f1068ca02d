// Fuzz target: the patterns of --exclude and --include. The input's first byte says how long
// the pattern is and whether the entry is a folder; the pattern follows, the entry's path is
// the rest.
//
// Properties:
// - A pattern is taken or refused alike as an exclude and as an include.
// - Whether a taken pattern matches is what a plain reading of the glob by backtracking over
//   the text says (remembering what it tried, so it ends): the matcher's one pass over the
//   path, keeping the set of places the pattern may have reached, answers the same.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "batch/path_patterns.h"
#include "fuzz/fuzz_support.h"

namespace carvemontrix::fuzzing {
namespace {

// The glob as its reader's own words say it: "*" any characters but "/", "**" as a whole name
// any characters, "**/" any number of folders, "?" one character but "/", "[...]" one of a set
// but "/", "\" the next character for itself.
class Backtracking {
 public:
  Backtracking(std::string_view pattern, std::string_view text) : p_(pattern), t_(text) {}

  bool Matches(std::size_t at, std::size_t from) {
    const auto key = std::make_pair(at, from);
    if (const auto known = tried_.find(key); known != tried_.end()) return known->second;
    const bool matches = Step(at, from);
    tried_[key] = matches;
    return matches;
  }

 private:
  bool Step(std::size_t at, std::size_t from) {
    if (at == p_.size()) return from == t_.size();
    const char c = p_[at];
    const bool more = from < t_.size();
    if (c == '\\') return more && t_[from] == p_[at + 1] && Matches(at + 2, from + 1);
    if (c == '?') return more && t_[from] != '/' && Matches(at + 1, from + 1);
    if (c == '[') {
      std::size_t end = at;
      const bool in = more && InSet(at, t_[from], end);
      return in && Matches(end, from + 1);
    }
    if (c != '*') return more && t_[from] == c && Matches(at + 1, from + 1);
    const bool wholeName = (at == 0 || p_[at - 1] == '/') && at + 1 < p_.size() &&
                           p_[at + 1] == '*' && (at + 2 == p_.size() || p_[at + 2] == '/');
    if (wholeName && at + 2 == p_.size()) return true;
    if (wholeName) {
      if (Matches(at + 3, from)) return true;
      for (std::size_t k = from; k < t_.size(); ++k) {
        if (t_[k] == '/' && Matches(at + 3, k + 1)) return true;
      }
      return false;
    }
    std::size_t after = at;
    while (after < p_.size() && p_[after] == '*') ++after;
    for (std::size_t k = from;; ++k) {
      if (Matches(after, k)) return true;
      if (k == t_.size() || t_[k] == '/') return false;
    }
  }

  // Whether `c` is in the set that opens at `at`; `end` is set behind its "]".
  bool InSet(std::size_t at, char c, std::size_t& end) const {
    std::size_t j = at + 1;
    const bool negated = p_[j] == '!' || p_[j] == '^';
    if (negated) ++j;
    bool in = false;
    for (bool first = true; first || p_[j] != ']'; first = false) {
      char low = p_[j] == '\\' ? p_[++j] : p_[j];
      char high = low;
      if (p_[j + 1] == '-' && p_[j + 2] != ']') {
        j += 2;
        high = p_[j] == '\\' ? p_[++j] : p_[j];
      }
      const auto byte = static_cast<unsigned char>(c);
      in = in ||
           (byte >= static_cast<unsigned char>(low) && byte <= static_cast<unsigned char>(high));
      ++j;
    }
    end = j + 1;
    return c != '/' && in != negated;
  }

  std::string_view p_;
  std::string_view t_;
  std::map<std::pair<std::size_t, std::size_t>, bool> tried_;
};

// Whether the pattern is matched on the whole path: it holds a "/" of its own, or a "**" that
// is a whole name.
bool OnWholePath(std::string_view pattern) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\') {
      ++i;
    } else if (pattern[i] == '[') {
      // A "/" in a set stands for no character of a path; it does not anchor.
      std::size_t j = i + 1;
      if (j < pattern.size() && (pattern[j] == '!' || pattern[j] == '^')) ++j;
      for (bool first = true; j < pattern.size() && (first || pattern[j] != ']'); first = false)
        j += pattern[j] == '\\' ? 2 : 1;
      i = j;
    } else if (pattern[i] == '/') {
      return true;
    } else if (pattern[i] == '*' && i + 1 < pattern.size() && pattern[i + 1] == '*' &&
               (i == 0 || pattern[i - 1] == '/') &&
               (i + 2 == pattern.size() || pattern[i + 2] == '/')) {
      return true;
    }
  }
  return false;
}

}  // namespace
}  // namespace carvemontrix::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace carvemontrix;
  using namespace carvemontrix::fuzzing;
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t patternLength = std::min<std::size_t>(data[0] & 0x7F, size - 1);
  const bool isFolder = (data[0] & 0x80) != 0;
  const std::string_view pattern = input.substr(1, patternLength);
  const std::string_view path = input.substr(1 + patternLength).substr(0, 256);

  PathPatterns excludes, includes;
  const std::string refused = excludes.Exclude(pattern);
  FUZZ_CHECK(includes.Include(pattern) == refused);
  if (!refused.empty()) return 0;

  std::string_view glob = pattern;
  bool foldersOnly = false;
  if (glob.back() == '/' && (glob.size() < 2 || glob[glob.size() - 2] != '\\')) {
    foldersOnly = true;
    glob.remove_suffix(1);
  }
  bool wholePath = false;
  if (glob.front() == '/') {
    wholePath = true;
    glob.remove_prefix(1);
  }
  wholePath = wholePath || OnWholePath(glob);
  std::string_view text = path;
  if (!wholePath && text.rfind('/') != std::string_view::npos)
    text.remove_prefix(text.rfind('/') + 1);
  const bool expected = (!foldersOnly || isFolder) && Backtracking(glob, text).Matches(0, 0);
  FUZZ_CHECK(excludes.Excludes(path, isFolder) == expected);
  FUZZ_CHECK(includes.Includes(path, isFolder) == expected);
  return 0;
}
