/*
 * Builds a textual preview of fragments as they are removed, one line each with offset, kind and
 * surrounding text. FragmentRemoved must run while the fragment still stands in buffer_, since it
 * reads the bytes from there. Offsets count in the text as it was before its first removal;
 * removed_ holds the earlier removals in those coordinates, sorted and disjoint, so TextBegins
 * empties it while text_ keeps growing until Begin.
 */
#include "cli/fragment_preview.h"

#include <algorithm>

#include "cli/shown_name.h"

namespace carvemontrix {
namespace {

// Bytes of text shown on each side of a fragment, and the most of a fragment shown.
constexpr std::ptrdiff_t kContext = 24;
constexpr std::ptrdiff_t kMostShown = 96;

}  // namespace

std::string_view FragmentKindName(FragmentKind kind) {
  switch (kind) {
    case FragmentKind::Iframe:
      return "iframe";
    case FragmentKind::Script:
      return "script";
    case FragmentKind::Noscript:
      return "noscript";
    case FragmentKind::Http:
      return "http";
  }
  return "";
}

void FragmentPreview::Begin() {
  text_.clear();
  removed_.clear();
}

void FragmentPreview::TextBegins(CleanedText text) {
  removed_.clear();
  switch (text) {
    case CleanedText::WholeFile:
      return;  // offsets in the file itself need no heading
    case CleanedText::ArchiveHtmlPart:
      text_ += "  in the HTML part of the archive (offsets within the part, decoded):\n";
      return;
    case CleanedText::RebuiltArchive:
      text_ += "  in the whole archive as rewritten (offsets within it):\n";
      return;
  }
}

// With removed_ holding {10, 5} and {30, 4}, position 12 passes the first and becomes 17; the
// second lies beyond it.
std::ptrdiff_t FragmentPreview::OriginalOffset(std::ptrdiff_t position) const {
  std::ptrdiff_t offset = position;
  for (const auto& [start, length] : removed_) {
    if (start > offset) break;
    offset += length;
  }
  return offset;
}

void FragmentPreview::FragmentRemoved(FragmentKind kind, std::ptrdiff_t start,
                                      std::ptrdiff_t length) {
  const std::ptrdiff_t from = OriginalOffset(start);
  // One past the fragment's last byte; earlier removals inside it belong to it now.
  const std::ptrdiff_t to = length > 0 ? OriginalOffset(start + length - 1) + 1 : from;
  auto first =
      std::lower_bound(removed_.begin(), removed_.end(), std::make_pair(from, std::ptrdiff_t{0}));
  auto last = first;
  while (last != removed_.end() && last->first < to) ++last;
  // With {14, 6} removed before, a fragment at 10 of length 10 spans 10 to 26, so that entry gives
  // way to {10, 16}; left in, its 6 bytes would count twice.
  first = removed_.erase(first, last);
  removed_.insert(first, {from, to - from});

  std::string fragment = buffer_.TextRange(start, start + std::min(length, kMostShown));
  std::string shown = ShownText(fragment);
  if (length > kMostShown) shown += "... (" + std::to_string(length) + " bytes)";
  text_ += "  " + std::to_string(from) + "  " + std::string(FragmentKindName(kind)) + "  " +
           ShownText(buffer_.TextRange(start - kContext, start)) + "[-" + shown + "-]" +
           ShownText(buffer_.TextRange(start + length, start + length + kContext)) + "\n";
}

}  // namespace carvemontrix
