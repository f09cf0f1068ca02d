// DryRunFileSystem: lets the per-file step run its whole course without writing anything.
//
// Reads and listings go to the real file system; every write, commit and removal stays in
// memory, and later opens and status calls see it. So --dry-run takes the very path a real run
// takes (backup names, outcomes, sizes, a file named twice found cleaned the second time) and
// only the disk stays untouched. Files already on disk are known by their identity, so a write
// made through one spelling of a path, or through a symbolic link, is seen through any other;
// a name that exists only here is known by its folder's identity and the name. Listings show
// the disk as it is. One instance serves one thread; Forget drops what it holds between chains
// of a run. Its handles must not outlive it, nor a temporary file the folder it was made in.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "engine/fs/file_system.h"
#include "engine/fs/forwarding_file_system.h"

namespace carvemontrix {

class DryRunFileSystem final : public ForwardingFileSystem {
 public:
  explicit DryRunFileSystem(FileSystem& real) : ForwardingFileSystem(real) {}

  // Drops every write and removal held so far.
  void Forget();
  // `real`, opened elsewhere, as a folder of this file system.
  std::shared_ptr<Folder> Wrap(std::shared_ptr<Folder> real);

  FileStatus Status(const std::string& path) override;

 protected:
  std::unique_ptr<Folder> WrapFolder(std::unique_ptr<Folder> folder) override;

 private:
  class DryRunFolder;
  class HeldFile;
  class HeldTemp;

  using Key = std::pair<std::uint64_t, std::uint64_t>;  // device, inode; or 0 and an index
  // A name that exists only here: its folder's identity (or, without one, its path) and the name.
  using NameHere = std::tuple<std::uint64_t, std::uint64_t, std::string, std::string>;
  // What is held for a key; none: removed.
  using Held = std::optional<std::string>;

  // The key of what `name` in `folder` names now: the real file's identity, or the name's own
  // key for a file that exists only here (made when `create` is set). `real` is what the disk
  // holds there (exists false for nothing).
  std::optional<Key> KeyOf(const FileStatus& folder, const std::string& folderPath,
                           const std::string& name, const FileStatus& real, bool create);
  // What is held for the key, or nullptr when the disk has the last word.
  const Held* Find(const std::optional<Key>& key) const;
  // The status of a name with held bytes: the real one with their size, or one of a new file.
  static FileStatus HeldStatus(FileStatus real, const std::string& bytes);

  std::map<Key, Held> contents_;
  std::map<NameHere, std::uint64_t> namesHere_;  // -> index for its key
  std::uint64_t namesMade_ = 0;
};

}  // namespace carvemontrix
