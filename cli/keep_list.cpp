#include "cli/keep_list.h"

#include <algorithm>
#include <iterator>

#include "cli/backup/sha256.h"
#include "cli/named_file.h"
#include "cli/report/shown_name.h"
#include "cli/report/tag_source.h"
#include "engine/fragment_removal.h"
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
    const std::string link = LinkEntryText(text);
    const std::string_view host = std::string_view(link).substr(kHttp.size());
    return (!host.empty() && KeepsHost(host)) ||
           (!hashes_.empty() && hashes_.count(Sha256Hex(link)) != 0);
  }
  if (!hosts_.empty()) {
    const std::string host = HostOf(SourceOf(text));
    if (!host.empty() && KeepsHost(host)) return true;
  }
  return !hashes_.empty() && hashes_.count(Sha256Hex(text)) != 0;
}

IoStatus ReadKeepList(FileSystem& files, const std::string& path, std::uint64_t maxSize,
                      std::optional<KeepList>& list) {
  std::string text;
  if (IoStatus read = ReadNamedFile(files, path, maxSize, text); !read) return read;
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
