/*
 * Hands out backup names that stay unique within one BackupNames object. ClaimInOrder fixes names
 * early and queues them by path; Claim takes from that queue first and otherwise picks a fresh
 * name. Both hold the mutex while ClaimLocked tries candidates.
 */
#include "batch/backup_names.h"

#include "batch/path_rules.h"

namespace carvemontrix {
namespace {

constexpr std::string_view kBackupExtension = ".old";

// Windows compares file names without regard to case, so "Index.old" and "index.old" are one.
std::string Key(std::string name) {
#ifdef _WIN32
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
#endif
  return name;
}

}  // namespace

std::string BackupNameCandidate(const std::string& path, int attempt) {
  const std::string extension(kBackupExtension);
  if (attempt == 0) return path.substr(0, path.size() - ExtensionOf(path).size()) + extension;
  if (attempt == 1) return path + extension;
  return path + "." + std::to_string(attempt) + extension;
}

std::string BackupNames::Claim(const std::string& path) {
  std::lock_guard lock(mutex_);
  // Paths match here by exact text, not by Key. Once a path's queue is used up, a further Claim
  // gets a new name.
  if (const auto found = reserved_.find(path); found != reserved_.end() && !found->second.empty()) {
    std::string name = std::move(found->second.front());
    found->second.pop_front();
    return name;
  }
  return ClaimLocked(path);
}

void BackupNames::ClaimInOrder(const std::vector<std::string>& paths) {
  std::lock_guard lock(mutex_);
  for (const std::string& path : paths) reserved_[path].push_back(ClaimLocked(path));
}

// The caller must hold mutex_, which is not recursive, so locking it again here would deadlock.
std::string BackupNames::ClaimLocked(const std::string& path) {
  const std::string own = Key(path);
  for (int attempt = 0;; ++attempt) {
    std::string candidate = BackupNameCandidate(path, attempt);
    std::string key = Key(candidate);
    // The own-path test comes first, so a rejected candidate is not marked as claimed.
    if (key != own && claimed_.insert(std::move(key)).second) return candidate;
  }
}

}  // namespace carvemontrix
