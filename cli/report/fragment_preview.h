// FragmentPreview: the text --diff shows for one file, each fragment a cleaning removes.
//
// It listens to the cleaner (a FragmentObserver) and writes a line per fragment: where it stood
// in the text before any removal, its kind, and the fragment between "[-" and "-]" with a little
// of the text around it as it then stood. Offsets count bytes from 0. In a web archive the first
// removals are made in the HTML part (decoded when it is Base64), so their offsets are within
// that part, and the last "http://" pass runs over the archive as rewritten; a heading line says
// which text the offsets below it are in, shown only above a fragment. The text is shown as
// ShownText shows it.
//
// A preview keeps at most as many bytes as the largest text it was told of (kPreviewAtLeast for
// a small one), which the step holds in the run's memory budget: a page of tiny fragments would
// need many times its size. The fragments past that are counted in a last line.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "engine/cleaning.h"

namespace carvemontrix {

// "iframe", "script", "noscript", "http".
std::string_view FragmentKindName(FragmentKind kind);

// The least a preview may keep of one file, however small the file.
inline constexpr std::size_t kPreviewAtLeast = std::size_t{1} << 20;

class FragmentPreview final : public FragmentObserver {
 public:
  // Starts the preview of a new file.
  void Begin();
  // Ends it: the line of the fragments not shown, when there were any.
  void End();
  // The lines written since Begin.
  const std::string& text() const { return text_; }

  void TextBegins(CleanedText text, EditBuffer& buffer) override;
  void FragmentRemoved(const Fragment& fragment) override;

 private:
  // An offset and a length in the text before any removal.
  using Range = std::pair<std::ptrdiff_t, std::ptrdiff_t>;

  // Where a position of the text as it stands now was before the removals so far. A pass finds
  // its fragments in order, so each position asked for lies at or after the one before: the
  // removed ranges are walked once along with it, not from the start every time.
  std::ptrdiff_t OriginalOffset(std::ptrdiff_t position);
  // Forgets the removals made in the text before.
  void StartText();
  // Goes back to the text's start, for a pass that starts there again.
  void Rewind();

  std::string text_;
  std::string_view heading_;  // of the text begun, until its first fragment
  // The removed ranges of the current text, sorted and apart: those before the position last
  // asked for, and those from `next_` on of `ahead_`.
  std::vector<Range> passed_;
  std::vector<Range> ahead_;
  std::size_t next_ = 0;
  std::ptrdiff_t shift_ = 0;      // the bytes `passed_` covers
  std::ptrdiff_t lastStart_ = 0;  // of the last fragment, in the text as it then stood
  std::size_t mostKept_ = kPreviewAtLeast;
  std::size_t notShown_ = 0;  // fragments past mostKept_
};

}  // namespace carvemontrix
