// Every search result of 0 or more is a hit, the text's very first character included. Earlier
// versions counted only results above 0, so a page that began with its injection (an iframe
// before <!DOCTYPE, a script saved as the whole page) kept every fragment and was marked cleaned.
//
// An unmatched opening ends the pass. For a range that is exact, not a shortcut: no closing
// stands at or after the opening, so none stands after any later opening either. For a script
// block it leaves the rest of the text as it is; carrying on behind the opening could only
// match blocks nested inside the unmatched one, and would make a text of many unclosed openings
// cost time quadratic in its length.
#include "engine/fragment_removal.h"

#include <algorithm>
#include <array>
#include <span>

#include "engine/edit_buffer.h"

namespace carvemontrix {
namespace {

constexpr Position kLengthOfHttp = 7;
// One character behind the seven of "<script": where the searches inside a block start.
constexpr Position kBehindScriptOpening = 8;

bool IsHit(Position position) { return position >= 0; }

Position FindForward(EditBuffer& buffer, std::string_view text, Position start) {
  return buffer.SearchText(text, start, buffer.TextLength() - 1, SearchDirection::Forward);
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

// Where the block opened at an opening ends, and the first opening behind it.
struct ScriptBlockEnd {
  Position closing = -1;  // the "</script>" that ends the block, or -1
  // The first "<script" at or after the end of that closing, or -1. The last search for a nested
  // opening found it: every search started before the closing's end and found nothing on the way.
  Position nextOpening = -1;
};

ScriptBlockEnd FindScriptBlockEnd(EditBuffer& buffer, Position opening) {
  Position closing = FindForward(buffer, kScriptClosing, opening + kBehindScriptOpening);
  Position nested = FindForward(buffer, kScriptOpening, opening + kBehindScriptOpening);
  // Each nested opening met before the current closing moves the end one closing further on.
  while (IsHit(closing) && IsHit(nested) && nested < closing) {
    closing = FindForward(buffer, kScriptClosing, closing + kBehindScriptOpening);
    nested = FindForward(buffer, kScriptOpening, nested + kBehindScriptOpening);
  }
  return IsHit(closing) ? ScriptBlockEnd{closing, nested} : ScriptBlockEnd{};
}

}  // namespace

std::size_t RemoveRanges(EditBuffer& buffer, std::string_view opening, std::string_view closing,
                         RemovalHooks* hooks) {
  std::size_t removed = 0;
  for (Position start = FindForward(buffer, opening, 0); IsHit(start);) {
    Position length = kLengthOfHttp;
    if (!closing.empty()) {
      const Position end = FindForward(buffer, closing, start);
      if (end <= start) break;  // unmatched opening
      length = end - start + static_cast<Position>(closing.size());
    }
    if (Kept(hooks, start, length)) {
      start = FindForward(buffer, opening, start + length);
      continue;
    }
    DeleteRange(buffer, start, length, hooks);
    ++removed;
    start = FindForward(buffer, opening, start);
  }
  return removed;
}

std::size_t RemoveScriptBlocks(EditBuffer& buffer, RemovalHooks* hooks) {
  std::size_t removed = 0;
  for (Position start = FindForward(buffer, kScriptOpening, 0); IsHit(start);) {
    const ScriptBlockEnd end = FindScriptBlockEnd(buffer, start);
    if (!IsHit(end.closing)) break;  // unmatched opening
    const Position length = end.closing - start + static_cast<Position>(kScriptClosing.size());
    if (Kept(hooks, start, length)) {
      start = end.nextOpening;
      continue;
    }
    DeleteRange(buffer, start, length, hooks);
    ++removed;
    // The search after a removal starts one character before it, but never before the text.
    // Only an opening at that character can run across the join; behind the join the text is the
    // one after the block, whose first opening is known already.
    const Position acrossJoin =
        start > 0 ? buffer.SearchText(kScriptOpening, start - 1,
                                      start - 2 + static_cast<Position>(kScriptOpening.size()),
                                      SearchDirection::Forward)
                  : -1;
    start = IsHit(acrossJoin) ? acrossJoin : IsHit(end.nextOpening) ? end.nextOpening - length : -1;
  }
  return removed;
}

void ExpectChosenOpenings(const CleaningContext& context, std::string_view alsoSought) {
  const CleaningOptions& options = context.options;
  std::array<std::string_view, 5> texts;
  std::size_t count = 0;
  if (!alsoSought.empty()) texts[count++] = alsoSought;
  if (options.removeIframes) texts[count++] = kIframeOpening;
  if (options.removeScripts) {
    texts[count++] = kScriptOpening;
    texts[count++] = kNoscriptOpening;
  }
  if (options.removeHttp) texts[count++] = kHttp;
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
      removed = RemoveRanges(buffer, kIframeOpening, kIframeClosing, &hooks);
      break;
    case FragmentKind::Script:
      removed = RemoveScriptBlocks(buffer, &hooks);
      break;
    case FragmentKind::Noscript:
      removed = RemoveRanges(buffer, kNoscriptOpening, kNoscriptClosing, &hooks);
      break;
    case FragmentKind::Http:
      removed = RemoveRanges(buffer, kHttp, {}, &hooks);
      break;
  }
  CountOf(context.outcome.removed, kind) += removed;
  CountOf(context.outcome.kept, kind) += hooks.kept;
}

}  // namespace carvemontrix
