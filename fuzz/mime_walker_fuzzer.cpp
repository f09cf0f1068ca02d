// Fuzz target: WalkMime over any text.
//
// Properties, for every text T:
// - Every leaf lies inside T, headerStart <= bodyStart <= end, and the leaves come in order
//   without overlapping; a leaf without a body has bodyStart == end.
// - The line break of a leaf is "\r\n" or "\n", and the body of a leaf with one follows it.
// - A text whose first line is no header field is not MIME and has no leaves.
// - The structure is made by headers and delimiter lines only: T with the body of every leaf
//   replaced by "x" walks to as many leaves, of the same media types, in the same places of
//   their headers.
// - Walked with searches shared with the web archive's fixed rules, which look for
//   "=_NextPart_" from their HTML part's start first, T gives the very same structure.
#include <cstdint>
#include <string>

#include "engine/archive/internal/mime_walker.h"
#include "engine/archive/web_archive_cleaner.h"
#include "engine/text/text_search.h"
#include "fuzz/fuzz_support.h"

namespace carvemontrix::fuzzing {
namespace {

void CheckLeaves(std::string_view text, const MimeStructure& structure) {
  std::size_t previousEnd = 0;
  for (const MimeLeaf& leaf : structure.leaves) {
    FUZZ_CHECK(previousEnd <= leaf.headerStart);
    FUZZ_CHECK(leaf.headerStart <= leaf.bodyStart && leaf.bodyStart <= leaf.end);
    FUZZ_CHECK(leaf.end <= text.size());
    FUZZ_CHECK(leaf.lineBreak == "\r\n" || leaf.lineBreak == "\n");
    if (!leaf.hasBody) FUZZ_CHECK(leaf.bodyStart == leaf.end);
    if (leaf.hasBody) {
      FUZZ_CHECK(leaf.bodyStart >= leaf.headerStart + leaf.lineBreak.size());
      FUZZ_CHECK(text.substr(leaf.bodyStart - leaf.lineBreak.size(), leaf.lineBreak.size()) ==
                 leaf.lineBreak);
    }
    previousEnd = leaf.end;
  }
}

bool SameLeaf(const MimeLeaf& a, const MimeLeaf& b) {
  return a.headerStart == b.headerStart && a.bodyStart == b.bodyStart && a.end == b.end &&
         a.hasBody == b.hasBody && a.closed == b.closed && a.mediaType == b.mediaType &&
         a.transferEncoding == b.transferEncoding && a.lineBreak == b.lineBreak;
}

void CheckSharedWalk(std::string_view text, const MimeStructure& structure) {
  SharedExactSearch shared(text, 0);  // every stretch it reads noted, however short
  const std::size_t partStart = text.find(kHtmlPartStart);
  shared.Find(kPartBoundaryMark, partStart == std::string_view::npos ? 0 : partStart, text.size());
  const MimeStructure walked = WalkMime(shared);
  FUZZ_CHECK(walked.isMime == structure.isMime);
  FUZZ_CHECK(walked.problem == structure.problem);
  FUZZ_CHECK(walked.leaves.size() == structure.leaves.size());
  for (std::size_t i = 0; i < walked.leaves.size(); ++i)
    FUZZ_CHECK(SameLeaf(walked.leaves[i], structure.leaves[i]));
}

void CheckWalk(std::string_view text) {
  const MimeStructure structure = WalkMime(text);
  if (!structure.isMime) FUZZ_CHECK(structure.leaves.empty());
  CheckLeaves(text, structure);
  CheckSharedWalk(text, structure);
  if (!structure.problem.empty()) return;

  std::string replaced;
  std::size_t from = 0;
  for (const MimeLeaf& leaf : structure.leaves) {
    if (!leaf.hasBody) continue;
    replaced.append(text, from, leaf.bodyStart - from).append("x");
    from = leaf.end;
  }
  replaced.append(text, from);
  const MimeStructure again = WalkMime(replaced);
  FUZZ_CHECK(again.isMime == structure.isMime);
  FUZZ_CHECK(again.problem.empty());
  FUZZ_CHECK(again.leaves.size() == structure.leaves.size());
  for (std::size_t i = 0; i < again.leaves.size(); ++i) {
    FUZZ_CHECK(again.leaves[i].mediaType == structure.leaves[i].mediaType);
    FUZZ_CHECK(again.leaves[i].hasBody == structure.leaves[i].hasBody);
    FUZZ_CHECK(again.leaves[i].closed == structure.leaves[i].closed);
  }
}

}  // namespace
}  // namespace carvemontrix::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  carvemontrix::fuzzing::CheckWalk(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
