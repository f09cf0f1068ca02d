// The census: the distinct fragments a run removed (or, in a dry run, would remove), each with
// its kind, its first characters, the SHA-256 of its whole text, how many files it came out of
// and the first of those. An injection campaign shows as a few fragments in hundreds of files;
// a site's own embed shows as what it is, and its hash can go into a --keep-file.
#pragma once

#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/cleaning.h"
#include "engine/text/memory_edit_buffer.h"

namespace carvemontrix {

// The characters of a fragment the census shows.
inline constexpr std::size_t kCensusShown = 120;
// The paths it names per fragment.
inline constexpr std::size_t kCensusPaths = 3;

struct RemovedFragment {
  FragmentKind kind = FragmentKind::Iframe;
  std::string shown;  // the first kCensusShown bytes
  std::size_t length = 0;
  std::string sha256;
};

// Collects the distinct fragments one cleaning removes from the text in `buffer`: a page of a
// million copies of one script holds one of them, not a million.
class FragmentCollector final : public FragmentObserver {
 public:
  explicit FragmentCollector(MemoryEditBuffer& buffer) : buffer_(buffer) {}

  // Starts a new file; returns what the last one gave, each fragment once.
  std::vector<RemovedFragment> Take();

  void TextBegins(CleanedText) override {}
  void FragmentRemoved(FragmentKind kind, std::ptrdiff_t start, std::ptrdiff_t length) override;

 private:
  MemoryEditBuffer& buffer_;
  std::vector<RemovedFragment> fragments_;
  std::unordered_set<std::string> hashes_;  // of fragments_
};

// The census of a whole run, fed file by file in report order.
class Census {
 public:
  // `fragments` are one file's, each once (FragmentCollector::Take).
  void Add(const std::string& path, const std::vector<RemovedFragment>& fragments);

  // "census: N distinct fragments", then a few lines per fragment, most files first.
  void WriteText(std::ostream& out) const;
  // {"distinct": N, "fragments": [{"kind": ..., "text": ..., "length": N, "sha256": ...,
  // "files": N, "paths": [...]}, ...]}
  std::string Json() const;

 private:
  struct Entry {
    RemovedFragment fragment;
    std::size_t files = 0;
    std::vector<std::string> paths;
    std::size_t order = 0;  // when first met
  };
  std::vector<const Entry*> Ranked() const;

  std::map<std::string, Entry> byHash_;
};

}  // namespace carvemontrix
