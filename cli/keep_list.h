// The keep-list of --keep-file: the fragments a site owner has looked at (in the census) and
// wants to stay.
//
// One entry a line. Blanks around it do not count, and a "#" outside a quoted text (between
// double or single quotes) begins a comment that runs to the line's end; a line left empty
// says nothing. An entry is:
//   - 64 hex digits: the SHA-256 of a fragment's whole text, as the census names it (for an
//     "http://" link, of "http://HOST", the host in lower case: every link to that host);
//   - "host:NAME": iframes and scripts whose src leads to NAME or a name below it
//     ("host:youtube.com" keeps "www.youtube.com"), and "http://" links to those;
//   - a fragment's exact text, written as the census shows it (ShownText: a line break as \n,
//     a tab \t, a backslash \\, another byte a terminal would obey \xHH; "#" may be \x23),
//     which begins as every fragment does: "<iframe", "<script" or "<noscript".
// Any other line is an error, never a text that quietly matches nothing; and an entry that
// keeps nothing in a run is named at its end (UnusedLines).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/report/tag_source.h"
#include "engine/cleaning.h"
#include "engine/fs/file_system.h"

namespace carvemontrix {

class KeepList {
 public:
  // The list in `text`; none, and `error` says which line is wrong, when it is not one.
  static std::optional<KeepList> Parse(std::string_view text, std::string& error);

  // Whether the fragment `text` of `kind` stays. For an "http://" `text` holds what follows it
  // (as much as a host name can take).
  // Notes the entry that keeps it; the cleaning jobs may ask at once.
  bool Keeps(FragmentKind kind, std::string_view text) const;

  // A line of the list, as it was written, and where.
  struct Line {
    std::size_t number = 0;
    std::string text;
  };
  // The lines whose entry kept nothing since the list was parsed, in order: asked once the
  // jobs that ask Keeps have ended.
  std::vector<Line> UnusedLines() const;

 private:
  bool KeepsHost(std::string_view host) const;
  // Whether a hash line names `text`'s SHA-256 (noted when one does).
  bool KeepsHash(std::string_view text) const;
  // The entry `key` names (a new one when `key` is new); the line is noted with it.
  void AddLine(std::map<std::string, std::size_t>& entries, std::string key, std::size_t number,
               std::string_view line);
  void NoteUsed(std::size_t entry) const;

  std::map<std::string, std::size_t> hashes_;        // hash -> entry
  std::map<std::string, std::size_t> hosts_;         // lower-case name -> entry
  std::vector<std::pair<Line, std::size_t>> lines_;  // with their entry
  // Per entry, whether it kept something; written by the jobs through std::atomic_ref.
  mutable std::vector<std::uint8_t> used_;
};

// Reads the keep-list at `path` through the file layer, no larger than `limit`. A list that is
// read but is not one is no IoStatus failure: `list` stays empty and `malformed` says why.
IoStatus ReadKeepList(FileSystem& files, const std::string& path, std::uint64_t limit,
                      std::optional<KeepList>& list, std::string& malformed);

// Answers a cleaner from a KeepList, and keeps whatever lies inside a fragment it kept. Every
// call is linear in what it looks at: a kept fragment is read once, and the kept ranges are
// walked along with the pass, which finds fragments in order.
class ListKeeper final : public FragmentKeeper {
 public:
  explicit ListKeeper(const KeepList& list) : list_(list) {}

  void TextBegins(CleanedText text, EditBuffer& buffer) override;
  void PassBegins() override;
  bool Keeps(const Fragment& fragment) override;
  void FragmentRemoved(const Fragment& fragment) override;

 private:
  // A stretch of the text; positions in the text as the pass began.
  struct Range {
    std::ptrdiff_t start;
    std::ptrdiff_t end;
  };

  const KeepList& list_;
  std::vector<Range> kept_;     // from the passes before, sorted by start
  std::vector<Range> added_;    // kept in this pass, in order
  std::vector<Range> removed_;  // deleted in this pass, in order
  std::size_t next_ = 0;        // the first of kept_ that may still meet a fragment
  std::ptrdiff_t shift_ = 0;    // characters deleted so far in this pass
};

}  // namespace carvemontrix
