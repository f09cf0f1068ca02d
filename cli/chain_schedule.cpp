#include "cli/chain_schedule.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "batch/path_rules.h"

namespace carvemontrix {

ChainSchedule::ChainSchedule(const WorkList& work, std::size_t lookAhead)
    : lookAhead_(lookAhead), handedOut_(work.chains.size(), false) {
  // Two spellings of one folder count as two folders here, which only costs a little spread.
  std::unordered_map<std::string, std::size_t> folderNumbers;
  folderOf_.reserve(work.chains.size());
  for (const std::vector<std::size_t>& chain : work.chains) {
    std::string folder = FolderOfFile(work.items[chain.front()].path);
    const std::size_t number = folderNumbers.size();
    folderOf_.push_back(folderNumbers.try_emplace(std::move(folder), number).first->second);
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
