// The keep-list of --keep-file: the fragments a site owner has looked at (in the census) and
// wants to stay.
//
// One entry a line; blank lines and lines starting with "#" say nothing:
//   - 64 hex digits: the SHA-256 of a fragment's whole text, as the census names it (for an
//     "http://" link, of "http://HOST", the host in lower case: every link to that host);
//   - "host:NAME": iframes and scripts whose src leads to NAME or a name below it
//     ("host:youtube.com" keeps "www.youtube.com"), and "http://" links to those;
//   - anything else: a fragment's exact text, written as the census shows it (ShownText: a
//     line break as \n, a tab \t, a backslash \\, another byte a terminal would obey \xHH).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "cli/report/tag_source.h"
#include "engine/cleaning.h"
#include "engine/fs/file_system.h"
#include "engine/text/memory_edit_buffer.h"

namespace carvemontrix {

class KeepList {
 public:
  // The list in `text`; none, and `error` says which line is wrong, when it is not one.
  static std::optional<KeepList> Parse(std::string_view text, std::string& error);

  // Whether the fragment `text` of `kind` stays. For an "http://" `text` holds what follows it
  // (as much as a host name can take).
  bool Keeps(FragmentKind kind, std::string_view text) const;

 private:
  bool KeepsHost(std::string_view host) const;

  std::set<std::string> hashes_;
  std::unordered_set<std::string> hosts_;  // lower case
};

// Reads and parses the keep-list at `path`, through the file layer; one larger than `maxSize`
// (the size limit of the pages) is refused before it is read.
IoStatus ReadKeepList(FileSystem& files, const std::string& path, std::uint64_t maxSize,
                      std::optional<KeepList>& list);

// Answers a cleaner from a KeepList, for the text in `buffer`, and keeps whatever lies inside a
// fragment it kept. Every call is linear in what it looks at: a kept fragment is read once, and
// the kept ranges are walked along with the pass, which finds fragments in order.
class ListKeeper final : public FragmentKeeper {
 public:
  ListKeeper(const KeepList& list, MemoryEditBuffer& buffer) : list_(list), buffer_(buffer) {}

  void TextBegins(CleanedText text) override;
  void PassBegins() override;
  bool Keeps(FragmentKind kind, std::ptrdiff_t start, std::ptrdiff_t length) override;
  void Removed(std::ptrdiff_t start, std::ptrdiff_t length) override;

 private:
  // A stretch of the text; positions in the text as the pass began.
  struct Range {
    std::ptrdiff_t start;
    std::ptrdiff_t end;
  };

  const KeepList& list_;
  MemoryEditBuffer& buffer_;
  std::vector<Range> kept_;     // from the passes before, sorted by start
  std::vector<Range> added_;    // kept in this pass, in order
  std::vector<Range> removed_;  // deleted in this pass, in order
  std::size_t next_ = 0;        // the first of kept_ that may still meet a fragment
  std::ptrdiff_t shift_ = 0;    // characters deleted so far in this pass
};

}  // namespace carvemontrix
