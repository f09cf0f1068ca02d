#include "engine/html_page_cleaner.h"

#include "engine/edit_buffer.h"
#include "engine/fragment_removal.h"

namespace carvemontrix {
namespace {

// A text of at most this many characters is searched forward for the marker, a longer one
// backward, so a long page is recognised by the marker at its end without a scan of the whole.
constexpr Position kForwardMarkerSearchLimit = 40;

// Whether the page holds MarkerPrefix at a position greater than 0. One at the very first
// character does not count: such a page is cleaned again and gets a second marker, which loses
// nothing.
bool HoldsMarker(EditBuffer& buffer) {
  const Position length = buffer.TextLength();
  const Position found =
      length <= kForwardMarkerSearchLimit
          ? buffer.SearchText(MarkerPrefix, 0, length - 1, SearchDirection::Forward)
          : buffer.SearchText(MarkerPrefix, length - 1, 0, SearchDirection::Backward);
  return found > 0;
}

}  // namespace

void CleanHtmlPage(const CleaningContext& context) {
  EditBuffer& buffer = context.buffer;
  const CleaningOptions& options = context.options;

  const bool markerFound = HoldsMarker(buffer);
  if (markerFound && !options.allowRepeatedProcessing) {
    context.outcome.result = CleaningResult::AlreadyCleaned;
    return;
  }
  TellTextBegins(context, CleanedText::WholeFile);
  if (options.removeIframes) RemoveFragmentsOf(FragmentKind::Iframe, context);
  context.progress.SetProgress(25);
  if (options.removeScripts) {
    RemoveFragmentsOf(FragmentKind::Script, context);
    RemoveFragmentsOf(FragmentKind::Noscript, context);
    context.progress.SetProgress(60);
  }
  if (options.removeHttp) RemoveFragmentsOf(FragmentKind::Http, context);
  context.progress.SetProgress(100);
  if (!markerFound) buffer.AppendText(CleanedMarker);
}

}  // namespace carvemontrix
