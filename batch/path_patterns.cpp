#include "batch/path_patterns.h"

namespace carvemontrix {

std::string PathPatterns::Exclude(std::string_view pattern) {
  Glob glob;
  std::string error = Compile(pattern, glob);
  if (error.empty()) excludes_.push_back(std::move(glob));
  return error;
}

std::string PathPatterns::Include(std::string_view pattern) {
  Glob glob;
  std::string error = Compile(pattern, glob);
  if (error.empty()) includes_.push_back(std::move(glob));
  return error;
}

bool PathPatterns::Excludes(std::string_view relative, bool isFolder) const {
  return AnyMatches(excludes_, relative, isFolder);
}

bool PathPatterns::Includes(std::string_view relative, bool isFolder) const {
  return AnyMatches(includes_, relative, isFolder);
}

std::string PathPatterns::Compile(std::string_view pattern, Glob& glob) {
  const std::string quoted = "'" + std::string(pattern) + "' is not a pattern: ";
  if (pattern.size() > kLongestPattern)
    return "a pattern is at most " + std::to_string(kLongestPattern) + " bytes";
  if (!pattern.empty() && pattern.back() == '/' &&
      (pattern.size() < 2 || pattern[pattern.size() - 2] != '\\')) {
    glob.foldersOnly = true;
    pattern.remove_suffix(1);
  }
  if (!pattern.empty() && pattern.front() == '/') {
    glob.wholePath = true;
    pattern.remove_prefix(1);
  }
  if (pattern.empty()) return quoted + "it names nothing";
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '/') glob.wholePath = true;
    Step step;
    if (c == '\\') {
      if (++i == pattern.size()) return quoted + "it ends in a \\ that stands before nothing";
      step.character = pattern[i];
    } else if (c == '?') {
      step.kind = Step::AnyCharacter;
    } else if (c == '*') {
      // "**" as a whole name crosses folders; anywhere else two stars are one.
      const bool nameStarts = i == 0 || pattern[i - 1] == '/';
      const bool twice = i + 1 < pattern.size() && pattern[i + 1] == '*';
      const bool nameEnds = i + 2 == pattern.size() || (twice && pattern[i + 2] == '/');
      step.kind = Step::Name;
      if (twice && nameStarts && nameEnds) {
        glob.wholePath = true;
        step.kind = i + 2 == pattern.size() ? Step::Path : Step::Folders;
        i += step.kind == Step::Folders ? 2 : 1;
      }
      while (i + 1 < pattern.size() && pattern[i + 1] == '*' && step.kind == Step::Name) ++i;
    } else if (c == '[') {
      step.kind = Step::Set;
      std::size_t j = i + 1;
      const bool negated = j < pattern.size() && (pattern[j] == '!' || pattern[j] == '^');
      if (negated) ++j;
      bool first = true;
      for (;; first = false) {
        if (j >= pattern.size()) return quoted + "a [ without its ]";
        if (pattern[j] == ']' && !first) break;
        char low = pattern[j];
        if (low == '\\' && ++j < pattern.size()) low = pattern[j];
        if (j >= pattern.size()) return quoted + "a [ without its ]";
        char high = low;
        if (j + 2 < pattern.size() && pattern[j + 1] == '-' && pattern[j + 2] != ']') {
          j += 2;
          high = pattern[j];
          if (high == '\\' && ++j < pattern.size()) high = pattern[j];
          if (j >= pattern.size()) return quoted + "a [ without its ]";
        }
        for (int b = static_cast<unsigned char>(low); b <= static_cast<unsigned char>(high); ++b)
          step.set.set(static_cast<std::size_t>(b));
        ++j;
      }
      if (negated) step.set.flip();
      step.set.reset('/');  // a set stands for a character of a name
      i = j;
    } else {
      step.character = c;
    }
    glob.steps.push_back(step);
  }
  return {};
}

bool PathPatterns::Matches(const Glob& glob, std::string_view relative, bool isFolder) {
  if (glob.foldersOnly && !isFolder) return false;
  if (!glob.wholePath) {
    const std::size_t slash = relative.rfind('/');
    if (slash != std::string_view::npos) relative.remove_prefix(slash + 1);
  }
  const std::vector<Step>& steps = glob.steps;
  const std::size_t end = steps.size();
  // at[i]: the first i steps can have matched what was read so far. A "**/" step that has
  // read characters is in[i] instead: it may end only behind a "/" it reads.
  std::vector<char> at(end + 1, 0), next(end + 1, 0), in(end, 0), nextIn(end, 0);
  const auto close = [&](std::vector<char>& places) {
    // A star of any kind may stand for nothing.
    for (std::size_t i = 0; i < end; ++i) {
      if (places[i] && steps[i].kind >= Step::Name) places[i + 1] = 1;
    }
  };
  at[0] = 1;
  close(at);
  for (const char c : relative) {
    std::fill(next.begin(), next.end(), 0);
    std::fill(nextIn.begin(), nextIn.end(), 0);
    for (std::size_t i = 0; i < end; ++i) {
      if (!at[i] && !in[i]) continue;
      const Step& step = steps[i];
      if (step.kind == Step::Folders) {
        nextIn[i] = 1;
        if (c == '/') next[i + 1] = 1;
        continue;
      }
      if (!at[i]) continue;
      switch (step.kind) {
        case Step::Character:
          if (c == step.character) next[i + 1] = 1;
          break;
        case Step::AnyCharacter:
          if (c != '/') next[i + 1] = 1;
          break;
        case Step::Set:
          if (step.set.test(static_cast<unsigned char>(c))) next[i + 1] = 1;
          break;
        case Step::Name:
          if (c != '/') next[i] = 1;
          break;
        case Step::Path:
          next[i] = 1;
          break;
        case Step::Folders:
          break;
      }
    }
    close(next);
    bool any = false;
    for (const char place : next) any = any || place;
    for (const char place : nextIn) any = any || place;
    if (!any) return false;
    at.swap(next);
    in.swap(nextIn);
  }
  return at[end] != 0;
}

bool PathPatterns::AnyMatches(const std::vector<Glob>& globs, std::string_view relative,
                              bool isFolder) {
  for (const Glob& glob : globs) {
    if (Matches(glob, relative, isFolder)) return true;
  }
  return false;
}

}  // namespace carvemontrix
