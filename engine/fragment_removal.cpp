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
#include <cctype>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/text/edit_buffer.h"

namespace carvemontrix {
namespace {

constexpr std::string_view kIframeOpening = "<iframe";
constexpr std::string_view kNoscriptOpening = "<noscript";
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

bool Kept(const FragmentListeners& listeners, const Fragment& fragment) {
  return listeners.keeper && listeners.keeper->Keeps(fragment);
}

// Whether the pass ends here: `progress` (when given) is asked at the pass's start and every
// kFragmentsBetweenStopChecks fragments, counted by `fragments`; its answer stays in `stopped`.
bool Stopping(ProgressIndicator* progress, std::size_t& fragments, bool& stopped) {
  if (progress && fragments++ % kFragmentsBetweenStopChecks == 0)
    stopped = progress->StopRequested();
  return stopped;
}

// Inlined into both passes: a page of many links otherwise pays a call for each removal.
[[gnu::always_inline]] inline void Delete(const Fragment& fragment,
                                          const FragmentListeners& listeners) {
  for (FragmentObserver* observer : listeners.observers) observer->FragmentRemoved(fragment);
  if (listeners.keeper) listeners.keeper->FragmentRemoved(fragment);
  fragment.buffer.SetSelectionStart(fragment.start);
  fragment.buffer.SetSelectionLength(fragment.length);
  fragment.buffer.DeleteSelection();
}

// Whether the text holds the opening text of an element of the kinds, letters in any case.
bool HoldsAnyOpening(EditBuffer& buffer, const ElementKinds& kinds) {
  const Position last = buffer.TextLength() - 1;
  return (kinds.iframes && IsHit(FindForward(buffer, kIframeOpening, 0, last))) ||
         (kinds.scripts && IsHit(FindForward(buffer, kScriptOpening, 0, last))) ||
         (kinds.noscripts && IsHit(FindForward(buffer, kNoscriptOpening, 0, last)));
}

// Whether the text that a deletion joined at `join` may read as markup it was not before: the
// character before the join is one that opens or closes markup ("<", "/", "!", "-"), or the
// join stands inside a tag's name, or the character behind it ends one (">", "-", a quote).
// Ordinary links ("href=\"http://host", "see http://host") join none.
bool JoinsMarkup(EditBuffer& buffer, Position join) {
  constexpr Position kLongestTagName = 12;
  const std::string before = buffer.TextRange(join - kLongestTagName, join);
  if (const std::string behind = buffer.TextRange(join, join + 1); !behind.empty()) {
    const char next = behind.front();
    if (next == '>' || next == '-' || next == '"' || next == '\'') return true;
  }
  if (before.empty()) return false;
  const char last = before.back();
  if (last == '<' || last == '/' || last == '!' || last == '-') return true;
  // Letters back to a "<" or "</": a tag's name.
  std::size_t at = before.size();
  while (at > 0 && std::isalpha(static_cast<unsigned char>(before[at - 1]))) --at;
  return at < before.size() && at > 0 && (before[at - 1] == '<' || before[at - 1] == '/');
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
    const Position last =
        std::min(buffer_.TextLength(), until + static_cast<Position>(text.size()) - 1) - 1;
    for (Position at = FindForward(buffer_, text, from, last); IsHit(at) && at < until;
         at = FindForward(buffer_, text, at + 1, last))
      found.push_back(at);
    return found;
  }

  EditBuffer& buffer_;
  MarkupScanner& scanner_;
  Position deleted_ = 0;
  Position from_ = 0;  // the stretch surveyed
  Position until_ = -1;
  std::vector<Position> strays_;                        // in order
  std::vector<std::pair<Position, Position>> matches_;  // opening and its closing, in order
};

}  // namespace

ElementRemoval RemoveElements(EditBuffer& buffer, ElementKinds kinds,
                              const FragmentListeners& listeners, ProgressIndicator* progress) {
  // A text that holds no opening of the kinds holds no such element: it is not read through.
  if (!HoldsAnyOpening(buffer, kinds)) return {};
  MarkupScanner scanner(buffer, kinds, listeners.keeper != nullptr);
  NestedScriptCount count(buffer, scanner);
  ElementRemoval removal;
  std::size_t fragments = 0;
  while (!Stopping(progress, fragments, removal.stopped)) {
    std::optional<FoundElement> found = scanner.NextElement();
    if (!found) break;
    ElementSpan& element = found->span;
    if (element.holdsScriptOpening) element.end = count.End(element);
    // The keeper is asked of what the element holds first: one that holds a fragment it keeps
    // may be kept with it.
    for (const ElementSpan& inner : found->inner)
      if (Kept(listeners, {buffer, inner.kind, inner.start, inner.end - inner.start}))
        ++CountOf(removal.kept, inner.kind);
    const Fragment fragment{buffer, element.kind, element.start, element.end - element.start};
    if (Kept(listeners, fragment)) {
      ++CountOf(removal.kept, element.kind);
      scanner.SkipTo(element.end);
      continue;
    }
    Delete(fragment, listeners);
    ++CountOf(removal.removed, element.kind);
    count.Deleted(fragment.length);
    scanner.Deleted(element);
  }
  return removal;
}

HttpRemoval RemoveHttpTexts(EditBuffer& buffer, const FragmentListeners& listeners,
                            ProgressIndicator* progress) {
  const auto length = static_cast<Position>(kHttp.size());
  const auto next = [&](Position from) {
    return FindForward(buffer, kHttp, from, buffer.TextLength() - 1);
  };
  HttpRemoval removal;
  std::size_t fragments = 0;
  for (Position start = next(0); IsHit(start) && !Stopping(progress, fragments, removal.stopped);) {
    const Fragment fragment{buffer, FragmentKind::Http, start, length};
    if (Kept(listeners, fragment)) {
      ++removal.kept;
      start = next(start + length);
      continue;
    }
    Delete(fragment, listeners);
    ++removal.removed;
    removal.joinedMarkup = removal.joinedMarkup || JoinsMarkup(buffer, start);
    start = next(start);
  }
  return removal;
}

void ExpectChosenSearches(const CleaningContext& context, std::string_view alsoSought) {
  // The element pass reads the text itself; its look for openings stops at the first.
  std::array<std::string_view, 2> texts;
  std::size_t count = 0;
  if (!alsoSought.empty()) texts[count++] = alsoSought;
  if (context.options.removeHttp) texts[count++] = kHttp;
  context.buffer.ExpectSearches(std::span<const std::string_view>(texts.data(), count));
}

void TellTextBegins(const CleaningContext& context, CleanedText text) {
  const FragmentListeners& listeners = context.listeners;
  for (FragmentObserver* observer : listeners.observers) observer->TextBegins(text, context.buffer);
  if (listeners.keeper) listeners.keeper->TextBegins(text, context.buffer);
}

namespace {

// The context's listeners, their keeper told that a pass begins.
const FragmentListeners& PassListeners(const CleaningContext& context) {
  if (context.listeners.keeper) context.listeners.keeper->PassBegins();
  return context.listeners;
}

void AddCounts(FragmentCounts& to, const FragmentCounts& counts) {
  to.iframe += counts.iframe;
  to.script += counts.script;
  to.noscript += counts.noscript;
  to.http += counts.http;
}

}  // namespace

namespace {

ElementKinds ChosenElements(const CleaningOptions& options) {
  return {options.removeIframes, options.removeScripts, options.removeScripts};
}

// The chosen elements, with the context's listeners; returns what their keeper kept. A cleaning
// stopped already runs no further pass.
FragmentCounts RemoveChosenElementsCounting(const CleaningContext& context) {
  const ElementKinds kinds = ChosenElements(context.options);
  if ((!kinds.iframes && !kinds.scripts) || context.outcome.stopped) return {};
  const ElementRemoval removal =
      RemoveElements(context.buffer, kinds, PassListeners(context), &context.progress);
  AddCounts(context.outcome.removed, removal.removed);
  context.outcome.stopped = removal.stopped;
  return removal.kept;
}

}  // namespace

void RemoveChosenElements(const CleaningContext& context) {
  AddCounts(context.outcome.kept, RemoveChosenElementsCounting(context));
}

void RemoveChosenHttpTexts(const CleaningContext& context, bool elementsAgain) {
  if (!context.options.removeHttp || context.outcome.stopped) return;
  const HttpRemoval removal =
      RemoveHttpTexts(context.buffer, PassListeners(context), &context.progress);
  context.outcome.removed.http += removal.removed;
  context.outcome.kept.http += removal.kept;
  context.outcome.stopped = removal.stopped;
  // What the keeper keeps again was counted the first time.
  if (removal.joinedMarkup && elementsAgain) RemoveChosenElementsCounting(context);
}

}  // namespace carvemontrix
