#include "engine/html_page_cleaner.h"

#include <cstddef>
#include <string_view>

#include "engine/edit_buffer.h"
#include "engine/fragment_removal.h"

namespace carvemontrix {
namespace {

// A text of at most this many characters is searched forward for the marker, a longer one
// backward, so a long page is recognised by the marker at its end without a scan of the whole.
constexpr Position kForwardMarkerSearchLimit = 40;
// How far from its end a page cleaned before is looked at for its marker first.
constexpr Position kMarkerTail = 4096;

// Whether the page holds MarkerPrefix at a position greater than 0. One at the very first
// character does not count: such a page is cleaned again and gets a second marker, which loses
// nothing. The marker of a page cleaned before stands at its end, so that page's tail is looked
// at alone first and such a page is not read as a whole.
bool HoldsMarker(const CleaningContext& context) {
  EditBuffer& buffer = context.buffer;
  const Position length = buffer.TextLength();
  if (length <= kForwardMarkerSearchLimit)
    return buffer.SearchText(MarkerPrefix, 0, length - 1, SearchDirection::Forward) > 0;
  // Where the last character of an occurrence the search of the rest may find can lie.
  Position restEnd = length - 1;
  if (length > kMarkerTail) {
    if (buffer.SearchText(MarkerPrefix, length - 1, length - kMarkerTail,
                          SearchDirection::Backward) > 0)
      return true;
    // None starts in the tail, so the rest is read only as far as one starting before it ends.
    restEnd = length - kMarkerTail + static_cast<Position>(MarkerPrefix.size()) - 2;
  }
  ExpectChosenSearches(context, MarkerPrefix);
  return buffer.SearchText(MarkerPrefix, restEnd, 0, SearchDirection::Backward) > 0;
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
