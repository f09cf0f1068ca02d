#include "engine/html_page_cleaner.h"

#include <cstddef>
#include <string_view>

#include "engine/fragment_removal.h"
#include "engine/text/edit_buffer.h"

namespace carvemontrix {
namespace {

// How far from its end a page cleaned before is looked at for its marker first.
constexpr Position kMarkerTail = 4096;

// Whether the page holds MarkerPrefix anywhere, its very first character included: a page that
// was nothing but an injection is cleaned to the marker alone, and that page is done. The marker
// of a page cleaned before stands at its end, so that page's tail is looked at alone first and
// such a page is not read as a whole.
bool HoldsMarker(const CleaningContext& context) {
  EditBuffer& buffer = context.buffer;
  const Position length = buffer.TextLength();
  // Where the last character of an occurrence the search of the rest may find can lie.
  Position restEnd = length - 1;
  if (length > kMarkerTail) {
    if (buffer.SearchText(MarkerPrefix, length - 1, length - kMarkerTail,
                          SearchDirection::Backward) >= 0)
      return true;
    // None starts in the tail, so the rest is read only as far as one starting before it ends.
    restEnd = length - kMarkerTail + static_cast<Position>(MarkerPrefix.size()) - 2;
  }
  ExpectChosenSearches(context, MarkerPrefix);
  return buffer.SearchText(MarkerPrefix, restEnd, 0, SearchDirection::Backward) >= 0;
}

}  // namespace

void CleanHtmlPage(const CleaningContext& context) {
  EditBuffer& buffer = context.buffer;
  const CleaningOptions& options = context.options;

  const bool markerFound = HoldsMarker(context);
  if (markerFound && !options.allowRepeatedProcessing) {
    context.outcome.result = CleaningResult::AlreadyCleaned;
    return;
  }
  TellTextBegins(context, CleanedText::WholeFile);
  RemoveChosenElements(context);
  context.progress.SetProgress(25);
  if (options.removeScripts) context.progress.SetProgress(60);
  RemoveChosenHttpTexts(context, true);
  context.progress.SetProgress(100);
  if (!markerFound) buffer.AppendText(CleanedMarker);
}

}  // namespace carvemontrix
