/*
 * Turns a recorded run of disk operations into the trees that a killed process or a power cut
 * could leave, and writes such a tree into a real folder. A scan of the starting folder gives the
 * first image; operations are then applied in the order they ran, since names and inode numbers
 * mean what earlier operations made of them. Beside the current image, the replay keeps what was
 * last flushed and the name changes still pending per folder. The power-cut walk combines these
 * without altering them: a prefix of each folder's pending changes, then bytes and attributes for
 * the files those names reach.
 */
#include "tests/support/crash_states.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/temp_folder.h"

namespace carvemontrix::test {
namespace {

namespace fs = std::filesystem;

// Numbers given to an inode whose number the system gave again to a new file after it let go of
// it: the old one may come back with a name a power cut undid.
constexpr Inode kFirstReissued = Inode{1} << 62;
// The page cache writes a file back in pages: what is lost of a write is lost from a page's
// start.
constexpr std::size_t kPageSize = 4096;

// A file made without a name enters no folder, so it must not be queued as a pending change there;
// a later Link that names it is queued instead.
bool ChangesNames(const DiskOperation& operation) {
  switch (operation.kind) {
    case DiskOperation::MakeFile:
      return !operation.name.empty();
    case DiskOperation::MakeFolder:
    case DiskOperation::Link:
    case DiskOperation::Rename:
    case DiskOperation::Exchange:
    case DiskOperation::Unlink:
      return true;
    default:
      return false;
  }
}

// Applies a change of names to `entries`, the names of the folder it is in.
void ApplyNameChange(const DiskOperation& operation, std::map<std::string, Inode>& entries) {
  switch (operation.kind) {
    case DiskOperation::MakeFile:
    case DiskOperation::MakeFolder:
    case DiskOperation::Link:
      entries[operation.name] = operation.inode;
      return;
    case DiskOperation::Rename: {
      const auto found = entries.find(operation.name);
      // A missing source leaves the names alone, so a rename cannot put an inode of 0 under the
      // new name.
      if (found == entries.end()) return;
      const Inode moved = found->second;
      // The inode is copied out first because erasing invalidates the iterator. Erasing before
      // assigning also keeps the entry when both names are the same. Whatever the new name stood
      // for loses that name here, while its node stays in the image.
      entries.erase(found);
      entries[operation.newName] = moved;
      return;
    }
    case DiskOperation::Exchange: {
      const auto one = entries.find(operation.name);
      const auto other = entries.find(operation.newName);
      if (one != entries.end() && other != entries.end()) std::swap(one->second, other->second);
      return;
    }
    case DiskOperation::Unlink:
      entries.erase(operation.name);
      return;
    default:
      return;
  }
}

// Reads one inode's contents but not a folder's names, which ScanFolder adds. A link is handled
// before the open, because O_NOFOLLOW refuses to open one. Its time is noted as 0, in step with
// SetAttributes, which sets no time on links.
DiskNode ScanNode(const fs::path& path, const struct stat& info) {
  DiskNode node;
  if (S_ISLNK(info.st_mode)) {
    node.attributes = {info.st_mode, info.st_uid, info.st_gid, 0, {}};
    node.bytes = fs::read_symlink(path).string();
    return node;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  EXPECT_GE(fd, 0) << path;
  node.attributes = AttributesOf(fd);
  ::close(fd);
  if (S_ISREG(info.st_mode)) node.bytes = ReadFile(path);
  return node;
}

void ScanFolder(const fs::path& path, Inode inode, DiskImage& image) {
  for (const auto& item : fs::directory_iterator(path)) {
    struct stat info {};
    if (::lstat(item.path().c_str(), &info) != 0) continue;
    // The name is noted before the check for a known inode, so a second hard link still gets its
    // entry while the file behind it is read once.
    image.nodes[inode].entries[item.path().filename().string()] = info.st_ino;
    if (image.nodes.count(info.st_ino)) continue;  // a hard link met before
    image.nodes[info.st_ino] = ScanNode(item.path(), info);
    // The node has to be stored before descending: assigning it afterwards would wipe the entries
    // that the recursion fills in. The mode comes from lstat, so a link to a folder is not
    // followed.
    if (S_ISDIR(info.st_mode)) ScanFolder(item.path(), info.st_ino, image);
  }
}

// The order matters. Changing the owner can clear the set-user-ID and set-group-ID bits, so the
// mode is set after it; the mode also comes after the extended attributes, which a read-only mode
// could keep an ordinary user from setting.
void SetAttributes(const fs::path& path, const InodeAttributes& attributes) {
  EXPECT_EQ(::lchown(path.c_str(), attributes.owner, attributes.group), 0) << path;
  if (S_ISLNK(attributes.mode)) return;
  for (const auto& [name, value] : attributes.extended)
    EXPECT_EQ(::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0), 0) << path;
  // The mask drops the file type from the mode: 0100644 becomes 0644.
  EXPECT_EQ(::chmod(path.c_str(), attributes.mode & 07777), 0) << path;
  if (S_ISREG(attributes.mode)) {
    // The access time is left as it is. The modification time is split into seconds and
    // nanoseconds: 1500000000 ns becomes 1 s and 500000000 ns.
    const struct timespec times[2] = {{0, UTIME_OMIT},
                                      {static_cast<time_t>(attributes.modifiedNs / 1000000000),
                                       static_cast<long>(attributes.modifiedNs % 1000000000)}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
  }
}

// Builds the tree top down. `made` is shared by the whole recursion and maps an inode to the first
// path created for it, so a further name, even in another folder, becomes a hard link to that path
// and needs no attributes of its own.
void MaterializeFolder(const DiskImage& image, const DiskNode& folder, const fs::path& path,
                       std::map<Inode, fs::path>& made) {
  for (const auto& [name, inode] : folder.entries) {
    const fs::path at = path / name;
    if (const auto before = made.find(inode); before != made.end()) {
      fs::create_hard_link(before->second, at);
      continue;
    }
    made[inode] = at;
    const DiskNode& node = image.nodes.at(inode);
    if (S_ISDIR(node.attributes.mode)) {
      fs::create_directory(at);
      MaterializeFolder(image, node, at, made);
    } else if (S_ISLNK(node.attributes.mode)) {
      fs::create_symlink(node.bytes, at);
    } else {
      std::ofstream(at, std::ios::binary)
          .write(node.bytes.data(), static_cast<std::streamsize>(node.bytes.size()));
    }
    // For a folder this runs after its contents are made: a mode without write permission, set
    // earlier, could stop the files inside from being created.
    SetAttributes(at, node.attributes);
  }
}

// Walks the names in map order, so the result does not depend on the order in which they were
// created. Inode numbers are left out, which lets trees that differ in numbering alone compare
// equal.
void Fingerprint(const DiskImage& image, const DiskNode& folder, const std::string& path,
                 std::string& print) {
  for (const auto& [name, inode] : folder.entries) {
    const DiskNode& node = image.nodes.at(inode);
    const InodeAttributes& a = node.attributes;
    print += path + "/" + name + '\0' + std::to_string(a.mode) + ' ' + std::to_string(a.owner) +
             ' ' + std::to_string(a.group) + ' ' + std::to_string(a.modifiedNs) + '\0';
    for (const auto& [attribute, value] : a.extended) print += attribute + '=' + value + '\0';
    // The length stands before the bytes so that contents holding separators cannot pass for a
    // further entry: "ab" is written as "2:ab".
    print += std::to_string(node.bytes.size()) + ':' + node.bytes + '\n';
    if (S_ISDIR(a.mode)) Fingerprint(image, node, path + "/" + name, print);
  }
}

// Lists entries by their path from the root without a leading slash, such as "a/b"; the root
// itself gets no entry. A folder's bytes read "/", a link's "-> " and its target. Times are given
// for regular files and stay 0 for the rest.
void Snapshot(const DiskImage& image, const DiskNode& folder, const std::string& path,
              TreeSnapshot& tree) {
  for (const auto& [name, inode] : folder.entries) {
    const DiskNode& node = image.nodes.at(inode);
    const InodeAttributes& a = node.attributes;
    const std::string at = path.empty() ? name : path + "/" + name;
    TreeEntry& entry = tree[at];
    entry = {node.bytes, a.mode, a.owner, a.group, 0};
    if (S_ISREG(a.mode)) entry.modifiedNs = a.modifiedNs;
    if (S_ISLNK(a.mode)) entry.bytes = "-> " + node.bytes;
    if (S_ISDIR(a.mode)) {
      entry.bytes = "/";
      Snapshot(image, node, at, tree);
    }
  }
}

}  // namespace

TreeSnapshot DiskImage::Snapshot() const {
  TreeSnapshot tree;
  // The qualification is needed: inside the member, a plain `Snapshot` would find the member
  // itself and not the function above.
  test::Snapshot(*this, nodes.at(root), "", tree);
  return tree;
}

DiskImage DiskImage::Scan(const fs::path& root) {
  DiskImage image;
  struct stat info {};
  EXPECT_EQ(::lstat(root.c_str(), &info), 0) << root;
  image.root = info.st_ino;
  // The root's node is stored by hand, as ScanFolder stores nodes for what lies below the folder
  // it is given.
  image.nodes[image.root] = ScanNode(root, info);
  ScanFolder(root, image.root, image);
  return image;
}

void DiskImage::Apply(const DiskOperation& operation) {
  // Looks an inode up without creating it, as `nodes[inode]` would: an unknown number fails the
  // test and the operation is dropped.
  const auto touched = [&](Inode inode) -> DiskNode* {
    const auto found = nodes.find(inode);
    if (found != nodes.end()) return &found->second;
    ADD_FAILURE() << "the run changed inode " << inode << ", which is outside its tree";
    return nullptr;
  };
  switch (operation.kind) {
    case DiskOperation::MakeFile:
    case DiskOperation::MakeFolder:
      // The node starts afresh, replacing whatever the image held under this number. CrashStates
      // therefore renumbers a reused inode before it gets here.
      nodes[operation.inode] = DiskNode{operation.attributes, {}, {}};
      if (DiskNode* folder = touched(operation.folder); folder && !operation.name.empty())
        ApplyNameChange(operation, folder->entries);
      return;
    case DiskOperation::Write:
      if (DiskNode* file = touched(operation.inode)) {
        const std::size_t end = operation.offset + operation.bytes.size();
        // A write past the end fills the gap with zero bytes, and `replace` would throw for an
        // offset beyond the size. With 3 bytes held, writing 2 at offset 5 grows the file to 7,
        // with zeros at 3 and 4.
        if (file->bytes.size() < end) file->bytes.resize(end);
        file->bytes.replace(operation.offset, operation.bytes.size(), operation.bytes);
        file->attributes = operation.attributes;
      }
      return;
    case DiskOperation::SetAttributes:
      if (DiskNode* node = touched(operation.inode)) node->attributes = operation.attributes;
      return;
    case DiskOperation::Sync:
      // A flush changes nothing in the image; the lookup is made for its test failure on an
      // unknown inode.
      touched(operation.inode);
      return;
    case DiskOperation::Link:
    case DiskOperation::Unlink:
      // Unlinking takes away the name and keeps the node, so later writes through a descriptor
      // still open find their inode.
      if (DiskNode* folder = touched(operation.folder)) ApplyNameChange(operation, folder->entries);
      return;
    case DiskOperation::Rename:
    case DiskOperation::Exchange:
      EXPECT_EQ(operation.folder, operation.newFolder)
          << "a rename between folders, which the crash model does not cover";
      if (DiskNode* folder = touched(operation.folder)) ApplyNameChange(operation, folder->entries);
      return;
  }
}

void DiskImage::Materialize(const fs::path& root) const {
  for (const auto& item : fs::directory_iterator(root)) fs::remove_all(item.path());
  std::map<Inode, fs::path> made;
  MaterializeFolder(*this, nodes.at(this->root), root, made);
}

std::string DiskImage::Fingerprint() const {
  std::string print;
  test::Fingerprint(*this, nodes.at(root), "", print);
  return print;
}

// The starting tree counts as wholly on disk. Its flushes are placed at 0, and operations count
// from 1, so any later change of names is newer than them.
CrashStates::CrashStates(DiskImage start, PersistenceModel model)
    : model_(model), current_(std::move(start)) {
  for (const auto& [inode, node] : current_.nodes) {
    if (S_ISDIR(node.attributes.mode)) flushedNames_[inode] = node.entries;
    flushedFiles_[inode] = {node.bytes, node.attributes, {}, 0};
  }
}

void CrashStates::Apply(const DiskOperation& recorded) {
  DiskOperation operation = recorded;
  ++applied_;
  // The log names inodes as the system numbers them; one number may stand for two files in turn.
  if (operation.kind == DiskOperation::MakeFile || operation.kind == DiskOperation::MakeFolder) {
    if (current_.nodes.count(operation.inode)) {
      // Nodes are not dropped from the image, so a number already present means reuse. If the 9th
      // operation makes a file with the number 12 again, the new file becomes 2^62 + 9, and later
      // operations on 12 are led to it. The old file keeps 12, as a power cut may bring its name
      // back.
      reissued_[operation.inode] = kFirstReissued + applied_;
    } else {
      reissued_.erase(operation.inode);
    }
  }
  // This follows the renumbering above, so that the operation making the file already carries its
  // new number.
  for (Inode* inode : {&operation.inode, &operation.folder, &operation.newFolder}) {
    if (const auto found = reissued_.find(*inode); found != reissued_.end()) *inode = found->second;
  }

  // What a rename moves and replaces must be looked up before the image is changed, since
  // afterwards the old name is gone and the new one leads to the moved inode.
  NameChange change{operation, operation.inode, {}, 0, false, applied_};
  if (operation.kind == DiskOperation::Rename) {
    const auto& entries = current_.nodes[operation.folder].entries;
    const auto moved = entries.find(operation.name);
    const auto replaced = entries.find(operation.newName);
    change.moved = moved != entries.end() ? moved->second : 0;
    change.replacedFile =
        replaced != entries.end() && S_ISREG(current_.nodes[replaced->second].attributes.mode);
  }
  current_.Apply(operation);

  switch (operation.kind) {
    case DiskOperation::MakeFile:
    case DiskOperation::MakeFolder:
      // A new file has no bytes on disk until it is flushed, so a power cut may keep its name and
      // leave it empty. A new folder likewise begins with no flushed names.
      flushedFiles_[operation.inode] = {{}, operation.attributes, {}, applied_};
      if (operation.kind == DiskOperation::MakeFolder) flushedNames_[operation.inode] = {};
      break;
    case DiskOperation::Write: {
      auto& cuts = flushedFiles_[operation.inode].cuts;
      const std::size_t end = operation.offset + operation.bytes.size();
      // Starts at the first page boundary after the offset. A write of 5000 bytes at 4000 ends at
      // 9000 and gives the cuts 4096, 8192 and 9000.
      for (std::size_t page = (operation.offset / kPageSize + 1) * kPageSize; page < end;
           page += kPageSize)
        cuts.push_back(page);
      cuts.push_back(end);
      break;
    }
    case DiskOperation::Sync: {
      const DiskNode& node = current_.nodes[operation.inode];
      if (S_ISDIR(node.attributes.mode)) {
        // Flushing a folder settles its names and empties its queue. Flushing a file leaves the
        // queue alone, so its name may still be lost.
        flushedNames_[operation.inode] = node.entries;
        pendingNames_.erase(operation.inode);
      }
      flushedFiles_[operation.inode] = {node.bytes, node.attributes, {}, applied_};
      break;
    }
    default:
      break;
  }
  if (ChangesNames(operation)) {
    // Taken after the operation is applied, so the attributes and size include its effect. A
    // rename whose source was not found has 0 here and normally matches no node.
    if (const auto found = current_.nodes.find(change.moved); found != current_.nodes.end()) {
      change.movedAttributes = found->second.attributes;
      change.movedSize = found->second.bytes.size();
    }
    pendingNames_[operation.folder].push_back(std::move(change));
  }
}

// Runs through the same choices twice, first to count them and then to visit them. The count is of
// combinations and not of distinct disks, so `visit` may meet equal trees more than once.
bool CrashStates::ForEachPowerCut(std::size_t most,
                                  const std::function<void(const DiskImage&)>& visit) const {
  // The folders whose names are not all on disk, and how many of their changes a crash keeps.
  std::vector<Inode> folders;
  for (const auto& [folder, changes] : pendingNames_) folders.push_back(folder);
  std::vector<std::size_t> kept(folders.size(), 0);

  // For each choice of names, each file's choices of bytes and attributes; counted first, so
  // that too many are refused before any is visited.
  struct FileChoices {
    Inode inode;
    std::vector<std::string> bytes;
    std::vector<InodeAttributes> attributes;
  };
  const auto choicesFor = [&](DiskImage& image) {
    std::map<Inode, const NameChange*> lastKept;  // of each inode whose names changed
    for (std::size_t i = 0; i < folders.size(); ++i) {
      const std::vector<NameChange>& changes = pendingNames_.at(folders[i]);
      auto& entries = image.nodes[folders[i]].entries;
      // The names are rebuilt from the last flush, and the first `kept[i]` changes are replayed in
      // order. Going from the current names backwards would need an undo for each kind of change.
      entries = flushedNames_.at(folders[i]);
      for (std::size_t c = 0; c < kept[i]; ++c) {
        ApplyNameChange(changes[c].operation, entries);
        lastKept[changes[c].moved] = &changes[c];
      }
    }
    std::vector<FileChoices> files;
    std::set<Inode> seen;
    // Walks from the root through the chosen names, so a file that has no name in this choice does
    // not multiply the states. `seen` lets a file with several hard links be chosen for once.
    std::vector<Inode> walk{image.root};
    while (!walk.empty()) {
      const Inode at = walk.back();
      walk.pop_back();
      for (const auto& [name, inode] : image.nodes.at(at).entries) {
        if (!seen.insert(inode).second) continue;
        const DiskNode& node = image.nodes.at(inode);
        if (S_ISDIR(node.attributes.mode)) walk.push_back(inode);
        // Folders and links get no choices: they keep the attributes of the current image.
        if (!S_ISREG(node.attributes.mode)) continue;
        const FlushedFile& flushed = flushedFiles_.at(inode);
        const NameChange* change = lastKept.count(inode) ? lastKept[inode] : nullptr;
        FileChoices file{inode, {}, {}};
        // Here the flushed bytes are no longer the start of the current ones, as after an
        // overwrite in place. Cutting the current bytes would not give the old contents back, so
        // the choice is between the two whole versions.
        if (node.bytes.compare(0, flushed.bytes.size(), flushed.bytes) != 0) {
          file.bytes = {flushed.bytes, node.bytes};
        } else {
          std::size_t least = flushed.bytes.size();
          // Say nothing was flushed, 5000 bytes were written, the file was renamed over another
          // and 1000 bytes were appended. The least length is then 5000 and the choices are 5000
          // and 6000; without this rule they would be 0, 4096, 5000 and 6000.
          if (change && change->replacedFile && model_.renameOverFlushesData)
            least = std::max(least, change->movedSize);
          std::set<std::size_t> lengths{least, node.bytes.size()};
          for (std::size_t cut : flushed.cuts)
            if (cut >= least && cut <= node.bytes.size()) lengths.insert(cut);
          for (std::size_t length : lengths) file.bytes.push_back(node.bytes.substr(0, length));
        }
        // Attributes on disk: those of the last flush, or of a later change of names kept.
        file.attributes.push_back(change && change->at > flushed.at ? change->movedAttributes
                                                                    : flushed.attributes);
        // The current attributes are added when they differ, so a file with nothing unflushed has
        // one choice and leaves the number of states as it was.
        if (node.attributes != file.attributes.front()) file.attributes.push_back(node.attributes);
        files.push_back(std::move(file));
      }
    }
    return files;
  };

  // Goes through every choice of kept changes per folder, like an odometer.
  const auto forEachNaming = [&](const std::function<void()>& each) {
    for (;;) {
      each();
      // Full digits go back to 0 and the next one rises. With 1 and 2 pending changes this gives 2
      // * 3 = 6 namings. The last step leaves all digits at 0, which the second pass relies on to
      // start from the beginning.
      std::size_t i = 0;
      while (i < folders.size() && kept[i] == pendingNames_.at(folders[i]).size()) kept[i++] = 0;
      if (i == folders.size()) return;
      ++kept[i];
    }
  };

  std::size_t count = 0;
  forEachNaming([&] {
    DiskImage image = current_;
    // Capping at `most` + 1 after each file keeps the product from growing without bound while
    // still showing that the limit is passed. With a limit of 100, 8 choices times 40 is held at
    // 101.
    std::size_t product = 1;
    for (const FileChoices& file : choicesFor(image))
      product = std::min(most + 1, product * file.bytes.size() * file.attributes.size());
    count = std::min(most + 1, count + product);
  });
  if (count > most) return false;

  forEachNaming([&] {
    DiskImage image = current_;
    const std::vector<FileChoices> files = choicesFor(image);
    // Two digits per file: the even one picks its bytes, the odd one its attributes. With no files
    // the list is empty, and the tree is visited once.
    std::vector<std::size_t> chosen(files.size() * 2, 0);
    for (;;) {
      for (std::size_t f = 0; f < files.size(); ++f) {
        DiskNode& node = image.nodes[files[f].inode];
        node.bytes = files[f].bytes[chosen[2 * f]];
        node.attributes = files[f].attributes[chosen[2 * f + 1]];
      }
      // The same image is rewritten for the next combination, so a visitor that wants to keep a
      // disk must copy it.
      visit(image);
      std::size_t i = 0;
      for (; i < chosen.size(); ++i) {
        const std::size_t options =
            i % 2 == 0 ? files[i / 2].bytes.size() : files[i / 2].attributes.size();
        // A digit that still has options ends the step; one that runs out returns to 0 and carries
        // into the next. When all have run out, this naming is done.
        if (++chosen[i] < options) break;
        chosen[i] = 0;
      }
      if (i == chosen.size()) return;
    }
  });
  return true;
}

}  // namespace carvemontrix::test
