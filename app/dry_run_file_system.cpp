/*
 * Lays file contents held in memory over a real file system. A path is turned into a key, and the
 * key's entry in contents_ decides: no entry means the disk answers, a string is what was written
 * here, and an empty optional hides a file that was removed. Links and folder listings come
 * straight from the disk, so a listing does not show files made here.
 */
#include "app/dry_run_file_system.h"

#include "batch/path_rules.h"

namespace carvemontrix {

// The two counters run on, so keys and temporary names are not used a second time.
void DryRunFileSystem::Forget() {
  contents_.clear();
  namesOnlyHere_.clear();
}

std::optional<DryRunFileSystem::Key> DryRunFileSystem::KeyOf(const std::string& path, bool create) {
  if (const auto here = namesOnlyHere_.find(path); here != namesOnlyHere_.end())
    return Key{0, here->second};
  const FileStatus real = real_.Status(path);
  // A file whose device and inode are both 0 has no usable identity and is keyed by its path
  // instead.
  if (real.exists && (real.device != 0 || real.inode != 0)) return Key{real.device, real.inode};
  if (!create) return std::nullopt;
  const std::uint64_t index = ++namesMade_;
  namesOnlyHere_[path] = index;
  return Key{0, index};
}

FileStatus DryRunFileSystem::Status(const std::string& path) {
  FileStatus status = real_.Status(path);
  const std::optional<Key> key = KeyOf(path, false);
  const auto held = key ? contents_.find(*key) : contents_.end();
  if (held == contents_.end()) return status;
  if (!held->second) return FileStatus{};
  // A file made here has no status on disk, so the basic facts are filled in.
  if (!status.exists) {
    status.exists = status.isFile = true;
    status.linkCount = 1;
  }
  status.size = held->second->size();
  return status;
}

IoStatus DryRunFileSystem::ReadFile(const std::string& path, std::string& contents) {
  const std::optional<Key> key = KeyOf(path, false);
  const auto held = key ? contents_.find(*key) : contents_.end();
  if (held == contents_.end()) return real_.ReadFile(path, contents);
  if (!held->second) return IoStatus::Failure("No such file or directory");
  contents = *held->second;
  return IoStatus::Ok();
}

IoStatus DryRunFileSystem::WriteFile(const std::string& path,
                                     const std::vector<std::string_view>& pieces) {
  // emplace starts from an empty string, so a write replaces earlier contents and also lifts a
  // removal mark.
  std::string& contents = contents_[*KeyOf(path, true)].emplace();
  for (std::string_view piece : pieces) contents.append(piece);
  return IoStatus::Ok();
}

IoStatus DryRunFileSystem::CreateTempBeside(const std::string& path, std::string& tempPath) {
  // Never on disk, so the name needs only to be distinct within this instance.
  const std::string_view name = FileNameOf(path);
  // For "a/b.html" the first name is "a/.b.html.carvemontrix-dry-run-1".
  tempPath = path.substr(0, path.size() - name.size()) + "." + std::string(name) +
             ".carvemontrix-dry-run-" + std::to_string(++tempCount_);
  contents_[*KeyOf(tempPath, true)].emplace();
  return IoStatus::Ok();
}

IoStatus DryRunFileSystem::CommitTemp(const std::string& tempPath, const std::string& path,
                                      const FileStatus&, bool) {
  // `tempPath` must be a name CreateTempBeside handed out and that still exists, since its key is
  // used unchecked. The temporary name is gone afterwards, as after a rename.
  const Key temp = *KeyOf(tempPath, false);
  std::optional<std::string> contents = std::move(contents_[temp]);
  contents_.erase(temp);
  namesOnlyHere_.erase(tempPath);
  contents_[*KeyOf(path, true)] = std::move(contents);
  return IoStatus::Ok();
}

IoStatus DryRunFileSystem::RemoveFile(const std::string& path) {
  const std::optional<Key> key = KeyOf(path, false);
  if (!key) return IoStatus::Failure("No such file or directory");
  if (key->first == 0) {
    // Made here: gone without a trace.
    contents_.erase(*key);
    namesOnlyHere_.erase(path);
  } else {
    // Keeps an empty entry instead of erasing it; without the entry the copy on disk would show
    // through again.
    contents_[*key].reset();
  }
  return IoStatus::Ok();
}

IoStatus DryRunFileSystem::ResolveLink(const std::string& path, std::string& target) {
  return real_.ResolveLink(path, target);
}

IoStatus DryRunFileSystem::ListFolder(const std::string& path, std::vector<FolderEntry>& entries) {
  return real_.ListFolder(path, entries);
}

}  // namespace carvemontrix
