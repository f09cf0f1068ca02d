// ChainSchedule: which chain of a WorkList each worker of a parallel run cleans next.
//
// Creating a file and renaming one over another both take the folder's lock in the kernel, so
// workers cleaning files of one folder at the same time mostly wait on each other (with fifteen
// workers in one folder, two thirds of the run's processor time went to spinning on that lock).
// The schedule hands out chains in list order, except that a worker is given the first chain of
// a folder no other worker is in when one lies close enough ahead. Looking no further than that
// keeps the results, which are reported in list order, from piling up far behind the workers.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "cli/work_list.h"

namespace carvemontrix {

class ChainSchedule {
 public:
  // `lookAhead`: how many chains past the first one not yet handed out a worker may be given.
  ChainSchedule(const WorkList& work, std::size_t lookAhead);

  // The next chain to clean; none when every chain has been handed out. Safe to call from
  // several threads.
  std::optional<std::size_t> Next();
  // The chain handed out by Next is done; its folder is free for another worker.
  void Finished(std::size_t chain);

 private:
  // Hands out the chain at `folder`'s cursor. With mutex_ held.
  std::size_t HandOut(std::size_t folder);

  std::size_t lookAhead_;
  std::mutex mutex_;
  std::vector<std::size_t> folderOf_;  // per chain: the number of its first item's folder
  // Per folder number: its chains in list order. A chain is only ever handed out as the first
  // of its folder's still waiting, so one cursor a folder says which wait.
  std::vector<std::vector<std::size_t>> chainsOf_;
  std::vector<std::size_t> cursor_;        // per folder number; guarded by mutex_
  std::vector<unsigned> workersInFolder_;  // per folder number; guarded by mutex_
  // The folders no worker is in that still have chains waiting, by their first waiting chain:
  // the first of them is the chain a free worker is given. Guarded by mutex_.
  std::set<std::pair<std::size_t, std::size_t>> freeFolders_;  // chain, folder number
  std::vector<bool> handedOut_;                                // per chain; guarded by mutex_
  std::size_t firstWaiting_ = 0;  // no chain before it waits; guarded by mutex_
};

}  // namespace carvemontrix
