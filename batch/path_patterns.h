// PathPatterns: the patterns that narrow a folder scan (--exclude and --include), matched on
// an entry's path below the folder the scan began at, its names joined by "/" on every system
// ("news/2024/index.html").
//
// A pattern is a glob: "*" stands for any characters but "/", "?" for one character but "/",
// "[abc]", "[a-z]" and "[!abc]" (or "[^abc]") for one character of a set or not of it, "**" as
// a whole name for any characters "/" included ("**/" for any number of folders, none too),
// and "\" makes the next character stand for itself. A pattern without "/" is matched on the
// entry's own name, at any depth ("cache" is every entry so named); one with a "/" on the whole
// path from the root ("uploads/*.html", "/tmp": a "/" at the start only says so). A pattern
// that ends in "/" matches folders only. Letter case counts, as in the names.
//
// An entry an exclude pattern matches is left out; such a folder is not even entered. When any
// include pattern is given, a file is taken only when one matches it or a folder it lies in.
// An exclude wins over an include, whatever their order.
//
// Matching keeps the set of the pattern's places it may have reached, one character at a time:
// time in proportion to the path's length times the pattern's, whatever either holds.
#pragma once

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

namespace carvemontrix {

class PathPatterns {
 public:
  // The longest pattern taken, in bytes.
  static constexpr std::size_t kLongestPattern = 4096;

  // Adds a pattern; returns why it is none ("'[a' is not a pattern: ..."), empty when it is.
  std::string Exclude(std::string_view pattern);
  std::string Include(std::string_view pattern);

  bool empty() const { return excludes_.empty() && includes_.empty(); }
  bool hasIncludes() const { return !includes_.empty(); }

  // Whether an exclude pattern matches the entry at `relative`.
  bool Excludes(std::string_view relative, bool isFolder) const;
  // Whether an include pattern matches the entry at `relative`.
  bool Includes(std::string_view relative, bool isFolder) const;

 private:
  struct Step {
    enum Kind { Character, AnyCharacter, Set, Name, Path, Folders } kind = Character;
    char character = 0;    // Character
    std::bitset<256> set;  // Set: the bytes it takes
  };
  struct Glob {
    std::vector<Step> steps;
    bool wholePath = false;  // matched on the whole path, not the last name
    bool foldersOnly = false;
  };

  static std::string Compile(std::string_view pattern, Glob& glob);
  static bool Matches(const Glob& glob, std::string_view relative, bool isFolder);
  static bool AnyMatches(const std::vector<Glob>& globs, std::string_view relative, bool isFolder);

  std::vector<Glob> excludes_;
  std::vector<Glob> includes_;
};

}  // namespace carvemontrix
