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

void DeleteRange(EditBuffer& buffer, Position start, Position length,
                 const RemovalCallback& removing) {
  if (removing) removing(start, length);
  buffer.SetSelectionStart(start);
  buffer.SetSelectionLength(length);
  buffer.DeleteSelection();
}

// The position of the "</script>" that ends the block opened at `opening`, or -1.
Position FindScriptBlockEnd(EditBuffer& buffer, Position opening) {
  Position closing = FindForward(buffer, kScriptClosing, opening + kBehindScriptOpening);
  Position nested = FindForward(buffer, kScriptOpening, opening + kBehindScriptOpening);
  // Each nested opening met before the current closing moves the end one closing further on.
  while (IsHit(closing) && IsHit(nested) && nested < closing) {
    closing = FindForward(buffer, kScriptClosing, closing + kBehindScriptOpening);
    nested = FindForward(buffer, kScriptOpening, nested + kBehindScriptOpening);
  }
  return IsHit(closing) ? closing : -1;
}

}  // namespace

std::size_t RemoveRanges(EditBuffer& buffer, std::string_view opening, std::string_view closing,
                         const RemovalCallback& removing) {
  std::size_t removed = 0;
  for (Position start = FindForward(buffer, opening, 0); IsHit(start);
       start = FindForward(buffer, opening, start)) {
    if (closing.empty()) {
      DeleteRange(buffer, start, kLengthOfHttp, removing);
    } else {
      const Position end = FindForward(buffer, closing, start);
      if (end <= start) break;  // unmatched opening
      DeleteRange(buffer, start, end - start + static_cast<Position>(closing.size()), removing);
    }
    ++removed;
  }
  return removed;
}

std::size_t RemoveScriptBlocks(EditBuffer& buffer, const RemovalCallback& removing) {
  std::size_t removed = 0;
  // Each search after a removal starts one character before it, but never before the text.
  for (Position start = FindForward(buffer, kScriptOpening, 0); IsHit(start);
       start = FindForward(buffer, kScriptOpening, std::max<Position>(start - 1, 0))) {
    const Position end = FindScriptBlockEnd(buffer, start);
    if (end < 0) break;  // unmatched opening
    DeleteRange(buffer, start, end - start + static_cast<Position>(kScriptClosing.size()),
                removing);
    ++removed;
  }
  return removed;
}

void RemoveFragmentsOf(FragmentKind kind, const CleaningContext& context) {
  EditBuffer& buffer = context.buffer;
  RemovalCallback removing;
  if (context.observer) {
    removing = [&context, kind](Position start, Position length) {
      context.observer->FragmentRemoved(kind, start, length);
    };
  }
  FragmentCounts& removed = context.outcome.removed;
  switch (kind) {
    case FragmentKind::Iframe:
      removed.iframe += RemoveRanges(buffer, kIframeOpening, kIframeClosing, removing);
      return;
    case FragmentKind::Script:
      removed.script += RemoveScriptBlocks(buffer, removing);
      return;
    case FragmentKind::Noscript:
      removed.noscript += RemoveRanges(buffer, kNoscriptOpening, kNoscriptClosing, removing);
      return;
    case FragmentKind::Http:
      removed.http += RemoveRanges(buffer, kHttp, {}, removing);
      return;
  }
}

}  // namespace carvemontrix
