#include "cli/report/census.h"

#include <algorithm>

#include "cli/backup/sha256.h"
#include "cli/json/json_text.h"
#include "cli/report/fragment_preview.h"
#include "cli/report/shown_name.h"

namespace carvemontrix {
std::vector<RemovedFragment> FragmentCollector::Take() {
  std::vector<RemovedFragment> taken;
  taken.swap(fragments_);
  hashes_.clear();
  return taken;
}

void FragmentCollector::FragmentRemoved(FragmentKind kind, std::ptrdiff_t start,
                                        std::ptrdiff_t length) {
  const std::string text = buffer_.TextRange(start, start + length);
  std::string hash = Sha256Hex(text);
  if (!hashes_.insert(hash).second) return;
  fragments_.push_back({kind, text.substr(0, kCensusShown), text.size(), std::move(hash)});
}

void Census::Add(const std::string& path, const std::vector<RemovedFragment>& fragments) {
  for (const RemovedFragment& fragment : fragments) {
    const auto [found, isNew] = byHash_.try_emplace(fragment.sha256);
    Entry& entry = found->second;
    if (isNew) {
      entry.fragment = fragment;
      entry.order = byHash_.size();
    }
    ++entry.files;
    if (entry.paths.size() < kCensusPaths) entry.paths.push_back(path);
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
}

std::string Census::Json() const {
  std::string json = "{\"distinct\": " + std::to_string(byHash_.size()) + ", \"fragments\": [";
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
