// Every search result of 0 or more is a hit, the text's very first character included: a page
// that begins with its injection (an iframe before <!DOCTYPE, a script saved as the whole page)
// loses it.
//
// Elements are found as a browser finds them, not by their opening texts alone: an opening that
// a browser reads as text (in a comment, an attribute's value, a script's string) is no element,
// and one that no closing follows is still one, which ends where the browser ends it. Stopping at
// such an opening, as a search for openings and closings must, left every later fragment of the
// page in place.
#include "engine/fragment_removal.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/edit_buffer.h"

namespace carvemontrix {
namespace {

constexpr std::string_view kScriptOpening = "<script";
constexpr std::string_view kScriptClosing = "</script>";
// One character behind the seven of "<script": an opening or closing that begins before it
// belongs to no count of the script's own.
constexpr Position kBehindScriptOpening = 8;

bool IsHit(Position position) { return position >= 0; }

Position FindForward(EditBuffer& buffer, std::string_view text, Position start, Position end) {
  return buffer.SearchText(text, start, end, SearchDirection::Forward);
}

std::size_t& CountOf(FragmentCounts& counts, FragmentKind kind) {
  switch (kind) {
    case FragmentKind::Iframe:
      return counts.iframe;
    case FragmentKind::Script:
      return counts.script;
    case FragmentKind::Noscript:
      return counts.noscript;
    case FragmentKind::Http:
      break;
  }
  return counts.http;
}

// Whether the hooks keep the fragment; counts it when they do.
bool Kept(RemovalHooks* hooks, Position start, Position length) {
  if (!hooks || !hooks->keeping || !hooks->keeping(start, length)) return false;
  ++hooks->kept;
  return true;
}

void DeleteRange(EditBuffer& buffer, Position start, Position length, RemovalHooks* hooks) {
  if (hooks && hooks->removing) hooks->removing(start, length);
  buffer.SetSelectionStart(start);
  buffer.SetSelectionLength(length);
  buffer.DeleteSelection();
}

// The count of a script whose text holds further "<script" openings: each moves its end one
// "</script>" further on, and it ends at the closing that balances them all. A browser ends it
// at its first end tag instead; the count is followed from there only across a stretch that
// holds nothing but text, scripts and stray "</script>" end tags, and only to one of those
// strays, so it never runs across the page's own markup.
//
// One survey of such a stretch serves every script in it: the closing that balances an opening
// depends only on the text behind that opening, which the deletions before it leave as it is.
// Positions are kept as they were when the pass began (`deleted_` is what has gone before them).
class NestedScriptCount {
 public:
  NestedScriptCount(EditBuffer& buffer, MarkupScanner& scanner)
      : buffer_(buffer), scanner_(scanner) {}

  // Where the script ends by the count, or where the browser ends it when the count does not
  // hold there.
  Position End(const ElementSpan& script) {
    const Position start = script.start + deleted_;
    const Position end = script.end + deleted_;
    if (start < from_ || end > until_) Survey(script);
    const auto match = std::lower_bound(
        matches_.begin(), matches_.end(), start,
        [](const std::pair<Position, Position>& m, Position at) { return m.first < at; });
    if (match == matches_.end() || match->first != start) return script.end;
    const Position closing = match->second;
    if (closing < end || !std::binary_search(strays_.begin(), strays_.end(), closing))
      return script.end;
    return closing - deleted_ + static_cast<Position>(kScriptClosing.size());
  }
  // `length` characters were deleted before every position the count still looks at.
  void Deleted(Position length) { deleted_ += length; }

 private:
  void Survey(const ElementSpan& script) {
    strays_.clear();
    const Position until = scanner_.ScriptsAndTextUntil(script.end, strays_);
    // Each opening is matched by a stack with the first closing behind it that no later
    // opening takes first.
    const std::vector<Position> openings = Occurrences(kScriptOpening, script.start, until);
    const std::vector<Position> closings = Occurrences(kScriptClosing, script.start, until);
    matches_.clear();
    std::vector<Position> open;
    auto opening = openings.begin();
    for (const Position closing : closings) {
      for (; opening != openings.end() && *opening < closing; ++opening) open.push_back(*opening);
      if (open.empty() || closing < open.back() + kBehindScriptOpening) continue;
      matches_.emplace_back(open.back() + deleted_, closing + deleted_);
      open.pop_back();
    }
    std::sort(matches_.begin(), matches_.end());
    for (Position& stray : strays_) stray += deleted_;
    from_ = script.start + deleted_;
    until_ = until + deleted_;
  }

  // Where `text` begins from `from` on and before `until`.
  std::vector<Position> Occurrences(std::string_view text, Position from, Position until) {
    std::vector<Position> found;
    const Position last = std::min(buffer_.TextLength(), until + static_cast<Position>(text.size()) - 1) - 1;
    for (Position at = FindForward(buffer_, text, from, last); IsHit(at) && at < until;
         at = FindForward(buffer_, text, at + 1, last))
      found.push_back(at);
    return found;
  }

  EditBuffer& buffer_;
  MarkupScanner& scanner_;
  Position deleted_ = 0;
  Position from_ = 0;   // the stretch surveyed
  Position until_ = -1;
  std::vector<Position> strays_;                        // in order
  std::vector<std::pair<Position, Position>> matches_;  // opening and its closing, in order
};

}  // namespace

std::size_t RemoveElements(EditBuffer& buffer, ElementKind kind, RemovalHooks* hooks) {
  MarkupScanner scanner(buffer, kind);
  NestedScriptCount count(buffer, scanner);
  std::size_t removed = 0;
  while (std::optional<ElementSpan> element = scanner.NextElement()) {
    if (element->holdsScriptOpening) element->end = count.End(*element);
    const Position length = element->end - element->start;
    if (Kept(hooks, element->start, length)) {
      scanner.SkipTo(element->end);
      continue;
    }
    DeleteRange(buffer, element->start, length, hooks);
    ++removed;
    count.Deleted(length);
    scanner.Deleted(*element);
  }
  return removed;
}

std::size_t RemoveOccurrences(EditBuffer& buffer, std::string_view text, RemovalHooks* hooks) {
  const auto length = static_cast<Position>(text.size());
  const auto next = [&](Position from) {
    return FindForward(buffer, text, from, buffer.TextLength() - 1);
  };
  std::size_t removed = 0;
  for (Position start = next(0); IsHit(start);) {
    if (Kept(hooks, start, length)) {
      start = next(start + length);
      continue;
    }
    DeleteRange(buffer, start, length, hooks);
    ++removed;
    start = next(start);
  }
  return removed;
}

void ExpectChosenSearches(const CleaningContext& context, std::string_view alsoSought) {
  std::array<std::string_view, 2> texts;
  std::size_t count = 0;
  if (!alsoSought.empty()) texts[count++] = alsoSought;
  if (context.options.removeHttp) texts[count++] = kHttp;
  context.buffer.ExpectSearches(std::span<const std::string_view>(texts.data(), count));
}

void TellTextBegins(const CleaningContext& context, CleanedText text) {
  if (context.observer) context.observer->TextBegins(text);
  if (context.keeper) context.keeper->TextBegins(text);
}

void RemoveFragmentsOf(FragmentKind kind, const CleaningContext& context) {
  EditBuffer& buffer = context.buffer;
  RemovalHooks hooks;
  if (context.keeper) {
    context.keeper->PassBegins();
    hooks.keeping = [&context, kind](Position start, Position length) {
      return context.keeper->Keeps(kind, start, length);
    };
  }
  if (context.observer || context.keeper) {
    hooks.removing = [&context, kind](Position start, Position length) {
      if (context.observer) context.observer->FragmentRemoved(kind, start, length);
      if (context.keeper) context.keeper->Removed(start, length);
    };
  }
  std::size_t removed = 0;
  switch (kind) {
    case FragmentKind::Iframe:
      removed = RemoveElements(buffer, ElementKind::Iframe, &hooks);
      break;
    case FragmentKind::Script:
      removed = RemoveElements(buffer, ElementKind::Script, &hooks);
      break;
    case FragmentKind::Noscript:
      removed = RemoveElements(buffer, ElementKind::Noscript, &hooks);
      break;
    case FragmentKind::Http:
      removed = RemoveOccurrences(buffer, kHttp, &hooks);
      break;
  }
  CountOf(context.outcome.removed, kind) += removed;
  CountOf(context.outcome.kept, kind) += hooks.kept;
}

}  // namespace carvemontrix
