#include "cli/keep_list.h"

#include <algorithm>
#include <iterator>

#include "batch/clean_file.h"
#include "batch/path_rules.h"
#include "cli/backup/sha256.h"
#include "cli/report/shown_name.h"
#include "engine/text/text_search.h"

namespace carvemontrix {
namespace {

constexpr std::string_view kHostPrefix = "host:";

bool IsHex(std::string_view line) {
  return line.size() == 64 && std::all_of(line.begin(), line.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

// The host a URL leads to: behind "http://", "https://" or "//", up to a port, path, query,
// quote or blank; empty for a URL without one (a relative src).
std::string_view HostOf(std::string_view url) {
  for (const std::string_view scheme : {"http://", "https://", "//"}) {
    if (url.size() >= scheme.size() &&
        EqualIgnoringCase(url.data(), scheme.data(), scheme.size())) {
      url.remove_prefix(scheme.size());
      std::size_t end = 0;
      while (end < url.size() && IsHostCharacter(url[end])) ++end;
      return url.substr(0, end);
    }
  }
  return {};
}

// The src of the tag that opens `fragment` (up to its first ">"), without its quotes.
std::string_view SourceOf(std::string_view fragment) {
  const std::string_view tag = fragment.substr(0, fragment.find('>'));
  for (std::size_t at = 0; at + 3 <= tag.size(); ++at) {
    // An attribute name stands behind a blank: "data-src" is not "src".
    if (at == 0 ||
        !(tag[at - 1] == ' ' || tag[at - 1] == '\t' || tag[at - 1] == '\n' || tag[at - 1] == '\r'))
      continue;
    if (!EqualIgnoringCase(tag.data() + at, "src", 3)) continue;
    std::size_t i = at + 3;
    while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t')) ++i;
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t')) ++i;
    if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
      const char quote = tag[i++];
      const std::size_t end = tag.find(quote, i);
      return tag.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
    }
    std::size_t end = i;
    while (end < tag.size() && tag[end] != ' ' && tag[end] != '\t') ++end;
    return tag.substr(i, end - i);
  }
  return {};
}

}  // namespace

std::optional<KeepList> KeepList::Parse(std::string_view text, std::string& error) {
  KeepList list;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (IsHex(line)) {
      std::string hash(line);
      std::transform(hash.begin(), hash.end(), hash.begin(), Lower);
      list.hashes_.insert(std::move(hash));
    } else if (line.substr(0, kHostPrefix.size()) == kHostPrefix) {
      std::string host(line.substr(kHostPrefix.size()));
      std::transform(host.begin(), host.end(), host.begin(), Lower);
      if (host.empty() || !std::all_of(host.begin(), host.end(), IsHostCharacter)) {
        error = "line " + std::to_string(number) + ": '" + std::string(line) + "' names no host";
        return std::nullopt;
      }
      list.hosts_.insert(std::move(host));
    } else if (const std::optional<std::string> fragment = UnescapedText(line)) {
      list.hashes_.insert(Sha256Hex(*fragment));
    } else {
      error = "line " + std::to_string(number) +
              ": a backslash that is not \\a, \\b, \\t, \\n, \\v, \\f, \\r, \\\\, \\\" or \\xHH";
      return std::nullopt;
    }
  }
  return list;
}

bool KeepList::KeepsHost(std::string_view host) const {
  if (hosts_.empty()) return false;
  std::string lower(host);
  std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
  // The name itself and each name it lies below: as many looks as it has dots.
  for (std::string_view name = lower;;) {
    if (hosts_.count(std::string(name)) != 0) return true;
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return false;
    name.remove_prefix(dot + 1);
  }
}

bool KeepList::Keeps(FragmentKind kind, std::string_view text) const {
  if (kind == FragmentKind::Http) {
    std::size_t end = 0;
    while (end < text.size() && IsHostCharacter(text[end])) ++end;
    return end > 0 && KeepsHost(text.substr(0, end));
  }
  if (!hosts_.empty()) {
    const std::string_view host = HostOf(SourceOf(text));
    if (!host.empty() && KeepsHost(host)) return true;
  }
  return !hashes_.empty() && hashes_.count(Sha256Hex(text)) != 0;
}

IoStatus ReadKeepList(FileSystem& files, const std::string& path, std::uint64_t maxSize,
                      std::optional<KeepList>& list) {
  std::unique_ptr<Folder> folder;
  if (IoStatus opened = files.OpenFolder(FolderOfFile(path), folder); !opened) return opened;
  FileTarget target;
  if (std::optional<FileReport> missing =
          FindTarget(*folder, std::string(FileNameOf(path)), path, target))
    return IoStatus::Failure(missing->error);
  std::unique_ptr<OpenedFile> file;
  if (IoStatus opened = target.folder->OpenFile(target.name, ListedAs::Unknown, file); !opened)
    return opened;
  if (file->status().size > maxSize) return IoStatus::Failure(SizeLimitRefusal(maxSize));
  std::string text;
  if (IoStatus read = file->ReadAll(text); !read) return read;
  std::string error;
  list = KeepList::Parse(text, error);
  if (!list) return IoStatus::Failure(error);
  return IoStatus::Ok();
}

void ListKeeper::TextBegins(CleanedText) {
  // What was kept belongs to the text before. In the archive rebuilt around its cleaned parts
  // the last pass takes nothing from those parts' bodies (the archive cleaner keeps them), so
  // what the list kept there stays without being looked for again: a search for each kept
  // fragment through the whole archive cost its length for every one not found in clear.
  PassBegins();
  kept_.clear();
}

void ListKeeper::PassBegins() {
  // The ranges of the last pass in the text as it stands now: each moves back by what was
  // deleted before it.
  std::vector<Range> merged;
  merged.reserve(kept_.size() + added_.size());
  std::merge(std::make_move_iterator(kept_.begin()), std::make_move_iterator(kept_.end()),
             std::make_move_iterator(added_.begin()), std::make_move_iterator(added_.end()),
             std::back_inserter(merged),
             [](const Range& a, const Range& b) { return a.start < b.start; });
  std::size_t deleted = 0;
  std::ptrdiff_t shift = 0;
  for (Range& range : merged) {
    while (deleted < removed_.size() && removed_[deleted].start < range.start) {
      shift += removed_[deleted].end - removed_[deleted].start;
      ++deleted;
    }
    range.start -= shift;
    range.end -= shift;
  }
  kept_ = std::move(merged);
  added_.clear();
  removed_.clear();
  next_ = 0;
  shift_ = 0;
}

bool ListKeeper::Keeps(FragmentKind kind, std::ptrdiff_t start, std::ptrdiff_t length) {
  // In the coordinates of the pass's start: every deletion so far lies before `start`.
  const std::ptrdiff_t from = start + shift_;
  const std::ptrdiff_t to = from + length;
  // Sorted by start, a range that ends after `from` but starts at or after `to` has only such
  // ranges behind it.
  while (next_ < kept_.size() && kept_[next_].end <= from) ++next_;
  // The fragments a pass asked of just before, those that stand inside this one, come last.
  auto inside = added_.end();
  while (inside != added_.begin() && std::prev(inside)->start >= from) --inside;
  // What holds a kept fragment, or lies in one, stays with it.
  if ((next_ < kept_.size() && kept_[next_].start < to) || inside != added_.end()) {
    added_.insert(inside, {from, to});
    return true;
  }
  const bool keeps =
      kind == FragmentKind::Http
          ? list_.Keeps(kind, buffer_.TextRange(start + length, start + length + kLongestHost))
          : list_.Keeps(kind, buffer_.TextRange(start, start + length));
  if (keeps) added_.push_back({from, to});
  return keeps;
}

void ListKeeper::Removed(std::ptrdiff_t start, std::ptrdiff_t length) {
  removed_.push_back({start + shift_, start + shift_ + length});
  shift_ += length;
}

}  // namespace carvemontrix
