// The values every cleaner works with: the options chosen by the user, the outcome it reports,
// the progress sink it moves, and the markers that tell a cleaned file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "engine/text/edit_buffer.h"

namespace carvemontrix {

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

// A fragment a cleaner found: its kind and where it stands in the buffer's text at the call.
// Its characters, and those around it, are read through the buffer, only by whoever needs them.
struct Fragment {
  EditBuffer& buffer;
  FragmentKind kind;
  Position start;
  Position length;

  std::string Text() const { return buffer.TextRange(start, start + length); }
  // Its first `count` characters, or all of them when it is shorter.
  std::string Head(Position count) const {
    return buffer.TextRange(start, start + std::min(length, count));
  }
  // Up to `count` characters before it, and behind it.
  std::string Before(Position count) const { return buffer.TextRange(start - count, start); }
  std::string Behind(Position count) const {
    return buffer.TextRange(start + length, start + length + count);
  }
};

// Told of every fragment a cleaner removes, so that a front end can show what a cleaning takes
// out before anything is written.
class FragmentObserver {
 public:
  virtual ~FragmentObserver() = default;
  // The buffer now holds `text`; the fragments that follow are in it.
  virtual void TextBegins(CleanedText text, EditBuffer& buffer) = 0;
  // Called just before the fragment is deleted.
  virtual void FragmentRemoved(const Fragment& fragment) = 0;
};

// Asked of every fragment a cleaner finds, before it is removed: one kept stays byte for byte
// and the search goes on behind it. The command-line cleaner's keep-list answers; without a
// keeper every fragment found is removed. A keeper is told of each text and each removal as an
// observer is, and of each pass, so that it can keep what lies inside a fragment it kept in an
// earlier pass (an "http://" in a kept iframe).
class FragmentKeeper : public FragmentObserver {
 public:
  // A pass for one kind begins; it finds fragments from the text's start on.
  virtual void PassBegins() = 0;
  // Whether the fragment stays.
  virtual bool Keeps(const Fragment& fragment) = 0;
};

// Those told of the fragments a cleaner finds, and asked which stay.
struct FragmentListeners {
  // Told of each fragment just before it is deleted; none: nobody watches.
  std::span<FragmentObserver* const> observers;
  // Asked of each fragment before its deletion, and told of each deletion after the observers;
  // none: every fragment found goes.
  FragmentKeeper* keeper = nullptr;
};

// The collaborators of one cleaning, handed to a cleaner instead of being global.
struct CleaningContext {
  EditBuffer& buffer;
  const CleaningOptions& options;
  ProgressIndicator& progress;
  FileOutcome& outcome;
  FragmentListeners listeners = {};
};

}  // namespace carvemontrix
