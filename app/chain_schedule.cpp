#include "app/chain_schedule.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace carvemontrix {
namespace {

// The folder part of a path as written; "" for a bare name. Two spellings of one folder count
// as two folders here, which only costs the schedule a little of its spread.
std::string_view FolderPart(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

}  // namespace

ChainSchedule::ChainSchedule(const WorkList& work, std::size_t lookAhead)
    : lookAhead_(lookAhead), handedOut_(work.chains.size(), false) {
  std::unordered_map<std::string_view, std::size_t> folderNumbers;
  folderOf_.reserve(work.chains.size());
  for (const std::vector<std::size_t>& chain : work.chains) {
    const std::string_view folder = FolderPart(work.items[chain.front()].path);
    folderOf_.push_back(folderNumbers.try_emplace(folder, folderNumbers.size()).first->second);
  }
  workersInFolder_.assign(folderNumbers.size(), 0);
}

std::optional<std::size_t> ChainSchedule::Next() {
  std::lock_guard lock(mutex_);
  while (firstWaiting_ < handedOut_.size() && handedOut_[firstWaiting_]) ++firstWaiting_;
  if (firstWaiting_ == handedOut_.size()) return std::nullopt;
  std::size_t chosen = firstWaiting_;
  const std::size_t end = std::min(handedOut_.size(), firstWaiting_ + 1 + lookAhead_);
  for (std::size_t chain = firstWaiting_; chain < end; ++chain) {
    if (!handedOut_[chain] && workersInFolder_[folderOf_[chain]] == 0) {
      chosen = chain;
      break;
    }
  }
  handedOut_[chosen] = true;
  ++workersInFolder_[folderOf_[chosen]];
  return chosen;
}

void ChainSchedule::Finished(std::size_t chain) {
  std::lock_guard lock(mutex_);
  --workersInFolder_[folderOf_[chain]];
}

}  // namespace carvemontrix
