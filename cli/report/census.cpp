#include "cli/report/census.h"

#include <algorithm>

#include "cli/backup/sha256.h"
#include "cli/json/json_text.h"
#include "cli/report/fragment_preview.h"
#include "cli/report/shown_name.h"

namespace carvemontrix {
namespace {

// What an entry holding `fragment` costs, as kCensusEntryBytes counts it.
std::size_t EntryBytes(const RemovedFragment& fragment) {
  return kCensusEntryBytes + fragment.shown.size();
}

// The line of the removals a census does not list.
constexpr std::string_view kUnlisted =
    " more not listed: a census keeps no more of them than the size limit, nor more of one "
    "file than its size";

}  // namespace

CollectedFragments FragmentCollector::Take() {
  CollectedFragments taken;
  std::swap(taken, collected_);
  hashes_.clear();
  kept_ = 0;
  mostKept_ = kCollectedAtLeast;
  return taken;
}

void FragmentCollector::TextBegins(CleanedText) {
  mostKept_ = std::max(mostKept_, static_cast<std::size_t>(buffer_.TextLength()));
}

void FragmentCollector::FragmentRemoved(FragmentKind kind, std::ptrdiff_t start,
                                        std::ptrdiff_t length) {
  const std::string text = buffer_.TextRange(start, start + length);
  std::string hash = Sha256Hex(text);
  if (hashes_.contains(hash)) return;
  RemovedFragment fragment{kind, text.substr(0, kCensusShown), text.size(), std::move(hash)};
  const std::size_t bytes = EntryBytes(fragment);
  if (bytes > mostKept_ - std::min(kept_, mostKept_)) {
    ++collected_.unlisted;
    return;
  }
  kept_ += bytes;
  hashes_.insert(fragment.sha256);
  collected_.distinct.push_back(std::move(fragment));
}

void Census::Add(const std::string& path, const CollectedFragments& fragments) {
  unlisted_ += fragments.unlisted;
  for (const RemovedFragment& fragment : fragments.distinct) {
    auto found = byHash_.find(fragment.sha256);
    if (found == byHash_.end()) {
      const std::uint64_t bytes = EntryBytes(fragment) + path.size();
      if (bytes > mostBytes_ - std::min(kept_, mostBytes_)) {
        ++unlisted_;
        continue;
      }
      kept_ += bytes;
      found = byHash_.try_emplace(fragment.sha256).first;
      found->second.fragment = fragment;
      found->second.order = byHash_.size();
    }
    Entry& entry = found->second;
    ++entry.files;
    if (entry.paths.size() < kCensusPaths) {
      if (!entry.paths.empty()) kept_ += path.size();
      entry.paths.push_back(path);
    }
  }
}

std::vector<const Census::Entry*> Census::Ranked() const {
  std::vector<const Entry*> ranked;
  for (const auto& [hash, entry] : byHash_) ranked.push_back(&entry);
  std::sort(ranked.begin(), ranked.end(), [](const Entry* a, const Entry* b) {
    return a->files != b->files ? a->files > b->files : a->order < b->order;
  });
  return ranked;
}

void Census::WriteText(std::ostream& out) const {
  out << "census: " << byHash_.size() << " distinct fragment" << (byHash_.size() == 1 ? "" : "s")
      << "\n";
  for (const Entry* entry : Ranked()) {
    const RemovedFragment& fragment = entry->fragment;
    out << "  " << FragmentKindName(fragment.kind) << "  " << entry->files << " file"
        << (entry->files == 1 ? "" : "s") << "  " << fragment.sha256 << "\n    "
        << ShownText(fragment.shown);
    if (fragment.length > fragment.shown.size()) out << "... (" << fragment.length << " bytes)";
    out << "\n    in ";
    for (std::size_t i = 0; i < entry->paths.size(); ++i)
      out << (i ? ", " : "") << ShownName(entry->paths[i]);
    if (entry->files > entry->paths.size())
      out << " and " << entry->files - entry->paths.size() << " more";
    out << "\n";
  }
  if (unlisted_ != 0) out << "  and " << unlisted_ << kUnlisted << "\n";
}

std::string Census::Json() const {
  std::string json = "{\"distinct\": " + std::to_string(byHash_.size());
  if (unlisted_ != 0) json += ", \"unlisted\": " + std::to_string(unlisted_);
  json += ", \"fragments\": [";
  bool first = true;
  for (const Entry* entry : Ranked()) {
    const RemovedFragment& fragment = entry->fragment;
    json += first ? "{\"kind\": \"" : ", {\"kind\": \"";
    first = false;
    json += std::string(FragmentKindName(fragment.kind)) + "\", \"text\": ";
    AppendJsonString(json, fragment.shown);
    json += ", \"length\": " + std::to_string(fragment.length) + ", \"sha256\": \"" +
            fragment.sha256 + "\", \"files\": " + std::to_string(entry->files) + ", \"paths\": [";
    for (std::size_t i = 0; i < entry->paths.size(); ++i) {
      if (i) json += ", ";
      AppendJsonString(json, entry->paths[i]);
    }
    json += "]}";
  }
  return json + "]}";
}

}  // namespace carvemontrix
