#include "cli/report/fragment_preview.h"

#include <algorithm>

#include "cli/report/shown_name.h"
#include "cli/report/tag_source.h"

namespace carvemontrix {
namespace {

// Bytes of text shown on each side of a fragment, and the most of a fragment shown (an
// opening tag shows up to its source however long).
constexpr std::ptrdiff_t kContext = 24;
constexpr std::size_t kMostShown = 96;
// The most of a fragment read for its opening tag's source.
constexpr std::ptrdiff_t kLongestTagRead = std::ptrdiff_t{64} << 10;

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
  mostKept_ = kPreviewAtLeast;
  notShown_ = 0;
  StartText();
}

void FragmentPreview::End() {
  if (notShown_ == 0) return;
  text_ += "  and " + std::to_string(notShown_) +
           " more not shown: a preview keeps no more of a file than its size\n";
  notShown_ = 0;
}

void FragmentPreview::StartText() {
  passed_.clear();
  ahead_.clear();
  next_ = 0;
  shift_ = 0;
  lastStart_ = 0;
  heading_ = {};
}

void FragmentPreview::TextBegins(CleanedText text, EditBuffer& buffer) {
  StartText();
  mostKept_ = std::max(mostKept_, static_cast<std::size_t>(buffer.TextLength()));
  // A heading waits for the first fragment below it: a part with none shows nothing.
  switch (text) {
    case CleanedText::WholeFile:
      return;  // offsets in the file itself need no heading
    case CleanedText::ArchiveHtmlPart:
      heading_ = "  in the HTML part of the archive (offsets within the part, decoded):\n";
      return;
    case CleanedText::RebuiltArchive:
      heading_ = "  in the whole archive as rewritten (offsets within it):\n";
      return;
  }
}

void FragmentPreview::Rewind() {
  // Every range passed starts before the first one ahead.
  passed_.insert(passed_.end(), ahead_.begin() + static_cast<std::ptrdiff_t>(next_), ahead_.end());
  ahead_ = std::move(passed_);
  passed_.clear();
  next_ = 0;
  shift_ = 0;
}

std::ptrdiff_t FragmentPreview::OriginalOffset(std::ptrdiff_t position) {
  std::ptrdiff_t offset = position + shift_;
  while (next_ < ahead_.size() && ahead_[next_].first <= offset) {
    offset += ahead_[next_].second;
    shift_ += ahead_[next_].second;
    passed_.push_back(ahead_[next_++]);
  }
  return offset;
}

void FragmentPreview::FragmentRemoved(const Fragment& fragment) {
  if (notShown_ != 0) {
    ++notShown_;  // the ranges that placed shown lines are let go
    return;
  }
  const std::ptrdiff_t start = fragment.start;
  const std::ptrdiff_t length = fragment.length;
  if (start < lastStart_) Rewind();
  lastStart_ = start;
  const std::ptrdiff_t from = OriginalOffset(start);
  const std::size_t before = passed_.size();
  // One past the fragment's last byte; earlier removals inside it belong to it now.
  const std::ptrdiff_t to = length > 0 ? OriginalOffset(start + length - 1) + 1 : from;
  for (std::size_t i = before; i < passed_.size(); ++i) shift_ -= passed_[i].second;
  passed_.resize(before);
  passed_.emplace_back(from, to - from);
  shift_ += to - from;

  // An opening tag is shown up to its source, however long: what the fragment leads to.
  std::string head = fragment.Head(kLongestTagRead);
  head.resize(ShownLength(head, kMostShown));
  std::string shown = ShownText(head);
  if (static_cast<std::ptrdiff_t>(head.size()) < length)
    shown += "... (" + std::to_string(length) + " bytes)";
  const std::string line = std::string(heading_) + "  " + std::to_string(from) + "  " +
                           std::string(FragmentKindName(fragment.kind)) + "  " +
                           ShownText(fragment.Before(kContext)) + "[-" + shown + "-]" +
                           ShownText(fragment.Behind(kContext)) + "\n";
  if (line.size() > mostKept_ - std::min(text_.size(), mostKept_)) {
    notShown_ = 1;
    passed_ = {};
    ahead_ = {};
    return;
  }
  heading_ = {};
  text_ += line;
}

}  // namespace carvemontrix
