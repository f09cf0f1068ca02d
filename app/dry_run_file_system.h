// DryRunFileSystem: lets the per-file step run its whole course without writing anything.
//
// Reads and listings go to the real file system; every write, commit and removal stays in
// memory, and later reads and status calls see it. So --dry-run takes the very path a real run
// takes (backup names, outcomes, sizes, a file named twice found cleaned the second time) and
// only the disk stays untouched. Files already on disk are known by their identity, so a write
// made through one spelling of a path, or through a symbolic link, is seen through any other.
// One instance serves one thread; Forget drops what it holds between chains of a run.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/file_system.h"

namespace carvemontrix {

class DryRunFileSystem final : public FileSystem {
 public:
  explicit DryRunFileSystem(FileSystem& real) : real_(real) {}

  // Drops every write held so far.
  void Forget();

  FileStatus Status(const std::string& path) override;
  IoStatus ReadFile(const std::string& path, std::string& contents) override;
  IoStatus WriteFile(const std::string& path, const std::vector<std::string_view>& pieces) override;
  IoStatus CreateTempBeside(const std::string& path, std::string& tempPath) override;
  IoStatus CommitTemp(const std::string& tempPath, const std::string& path,
                      const FileStatus& keepFrom, bool sync) override;
  IoStatus RemoveFile(const std::string& path) override;
  IoStatus ResolveLink(const std::string& path, std::string& target) override;
  IoStatus ListFolder(const std::string& path, std::vector<FolderEntry>& entries) override;

 private:
  using Key = std::pair<std::uint64_t, std::uint64_t>;  // device, inode; or 0 and a name's index
  // The key of what `path` names now: the real file's identity, or the path itself for a file
  // that exists only here. Creates a key for a new path when `create` is set.
  std::optional<Key> KeyOf(const std::string& path, bool create);

  FileSystem& real_;
  // Contents by key; none: removed.
  std::map<Key, std::optional<std::string>> contents_;
  std::map<std::string, std::uint64_t> namesOnlyHere_;  // path -> index for its key
  std::uint64_t namesMade_ = 0;
  std::uint64_t tempCount_ = 0;
};

}  // namespace carvemontrix
