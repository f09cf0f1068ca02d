/*
 * Checks the order in which a schedule hands chains of work to parallel workers so that they
 * spread over different folders. A worker asks Next for a chain's index and gives that index back
 * through Finished, which frees the folder for another chain. Next prefers the first waiting chain
 * whose folder is idle, looks only a set distance ahead, and falls back to the first waiting one.
 * It returns no value when nothing waits, even if chains are still running.
 */
#include "cli/chain_schedule.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace carvemontrix {
namespace {

// One chain per path, in the order given.
WorkList ListOf(const std::vector<std::string>& paths) {
  WorkList work;
  for (const std::string& path : paths) {
    // The index is taken before the item is appended, so it is that of the item about to go in,
    // and chain n holds item n.
    work.chains.push_back({work.items.size()});
    WorkItem item;
    item.path = path;
    work.items.push_back(std::move(item));
  }
  return work;
}

TEST(ChainScheduleTest, WorkersStartInDifferentFolders) {
  const WorkList work = ListOf({"site/a/1.htm", "site/a/2.htm", "site/b/1.htm", "site/c/1.htm"});
  ChainSchedule schedule(work, 16);
  EXPECT_EQ(schedule.Next(), 0u);
  EXPECT_EQ(schedule.Next(), 2u);
  EXPECT_EQ(schedule.Next(), 3u);
  // Every folder is busy: the first chain still waiting goes, though its folder is taken.
  EXPECT_EQ(schedule.Next(), 1u);
  EXPECT_EQ(schedule.Next(), std::nullopt);
}

TEST(ChainScheduleTest, AFinishedFolderIsTakenUpAgainInListOrder) {
  const WorkList work = ListOf({"a/1.htm", "a/2.htm", "a/3.htm", "b/1.htm", "b/2.htm"});
  ChainSchedule schedule(work, 16);
  // Chain 0 takes folder a, so 3 from folder b goes next. Once 0 is finished, 1 is the first
  // waiting chain in an idle folder. When 3 is finished, folder a is busy with 1, so 2 is passed
  // over for 4.
  EXPECT_EQ(schedule.Next(), 0u);
  EXPECT_EQ(schedule.Next(), 3u);
  schedule.Finished(0);
  EXPECT_EQ(schedule.Next(), 1u);
  schedule.Finished(3);
  EXPECT_EQ(schedule.Next(), 4u);
  schedule.Finished(1);
  EXPECT_EQ(schedule.Next(), 2u);
}

TEST(ChainScheduleTest, LooksNoFurtherAheadThanAsked) {
  const WorkList work = ListOf({"a/1.htm", "a/2.htm", "a/3.htm", "b/1.htm"});
  // After chain 0 is out, the first one waiting is 1, and a reach of one covers 1 and 2 only. Both
  // lie in the busy folder, so 1 goes as the fallback.
  ChainSchedule schedule(work, 1);
  EXPECT_EQ(schedule.Next(), 0u);
  EXPECT_EQ(schedule.Next(), 1u);  // b/1.htm lies two chains past the first one waiting
}

TEST(ChainScheduleTest, BareNamesShareOneFolder) {
  const WorkList work = ListOf({"1.htm", "2.htm", "sub/1.htm"});
  ChainSchedule schedule(work, 16);
  // The second bare name is passed over, which shows that names without a folder count as lying in
  // one common folder.
  EXPECT_EQ(schedule.Next(), 0u);
  EXPECT_EQ(schedule.Next(), 2u);
}

TEST(ChainScheduleTest, HandsOutEveryChainOnceWhateverTheOrderOfFinishing) {
  std::vector<std::string> paths;
  // Seven folders in rotation against three workers and a reach of five: the preferred choice and
  // the edge of the reach both come up often.
  for (int i = 0; i < 200; ++i) paths.push_back(std::to_string(i % 7) + "/" + std::to_string(i));
  const WorkList work = ListOf(paths);
  ChainSchedule schedule(work, 5);
  std::set<std::size_t> handedOut;
  std::vector<std::size_t> running;
  for (int step = 0;; ++step) {
    // Three workers; the one finishing is the oldest on even steps, the newest on odd ones.
    while (running.size() < 3) {
      const std::optional<std::size_t> chain = schedule.Next();
      if (!chain) break;
      EXPECT_TRUE(handedOut.insert(*chain).second) << "chain " << *chain << " handed out twice";
      running.push_back(*chain);
    }
    // Nothing is running and Next has just given nothing, so the work is over; this is the loop's
    // only way out.
    if (running.empty()) break;
    const auto finishing = step % 2 == 0 ? running.begin() : running.end() - 1;
    // The index must be read before the erase, which makes the iterator invalid.
    schedule.Finished(*finishing);
    running.erase(finishing);
  }
  // The insert above catches a chain given twice; the size catches one never given.
  EXPECT_EQ(handedOut.size(), paths.size());
}

}  // namespace
}  // namespace carvemontrix
