// The values every cleaner works with: the options chosen by the user, the outcome it reports,
// the progress sink it moves, and the markers that tell a cleaned file.
#pragma once

#include <cstddef>
#include <string_view>

namespace carvemontrix {

class EditBuffer;

// Appended to every cleaned text that did not already hold MarkerPrefix.
inline constexpr std::string_view CleanedMarker = "<!--Carvemontrix-->";
// Its presence marks a text as already cleaned.
inline constexpr std::string_view MarkerPrefix = "<!--Carvemont";

// The five check marks of the "Коррекция" menu. The front end takes them afresh for every file.
struct CleaningOptions {
  bool removeIframes = true;
  bool removeHttp = true;  // remove every "http://"
  bool removeScripts = true;
  bool keepOldFile = false;  // keep the text as loaded in a ".old" copy
  bool allowRepeatedProcessing = false;
};

// How many fragments of each kind a cleaning removed.
struct FragmentCounts {
  std::size_t iframe = 0;
  std::size_t script = 0;
  std::size_t noscript = 0;
  std::size_t http = 0;

  std::size_t Total() const { return iframe + script + noscript + http; }
};

// What became of a text; the last two leave it as it was.
enum class CleaningResult {
  Cleaned,
  AlreadyCleaned,  // the text holds MarkerPrefix and repeats are off
  NotApplicable,   // a web archive that cannot be cleaned safely
};

// What a cleaner reports.
struct FileOutcome {
  CleaningResult result = CleaningResult::Cleaned;
  // Why the archive is NotApplicable, or why a cleaned one kept some HTML part as it was; empty
  // otherwise.
  std::string_view reason;
  FragmentCounts removed;
  FragmentCounts kept;  // found, but kept at the FragmentKeeper's word
  // A cleaned archive left some of its HTML parts as they were, for they hold MarkerPrefix.
  bool markedPartsLeft = false;
  // The cleaning ended early, at ProgressIndicator::StopRequested: the text is half cleaned and
  // is never to be written.
  bool stopped = false;
};

// The progress bar, 0 to 100; the cleaners set milestones and the codec running values.
class ProgressIndicator {
 public:
  virtual ~ProgressIndicator() = default;
  virtual void SetProgress(int value) = 0;
  // Asked now and then while a text is cleaned (every so many fragments): true ends the
  // cleaning where it stands, so that a run asked to stop does not wait for a huge page.
  virtual bool StopRequested() { return false; }
};

// A progress sink for callers that show none.
class NoProgress final : public ProgressIndicator {
 public:
  void SetProgress(int) override {}
};

enum class FragmentKind { Iframe, Script, Noscript, Http };

// The text a cleaner is removing fragments from.
enum class CleanedText {
  WholeFile,        // a page, or an archive without an HTML part
  ArchiveHtmlPart,  // the body of an archive's HTML part, decoded
  RebuiltArchive,   // the whole archive with its cleaned part put back (the last "http://" pass)
};

// Told of every fragment a cleaner removes, so that a front end can show what a cleaning takes
// out before anything is written.
class FragmentObserver {
 public:
  virtual ~FragmentObserver() = default;
  // The buffer now holds `text`; the positions of the removals that follow are in it.
  virtual void TextBegins(CleanedText text) = 0;
  // Called just before the `length` characters at `start` of the buffer's text are deleted.
  virtual void FragmentRemoved(FragmentKind kind, std::ptrdiff_t start, std::ptrdiff_t length) = 0;
};

// Asked of every fragment a cleaner finds, before it is removed: one kept stays byte for byte
// and the search goes on behind it. The command-line cleaner's keep-list answers; without a
// keeper every fragment found is removed. Positions are those of the buffer's text as it stands
// at the call; the keeper is told of each text, each pass and each removal, so that it can
// keep what lies inside a fragment it kept in an earlier pass (an "http://" in a kept iframe).
class FragmentKeeper {
 public:
  virtual ~FragmentKeeper() = default;
  // The buffer now holds `text`.
  virtual void TextBegins(CleanedText text) = 0;
  // A pass for one kind begins; it finds fragments from the text's start on.
  virtual void PassBegins() = 0;
  // Whether the `length` characters at `start` stay.
  virtual bool Keeps(FragmentKind kind, std::ptrdiff_t start, std::ptrdiff_t length) = 0;
  // The `length` characters at `start` were deleted.
  virtual void Removed(std::ptrdiff_t start, std::ptrdiff_t length) = 0;
};

// The collaborators of one cleaning, handed to a cleaner instead of being global.
struct CleaningContext {
  EditBuffer& buffer;
  const CleaningOptions& options;
  ProgressIndicator& progress;
  FileOutcome& outcome;
  FragmentObserver* observer = nullptr;  // none: nobody watches
  FragmentKeeper* keeper = nullptr;      // none: every fragment found goes
};

}  // namespace carvemontrix
