#include "batch/backup_names.h"

#include "batch/path_rules.h"

namespace carvemontrix {
namespace {

constexpr std::string_view kBackupExtension = ".old";

// The names a file's backup may take, in the order they are tried.
std::string Candidate(const std::string& path, int attempt) {
  const std::string extension(kBackupExtension);
  if (attempt == 0) return path.substr(0, path.size() - ExtensionOf(path).size()) + extension;
  if (attempt == 1) return path + extension;
  return path + "." + std::to_string(attempt) + extension;
}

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

std::string BackupNames::Claim(const std::string& path) {
  const std::string own = Key(path);
  std::lock_guard lock(mutex_);
  for (int attempt = 0;; ++attempt) {
    std::string candidate = Candidate(path, attempt);
    std::string key = Key(candidate);
    if (key != own && claimed_.insert(std::move(key)).second) return candidate;
  }
}

}  // namespace carvemontrix
