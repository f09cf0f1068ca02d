#include "cli/keep_list.h"

#include <algorithm>
#include <atomic>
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

// Blanks around an entry do not count.
std::string_view TrimmedBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The entry a written line holds: up to a "#" that stands outside quotes (a backslash's escape
// is passed over), without the blanks around it.
std::string_view EntryOf(std::string_view line) {
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\\') {
      ++i;
    } else if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '#') {
      line = line.substr(0, i);
      break;
    }
  }
  return TrimmedBlanks(line);
}

// Whether `text` can be a fragment the cleaners remove, other than an "http://" text (which
// the list keeps by its host): each begins with its tag.
bool BeginsAsAFragment(std::string_view text) {
  for (const std::string_view tag : {"<iframe", "<script", "<noscript"}) {
    if (text.size() >= tag.size() && EqualIgnoringCase(text.data(), tag.data(), tag.size()))
      return true;
  }
  return false;
}

}  // namespace

std::optional<KeepList> KeepList::Parse(std::string_view text, std::string& error) {
  KeepList list;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view written = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    const std::string_view line = EntryOf(written);
    if (line.empty()) continue;
    const auto wrong = [&](const std::string& why) {
      error = "line " + std::to_string(number) + ": " + why;
      return std::nullopt;
    };
    if (IsHex(line)) {
      std::string hash(line);
      std::transform(hash.begin(), hash.end(), hash.begin(), Lower);
      list.AddLine(list.hashes_, std::move(hash), number, line);
    } else if (line.substr(0, kHostPrefix.size()) == kHostPrefix) {
      std::string host(TrimmedBlanks(line.substr(kHostPrefix.size())));
      std::transform(host.begin(), host.end(), host.begin(), Lower);
      if (host.empty() || !std::all_of(host.begin(), host.end(), IsHostCharacter))
        return wrong("'" + std::string(line) + "' names no host");
      list.AddLine(list.hosts_, std::move(host), number, line);
    } else if (const std::optional<std::string> fragment = UnescapedText(line); !fragment) {
      return wrong(
          "a backslash that is not \\a, \\b, \\t, \\n, \\v, \\f, \\r, \\\\, \\\" or \\xHH");
    } else if (!BeginsAsAFragment(*fragment)) {
      return wrong("'" + std::string(line) +
                   "' is no hash (64 hex digits), no host:NAME and no fragment's text (which "
                   "begins with <iframe, <script or <noscript)");
    } else {
      list.AddLine(list.hashes_, Sha256Hex(*fragment), number, line);
    }
  }
  return list;
}

void KeepList::AddLine(std::map<std::string, std::size_t>& entries, std::string key,
                       std::size_t number, std::string_view line) {
  const auto [found, isNew] = entries.try_emplace(std::move(key), used_.size());
  if (isNew) used_.push_back(0);
  lines_.push_back({{number, std::string(line)}, found->second});
}

void KeepList::NoteUsed(std::size_t entry) const {
  std::atomic_ref<std::uint8_t>(used_[entry]).store(1, std::memory_order_relaxed);
}

std::vector<KeepList::Line> KeepList::UnusedLines() const {
  std::vector<Line> unused;
  for (const auto& [line, entry] : lines_) {
    if (std::atomic_ref<std::uint8_t>(used_[entry]).load(std::memory_order_relaxed) == 0)
      unused.push_back(line);
  }
  return unused;
}

bool KeepList::KeepsHost(std::string_view host) const {
  if (hosts_.empty()) return false;
  std::string lower(host);
  std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
  // The name itself and each name it lies below: as many looks as it has dots. Every entry
  // that keeps it is noted, not only the nearest.
  bool kept = false;
  for (std::string_view name = lower;;) {
    if (const auto found = hosts_.find(std::string(name)); found != hosts_.end()) {
      NoteUsed(found->second);
      kept = true;
    }
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return kept;
    name.remove_prefix(dot + 1);
  }
}

bool KeepList::Keeps(FragmentKind kind, std::string_view text) const {
  // Both ways are asked, so that every line that keeps the fragment is noted.
  if (kind == FragmentKind::Http) {
    const std::string link = LinkEntryText(text);
    const std::string_view host = std::string_view(link).substr(kHttp.size());
    const bool kept = !host.empty() && KeepsHost(host);
    return KeepsHash(link) || kept;
  }
  bool kept = false;
  if (!hosts_.empty()) {
    const std::string host = HostOf(SourceOf(text));
    kept = !host.empty() && KeepsHost(host);
  }
  return KeepsHash(text) || kept;
}

bool KeepList::KeepsHash(std::string_view text) const {
  if (hashes_.empty()) return false;
  const auto found = hashes_.find(Sha256Hex(text));
  if (found == hashes_.end()) return false;
  NoteUsed(found->second);
  return true;
}

IoStatus ReadKeepList(FileSystem& files, const std::string& path, std::uint64_t limit,
                      std::optional<KeepList>& list, std::string& malformed) {
  std::string text;
  if (IoStatus read = ReadNamedFile(files, path, InputOwner::Anyone, limit, text); !read)
    return read;
  list = KeepList::Parse(text, malformed);
  return IoStatus::Ok();
}

void ListKeeper::TextBegins(CleanedText, EditBuffer&) {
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

bool ListKeeper::Keeps(const Fragment& fragment) {
  // In the coordinates of the pass's start: every deletion so far lies before the fragment.
  const std::ptrdiff_t from = fragment.start + shift_;
  const std::ptrdiff_t to = from + fragment.length;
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
  const bool keeps = fragment.kind == FragmentKind::Http
                         ? list_.Keeps(fragment.kind, fragment.Behind(kLongestHost))
                         : list_.Keeps(fragment.kind, fragment.Text());
  if (keeps) added_.push_back({from, to});
  return keeps;
}

void ListKeeper::FragmentRemoved(const Fragment& fragment) {
  const std::ptrdiff_t from = fragment.start + shift_;
  removed_.push_back({from, from + fragment.length});
  shift_ += fragment.length;
}

}  // namespace carvemontrix
