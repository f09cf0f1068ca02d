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
  for (std::size_t chain = 0; chain < work.chains.size(); ++chain) {
    std::string folder = FolderOfFile(work.items[work.chains[chain].front()].path);
    const std::size_t number =
        folderNumbers.try_emplace(std::move(folder), folderNumbers.size()).first->second;
    folderOf_.push_back(number);
    if (number == chainsOf_.size()) chainsOf_.emplace_back();
    chainsOf_[number].push_back(chain);
  }
  cursor_.assign(chainsOf_.size(), 0);
  workersInFolder_.assign(chainsOf_.size(), 0);
  for (std::size_t folder = 0; folder < chainsOf_.size(); ++folder)
    freeFolders_.emplace(chainsOf_[folder].front(), folder);
}

std::optional<std::size_t> ChainSchedule::Next() {
  std::lock_guard lock(mutex_);
  while (firstWaiting_ < handedOut_.size() && handedOut_[firstWaiting_]) ++firstWaiting_;
  if (firstWaiting_ == handedOut_.size()) return std::nullopt;
  // The first waiting chain of a folder nobody is in, when it lies within the look ahead;
  // otherwise the first waiting chain, the first of its own folder's too.
  if (!freeFolders_.empty() && freeFolders_.begin()->first <= firstWaiting_ + lookAhead_)
    return HandOut(freeFolders_.begin()->second);
  return HandOut(folderOf_[firstWaiting_]);
}

std::size_t ChainSchedule::HandOut(std::size_t folder) {
  const std::size_t chain = chainsOf_[folder][cursor_[folder]++];
  if (workersInFolder_[folder]++ == 0) freeFolders_.erase({chain, folder});
  handedOut_[chain] = true;
  return chain;
}

void ChainSchedule::Finished(std::size_t chain) {
  std::lock_guard lock(mutex_);
  const std::size_t folder = folderOf_[chain];
  if (--workersInFolder_[folder] == 0 && cursor_[folder] < chainsOf_[folder].size())
    freeFolders_.emplace(chainsOf_[folder][cursor_[folder]], folder);
}

}  // namespace carvemontrix
