// BackupNames: one ".old" name per file of a run, always beside the file.
#include "batch/backup_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace carvemontrix {
namespace {

TEST(BackupNames, ClaimsInOrderGetDistinctNamesBesideTheirFiles) {
  const struct {
    std::vector<std::string> paths;
    std::vector<std::string> names;
  } cases[] = {
      {{"site/index.html"}, {"site/index.old"}},
      {{"site/index.htm", "site/index.html"}, {"site/index.old", "site/index.html.old"}},
      {{"site/index.html", "site/index.htm"}, {"site/index.old", "site/index.htm.old"}},
      // The same file twice (a list may hold it twice): the second copy does not overwrite the
      // first, which holds the original.
      {{"a/p.htm", "a/p.htm", "a/p.htm"}, {"a/p.old", "a/p.htm.old", "a/p.htm.2.old"}},
      // A dot in a folder's name stays out of it.
      {{"www.example.com/readme"}, {"www.example.com/readme.old"}},
      {{"noext"}, {"noext.old"}},
      // Never the file itself.
      {{"notes.old"}, {"notes.old.old"}},
      // Same names in other folders do not collide.
      {{"a/index.html", "b/index.htm"}, {"a/index.old", "b/index.old"}},
  };
  for (const auto& c : cases) {
    BackupNames backups;
    std::vector<std::string> names;
    for (const std::string& path : c.paths) names.push_back(backups.Claim(path));
    EXPECT_EQ(names, c.names) << c.paths.front();
  }
}

TEST(BackupNames, NamesClaimedInOrderBeforehandComeBackInAnyOrder) {
  BackupNames backups;
  backups.ClaimInOrder({"site/index.htm", "site/index.html", "a/p.htm", "a/p.htm"});
  // Later claims of the same paths, the other way round, get the names of the first order.
  EXPECT_EQ(backups.Claim("a/p.htm"), "a/p.old");
  EXPECT_EQ(backups.Claim("site/index.html"), "site/index.html.old");
  EXPECT_EQ(backups.Claim("a/p.htm"), "a/p.htm.old");
  EXPECT_EQ(backups.Claim("site/index.htm"), "site/index.old");
  // Past its reserved names a path claims afresh, and never one handed out before.
  EXPECT_EQ(backups.Claim("site/index.htm"), "site/index.htm.old");
}

TEST(BackupNames, ThreadsClaimingAtOnceNeverShareAName) {
  BackupNames backups;
  constexpr int kThreads = 8;
  constexpr int kClaimsEach = 200;
  std::vector<std::vector<std::string>> names(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kClaimsEach; ++i)
        names[t].push_back(backups.Claim(i % 2 ? "site/index.htm" : "site/index.html"));
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> distinct;
  for (const auto& list : names) distinct.insert(list.begin(), list.end());
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kClaimsEach));
  EXPECT_EQ(distinct.count("site/index.old"), 1u);
}

}  // namespace
}  // namespace carvemontrix
