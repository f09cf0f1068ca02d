// The census: the distinct fragments a run removed (or, in a dry run, would remove), each with
// its kind, its first characters, the SHA-256 of its whole text, how often and from how many
// files it came out, the first of those, and a label with its reasons (cli/fragment_labels.h).
// An "http://" is counted by the host behind it: "http://HOST", one entry a host. An injection
// campaign shows as a few fragments in hundreds of files; a site's own embed shows as what it
// is, and its hash can go into a --keep-file, which KeepDraft drafts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/report/fragment_labels.h"
#include "cli/report/known_services.h"
#include "engine/cleaning.h"

namespace carvemontrix {

// The characters of a fragment the census shows at least (an opening tag is shown up to its
// src or href, however long).
inline constexpr std::size_t kCensusShown = 120;
// The paths it names per fragment.
inline constexpr std::size_t kCensusPaths = 3;

// What a fragment's text gives, read once for every file it is in.
struct FragmentReading {
  std::string sha256;
  std::string shown;  // its first bytes; for an "http://", "http://HOST"
  FragmentSigns signs;
};

// What a census keeps of a fragment, in bytes: its shown text and paths, and this much besides
// (its hash twice, the nodes that find it). A page of tiny scripts each unlike the others holds
// one fragment every few bytes; a census that kept them all would need many times the page.
inline constexpr std::size_t kCensusEntryBytes = 256;
// The least a collector may keep of one file, however small the file.
inline constexpr std::size_t kCollectedAtLeast = std::size_t{1} << 20;

struct RemovedFragment {
  FragmentKind kind = FragmentKind::Iframe;
  std::size_t length = 0;
  std::size_t count = 0;  // removals of it in the file
  FragmentPlace place;    // where they stood
  std::shared_ptr<const FragmentReading> reading;

  const std::string& sha256() const { return reading->sha256; }
  const std::string& shown() const { return reading->shown; }
  const FragmentSigns& signs() const { return reading->signs; }
};

// One file's fragments, each once, and the removals of further distinct fragments that were
// past what the collector may keep.
struct CollectedFragments {
  std::vector<RemovedFragment> distinct;
  std::size_t unlisted = 0;
};

// Collects the distinct fragments one cleaning removes: a page of a million copies of one script
// holds one of them, not a million. It keeps at most as many bytes as the largest text it was
// told of (kCollectedAtLeast for a small one), which the step holds in the run's memory budget,
// and of the fragments met in earlier files kMetBytes.
// `known` (may be null) is the list the signs are read with.
class FragmentCollector final : public FragmentObserver {
 public:
  explicit FragmentCollector(const KnownServices* known = nullptr) : known_(known) {}

  // Starts a new file; returns what the last one gave, each fragment once.
  CollectedFragments Take();

  void TextBegins(CleanedText text, EditBuffer& buffer) override;
  void FragmentRemoved(const Fragment& removed) override;

 private:
  // Where the fragment about to be removed stands; follows the page's bounds past the removal.
  FragmentPlace PlaceOf(const Fragment& fragment);

  // The reading of the fragment whose text is in text_.
  std::shared_ptr<const FragmentReading> Read(FragmentKind kind);

  const KnownServices* known_;
  // Whether the "http://" at `start` stands in a block out of sight. A pass meets links in
  // order: when only text without a style lies between one and the last, the last one's answer
  // holds, and only that text is read.
  bool LinkHidden(EditBuffer& buffer, std::ptrdiff_t start);
  // The text of [from, to): a view of the buffer's own bytes where they lie in one place, else
  // copied into `room`, whose memory serves again (CopyText). A link's look around it takes
  // no memory of its own.
  std::string_view TextOf(EditBuffer& buffer, std::ptrdiff_t from, std::ptrdiff_t to,
                          std::string& room);
  void CopyText(EditBuffer& buffer, std::ptrdiff_t from, std::ptrdiff_t to, std::string& into);

  CollectedFragments collected_;
  std::size_t kept_ = 0;  // bytes, as kCensusEntryBytes counts them
  std::size_t mostKept_ = kCollectedAtLeast;
  // By its hash, the fragment of this file each reading is.
  std::unordered_map<std::string_view, std::size_t> inFile_;
  std::string text_, around_, piece_;  // room for TextOf and CopyText
  // The fragments met before, by their text, in this file or an earlier one: a campaign's or a
  // template's are hashed and read once. They hold at most kMetBytes of text; when full, they
  // are let go at the next file.
  std::unordered_map<std::string, std::shared_ptr<const FragmentReading>> met_;
  std::size_t metBytes_ = 0;
  // Where the page's "<html" (or "<!doctype") and its last "</html" start; -1 for none.
  bool placeTold_ = true;  // the text is a page's, where a place before or after it says something
  bool pageKnown_ = false;
  std::ptrdiff_t opening_ = -1;
  std::ptrdiff_t closing_ = -1;
  // Where the last "http://" of this pass stood, -1 for none, and whether it was out of sight.
  std::ptrdiff_t lastLink_ = -1;
  bool lastLinkHidden_ = false;
};

// The census of a whole run, fed file by file in report order. It keeps at most `mostBytes` of
// fragments (as kCensusEntryBytes counts them): a distinct fragment met past that is counted as
// not listed, and one already listed goes on counting its files. `known` (may be null) is the
// list of well-known services the labels are given with.
class Census {
 public:
  explicit Census(std::uint64_t mostBytes = UINT64_MAX, const KnownServices* known = nullptr)
      : known_(known), mostBytes_(mostBytes) {}

  // `fragments` are one file's, each once (FragmentCollector::Take).
  void Add(const std::string& path, const CollectedFragments& fragments);

  // "census: N distinct fragments", then a few lines per fragment, most files first, and a line
  // of the removals not listed when there were any.
  void WriteText(std::ostream& out) const;
  // {"distinct": N, "fragments": [{"kind": ..., "text": ..., "length": N, "sha256": ...,
  // "count": N, "files": N, "paths": [...], "label": ..., "reasons": [...]}, ...]}, with
  // "unlisted": N after "distinct" when there were any; an "http://" entry also has "host".
  std::string Json() const;
  // The keep-list draft: a line per fragment labelled the site's own, the unsure ones
  // commented out, each under a comment saying what it is.
  std::string KeepDraft() const;

  // Fragments to keep and unsure ones in the draft.
  struct DraftCounts {
    std::size_t kept = 0;
    std::size_t unsure = 0;
  };
  DraftCounts CountDraft() const;

 private:
  struct Entry {
    RemovedFragment fragment;
    std::size_t files = 0;
    std::vector<std::string> paths;
    std::size_t order = 0;  // when first met
  };
  struct JudgedEntry {
    const Entry* entry;
    FragmentVerdict verdict;
  };
  // The entries, most files first, each judged.
  std::vector<JudgedEntry> Judged() const;

  const KnownServices* known_;
  std::unordered_map<std::string, Entry> byHash_;
  std::size_t files_ = 0;
  const std::uint64_t mostBytes_;
  std::uint64_t kept_ = 0;
  std::size_t unlisted_ = 0;  // removals of fragments not listed
};

}  // namespace carvemontrix
