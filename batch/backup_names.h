// BackupNames: the ".old" names handed out in one run, so that no two files share a backup.
//
// A file's backup is its path without the extension of its own name, followed by ".old":
// "site/index.html" keeps "site/index.old", and "www.example.com/readme" (no extension)
// keeps "www.example.com/readme.old" in its own folder. The first file of a run that asks for a
// name gets it; a later file whose name would be the same, such as "index.htm" after
// "index.html", gets its whole path followed by ".old" ("index.htm.old"), and failing that
// ".2.old", ".3.old" and so on. A name is never the file's own path ("a.old" keeps
// "a.old.old"). A name stays claimed for the whole run even when its file turns out not to need
// cleaning: the ".old" already on disk may hold that file's original from an earlier run.
//
// Names depend only on the order of the claims; a run that cleans files in parallel claims
// them in list order first (ClaimInOrder). Claim may be called from several threads at once.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace carvemontrix {

// The backup name a file's path gets at this attempt (0: the first choice), as Claim tries them.
std::string BackupNameCandidate(const std::string& path, int attempt);

class BackupNames {
 public:
  std::string Claim(const std::string& path);
  // Claims the names of `paths` now, in this order, for the later Claim calls of the same paths
  // to receive whatever order those come in (one name per occurrence of a path, in turn).
  void ClaimInOrder(const std::vector<std::string>& paths);

 private:
  std::string ClaimLocked(const std::string& path);

  std::mutex mutex_;
  std::unordered_set<std::string> claimed_;  // keys as the file system compares names
  std::unordered_map<std::string, std::deque<std::string>> reserved_;  // by path, from ClaimInOrder
};

}  // namespace carvemontrix
