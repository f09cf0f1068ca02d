// Fuzz target: CleanHtmlPage over MemoryEditBuffer. The first byte of an input chooses the
// options (see OptionsFromByte), the rest is the page.
//
// Properties, for every page P and its cleaned text C:
// - The memory buffer and the model buffer give the same text, outcome and progress.
// - NotApplicable is never set. AlreadyCleaned is set exactly when P counts as marked and
//   repeated processing is off; P then comes back byte for byte and the progress is not moved.
//   P counts as marked when it holds "<!--Carvemont" (letters in any case) anywhere.
// - Otherwise C is a subsequence of P (the passes only delete), followed by
//   "<!--Carvemontrix-->" when P did not count as marked. So the multiset of C's bytes is a
//   sub-multiset of P's plus the marker's. With every removal off, nothing is deleted.
// - The fragment observer is told of one text, P itself, and deleting the fragments it is told
//   of from P gives C without its appended marker.
// - A fragment at P's first character is removed like any other: with iframes removed, a P that
//   begins with an iframe start tag loses at least one iframe (that pass runs first); with
//   "http://" removed, a P that begins with it loses at least one (the passes before it delete
//   only elements, which begin with "<").
// - Deleted bytes are at least 7 per iframe and per script, 9 per noscript and exactly 7 per
//   "http://" (the shortest fragment of each kind: a start tag's name that the text ends
//   behind); the progress goes 25, 60 (only when scripts are removed), 100.
// - Cleaning C again with repeated processing off reports AlreadyCleaned and leaves C as it is,
//   whenever the first run appended the marker, even when C is the marker alone. After a run
//   with repeated processing on over a marked page no marker is appended, and the removals may
//   have deleted the only one; C then counts as marked exactly as the marker test says, nothing
//   more.
#include <cstdint>
#include <string>

#include "engine/html_page_cleaner.h"
#include "fuzz/fuzz_support.h"

namespace carvemontrix::fuzzing {
namespace {

std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

bool CountsAsMarked(std::string_view page) {
  const std::string folded = Folded(page);
  const std::string prefix = Folded(MarkerPrefix);
  return folded.find(prefix) != std::string::npos;
}

void CheckPage(std::string_view page, const CleaningOptions& options) {
  const CleaningRun first = RunCleaner(CleanHtmlPage, page, options);
  const FileOutcome& outcome = first.outcome;
  const bool marked = CountsAsMarked(page);
  FUZZ_CHECK(outcome.result != CleaningResult::NotApplicable);
  FUZZ_CHECK((outcome.result == CleaningResult::AlreadyCleaned) ==
             (marked && !options.allowRepeatedProcessing));
  if (outcome.result == CleaningResult::AlreadyCleaned) {
    FUZZ_CHECK(first.text == page);
    FUZZ_CHECK(first.progress.empty());
    return;
  }

  std::string_view kept = first.text;
  if (!marked) {
    FUZZ_CHECK(EndsWith(kept, CleanedMarker));
    kept.remove_suffix(CleanedMarker.size());
  }
  FUZZ_CHECK(IsSubsequence(kept, page));
  FUZZ_CHECK(first.observed.size() == 1);
  FUZZ_CHECK(first.observed[0].kind == CleanedText::WholeFile);
  FUZZ_CHECK(first.observed[0].before == page);
  FUZZ_CHECK(first.observed[0].after == kept);
  const bool anyRemoval = options.removeIframes || options.removeHttp || options.removeScripts;
  if (!anyRemoval) FUZZ_CHECK(kept == page);

  const FragmentCounts& removed = outcome.removed;
  if (options.removeIframes && BeginsWithStartTag(page, "iframe")) FUZZ_CHECK(removed.iframe > 0);
  if (options.removeHttp && StartsWithIgnoringCase(page, "http://")) FUZZ_CHECK(removed.http > 0);
  const std::size_t deleted = page.size() - kept.size();
  FUZZ_CHECK(deleted >=
             7 * removed.iframe + 7 * removed.script + 9 * removed.noscript + 7 * removed.http);
  if (!options.removeIframes && !options.removeScripts) FUZZ_CHECK(deleted == 7 * removed.http);
  const std::vector<int> milestones =
      options.removeScripts ? std::vector<int>{25, 60, 100} : std::vector<int>{25, 100};
  FUZZ_CHECK(first.progress == milestones);

  const CleaningRun second = RunAgain(CleanHtmlPage, first.text, options);
  FUZZ_CHECK((second.outcome.result == CleaningResult::AlreadyCleaned) ==
             CountsAsMarked(first.text));
  if (marked) return;
  FUZZ_CHECK(second.outcome.result == CleaningResult::AlreadyCleaned);
  FUZZ_CHECK(second.text == first.text);
}

}  // namespace
}  // namespace carvemontrix::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  carvemontrix::fuzzing::CheckInput(data, size, carvemontrix::fuzzing::CheckPage);
  return 0;
}
