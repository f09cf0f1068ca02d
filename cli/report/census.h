// The census: the distinct fragments a run removed (or, in a dry run, would remove), each with
// its kind, its first characters, the SHA-256 of its whole text, how many files it came out of
// and the first of those. An injection campaign shows as a few fragments in hundreds of files;
// a site's own embed shows as what it is, and its hash can go into a --keep-file.
#pragma once

#include <cstddef>
#include <cstdint>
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

// What a census keeps of a fragment, in bytes: its shown text and paths, and this much besides
// (its hash twice, the nodes that find it). A page of tiny scripts each unlike the others holds
// one fragment every few bytes; a census that kept them all would need many times the page.
inline constexpr std::size_t kCensusEntryBytes = 256;
// The least a collector may keep of one file, however small the file.
inline constexpr std::size_t kCollectedAtLeast = std::size_t{1} << 20;

// One file's fragments, each once, and the removals of further distinct fragments that were
// past what the collector may keep.
struct CollectedFragments {
  std::vector<RemovedFragment> distinct;
  std::size_t unlisted = 0;
};

// Collects the distinct fragments one cleaning removes from the text in `buffer`: a page of a
// million copies of one script holds one of them, not a million. It keeps at most as many
// bytes as the largest text it was told of (kCollectedAtLeast for a small one), which the step
// holds in the run's memory budget.
class FragmentCollector final : public FragmentObserver {
 public:
  explicit FragmentCollector(MemoryEditBuffer& buffer) : buffer_(buffer) {}

  // Starts a new file; returns what the last one gave, each fragment once.
  CollectedFragments Take();

  void TextBegins(CleanedText) override;
  void FragmentRemoved(FragmentKind kind, std::ptrdiff_t start, std::ptrdiff_t length) override;

 private:
  MemoryEditBuffer& buffer_;
  CollectedFragments collected_;
  std::unordered_set<std::string> hashes_;  // of collected_.distinct
  std::size_t kept_ = 0;                    // bytes, as kCensusEntryBytes counts them
  std::size_t mostKept_ = kCollectedAtLeast;
};

// The census of a whole run, fed file by file in report order. It keeps at most `mostBytes` of
// fragments (as kCensusEntryBytes counts them): a distinct fragment met past that is counted as
// not listed, and one already listed goes on counting its files.
class Census {
 public:
  explicit Census(std::uint64_t mostBytes = UINT64_MAX) : mostBytes_(mostBytes) {}

  // `fragments` are one file's, each once (FragmentCollector::Take).
  void Add(const std::string& path, const CollectedFragments& fragments);

  // "census: N distinct fragments", then a few lines per fragment, most files first, and a line
  // of the removals not listed when there were any.
  void WriteText(std::ostream& out) const;
  // {"distinct": N, "fragments": [{"kind": ..., "text": ..., "length": N, "sha256": ...,
  // "files": N, "paths": [...]}, ...]}, with "unlisted": N after "distinct" when there were any.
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
  const std::uint64_t mostBytes_;
  std::uint64_t kept_ = 0;
  std::size_t unlisted_ = 0;  // removals of fragments not listed
};

}  // namespace carvemontrix
