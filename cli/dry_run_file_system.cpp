#include "cli/dry_run_file_system.h"

#include <cerrno>
#include <system_error>
#include <vector>

#include "batch/path_rules.h"

namespace carvemontrix {
namespace {

// Zero in both fields counts as having no identity; such a file is told apart by its folder and
// name instead.
bool HasIdentity(const FileStatus& status) { return status.device != 0 || status.inode != 0; }

// What the disk would say of a name removed here.
IoStatus NothingThere() {
  return IoStatus::SystemError(ENOENT, std::generic_category().message(ENOENT));
}

// A plain failure rather than a pretended success, since nothing is held that a later call could
// show.
IoStatus NothingWritten() { return IoStatus::Failure("a dry run writes nothing"); }

}  // namespace

// A file whose bytes are held here: what the disk says of it, with the held size.
class DryRunFileSystem::HeldFile final : public OpenedFile {
 public:
  // The bytes are this file's own copy, so a later commit, removal or Forget does not change what
  // an open handle reads.
  HeldFile(FileStatus status, std::string bytes)
      : status_(std::move(status)), bytes_(std::move(bytes)) {}

  const FileStatus& status() const override { return status_; }
  IoStatus ReadAll(std::string& contents) override {
    // Copied rather than moved out, so that a second read gives the same bytes.
    contents = bytes_;
    return IoStatus::Ok();
  }
  // Nothing is kept from it: a commit here writes no attributes.
  IoStatus ReadAttributes(std::vector<ExtendedAttribute>& attributes) const override {
    attributes.clear();
    return IoStatus::Ok();
  }

 private:
  FileStatus status_;
  std::string bytes_;
};

class DryRunFileSystem::DryRunFolder final : public ForwardingFolder {
 public:
  DryRunFolder(std::shared_ptr<Folder> inner, DryRunFileSystem& dryRun)
      : ForwardingFolder(std::move(inner), dryRun), dryRun_(dryRun) {}

  IoStatus StatusOf(const std::string& name, FileStatus& status) override {
    FileStatus real;
    IoStatus onDisk = ForwardingFolder::StatusOf(name, real);
    const Held* held = Find(name, real);
    if (!held) {
      status = real;
      return onDisk;
    }
    if (!*held) {
      status = {};
      return NothingThere();
    }
    status = HeldStatus(real, **held);
    return IoStatus::Ok();
  }
  IoStatus OpenFile(const std::string& name, ListedAs listed,
                    std::unique_ptr<OpenedFile>& file) override {
    const FileStatus real = RealStatusOf(name);
    const Held* held = Find(name, real);
    if (!held) return ForwardingFolder::OpenFile(name, listed, file);
    file = nullptr;
    if (!*held) return NothingThere();
    file = std::make_unique<HeldFile>(HeldStatus(real, **held), **held);
    return IoStatus::Ok();
  }
  IoStatus CreateTemp(const std::string&, std::uint32_t, std::unique_ptr<TempFile>& temp) override;
  IoStatus Remove(const std::string& name) override {
    const FileStatus real = RealStatusOf(name);
    const std::optional<Key> key = KeyOf(name, real, false);
    const Held* held = dryRun_.Find(key);
    if (!key || (held && !*held)) return NothingThere();
    dryRun_.contents_[*key].reset();
    return IoStatus::Ok();
  }
  // A dry run makes nothing on disk.
  IoStatus MakeFolder(const std::string&) override { return NothingWritten(); }
  IoStatus AppendLine(const std::string&, std::string_view, bool) override {
    return NothingWritten();
  }
  // Nothing of ours is ever on disk, and nothing else is to be removed.
  IoStatus RemoveAbandonedTemps(std::vector<std::string>& removed) override {
    removed.clear();
    return IoStatus::Ok();
  }

  // Holds `bytes` as what `name` names from now on.
  void Store(const std::string& name, std::string bytes) {
    const FileStatus real = RealStatusOf(name);
    dryRun_.contents_[*KeyOf(name, real, true)] = std::move(bytes);
  }

 private:
  // What `name` is on disk; nothing when it cannot be looked at, so that it is known by its
  // name here.
  FileStatus RealStatusOf(const std::string& name) {
    FileStatus real;
    if (!ForwardingFolder::StatusOf(name, real)) real = {};
    return real;
  }
  std::optional<Key> KeyOf(const std::string& name, const FileStatus& real, bool create) {
    // A folder that cannot be looked at has no identity: its held names are known by its path.
    if (!identity_ && !ForwardingFolder::Status(identity_.emplace())) *identity_ = {};
    return dryRun_.KeyOf(*identity_, path(), name, real, create);
  }
  const Held* Find(const std::string& name, const FileStatus& real) {
    return dryRun_.Find(KeyOf(name, real, false));
  }

  DryRunFileSystem& dryRun_;
  std::optional<FileStatus> identity_;  // the folder's own, once asked for
};

// A new file that never reaches the disk: its bytes go to the folder's held names on Commit.
class DryRunFileSystem::HeldTemp final : public TempFile {
 public:
  explicit HeldTemp(DryRunFolder& folder) : folder_(folder) {}

  IoStatus Write(const std::vector<std::string_view>& pieces) override {
    for (std::string_view piece : pieces) bytes_.append(piece);
    size_ = bytes_.size();
    return IoStatus::Ok();
  }
  std::uint64_t size() const override { return size_; }
  IoStatus Commit(const std::string& name, const OpenedFile*, bool) override {
    folder_.Store(name, std::move(bytes_));
    bytes_.clear();
    return IoStatus::Ok();
  }
  IoStatus CommitNew(const std::string& name, const OpenedFile* keepFrom, bool sync) override {
    FileStatus there;
    if (folder_.StatusOf(name, there)) return IoStatus::Failure("a file is there already");
    return Commit(name, keepFrom, sync);
  }
  // The held bytes have no time of their own.
  IoStatus SetModified(std::int64_t) override { return IoStatus::Ok(); }
  IoStatus Discard() override {
    bytes_.clear();
    return IoStatus::Ok();
  }

 private:
  DryRunFolder& folder_;
  std::string bytes_;
  std::uint64_t size_ = 0;  // what was written, after Commit too
};

// Defined after HeldTemp because make_unique needs that class complete, while HeldTemp in turn
// needs the folder's Store.
IoStatus DryRunFileSystem::DryRunFolder::CreateTemp(const std::string&, std::uint32_t,
                                                    std::unique_ptr<TempFile>& temp) {
  temp = std::make_unique<HeldTemp>(*this);
  return IoStatus::Ok();
}

void DryRunFileSystem::Forget() {
  contents_.clear();
  // namesMade_ is left to run on, so an index given out before is not given out again.
  namesHere_.clear();
}

FileStatus DryRunFileSystem::Status(const std::string& path) {
  const FileStatus real = ForwardingFileSystem::Status(path);
  const std::string folderPath = FolderOfFile(path);
  // Splitting the path into folder and name yields the same key a DryRunFolder would form, so a
  // commit made through a folder handle shows up here too.
  const Held* held = Find(KeyOf(ForwardingFileSystem::Status(folderPath), folderPath,
                                std::string(FileNameOf(path)), real, false));
  if (!held) return real;
  if (!*held) return {};
  return HeldStatus(real, **held);
}

std::shared_ptr<Folder> DryRunFileSystem::Wrap(std::shared_ptr<Folder> real) {
  return std::make_shared<DryRunFolder>(std::move(real), *this);
}

std::unique_ptr<Folder> DryRunFileSystem::WrapFolder(std::unique_ptr<Folder> folder) {
  return std::make_unique<DryRunFolder>(std::move(folder), *this);
}

std::optional<DryRunFileSystem::Key> DryRunFileSystem::KeyOf(const FileStatus& folder,
                                                             const std::string& folderPath,
                                                             const std::string& name,
                                                             const FileStatus& real, bool create) {
  if (real.exists && HasIdentity(real)) return Key{real.device, real.inode};
  const NameHere here{folder.device, folder.inode, HasIdentity(folder) ? std::string() : folderPath,
                      name};
  if (const auto found = namesHere_.find(here); found != namesHere_.end())
    return Key{0, found->second};
  if (!create) return std::nullopt;
  const std::uint64_t index = ++namesMade_;
  namesHere_.emplace(here, index);
  return Key{0, index};
}

// The pointer leads into the map, which keeps its elements in place when others are added, so it
// stays valid until Forget.
const DryRunFileSystem::Held* DryRunFileSystem::Find(const std::optional<Key>& key) const {
  if (!key) return nullptr;
  const auto held = contents_.find(*key);
  return held == contents_.end() ? nullptr : &held->second;
}

// A file of 100 bytes on disk with 80 held bytes keeps the rest of its real status and shows a
// size of 80. A name that is not on disk becomes a file with one link.
FileStatus DryRunFileSystem::HeldStatus(FileStatus real, const std::string& bytes) {
  if (!real.exists) {
    real = {};
    real.exists = real.isFile = true;
    real.linkCount = 1;
  }
  real.size = bytes.size();
  return real;
}

}  // namespace carvemontrix
