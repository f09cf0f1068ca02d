// The disks a crash may leave, built from a recorded run (disk_recorder.h).
//
// DiskImage is a folder's tree as the disk holds it, inode by inode. CrashStates replays a run's
// operations on the image of the tree it started from and gives, after each operation, the disk
// a process killed there leaves (everything it did is in the page cache, which outlives it) and
// the disks a power cut there may leave, under this persistence model of ext4 in its default
// data=ordered mode (Documentation/admin-guide/ext4.rst of the kernel, fsync(2), and the
// abstract persistence models of Pillai et al., "All File Systems Are Not Created Equal",
// OSDI 2014):
//
// - A file's bytes are on disk once it is flushed (fsync). Bytes written since may be lost or
//   cut short: ordered mode writes data before the metadata that names it, and delayed
//   allocation may not have allocated it yet, so the file holds a prefix of what was written,
//   no shorter than what was flushed, cut where a write since ends or at a page (4 KiB) inside
//   one: the page cache writes back whole pages. (A device that tears a page it writes, below
//   the file system, is outside the model.)
// - A name made, linked, renamed, exchanged or removed in a folder is on disk once that folder
//   is flushed.
//   Those since may be undone: within one folder a later one is never kept without an earlier
//   one (the journal commits them in order), while folders are independent of each other.
// - An inode's owner, permission bits, times and extended attributes are journaled with it: on
//   disk once it is flushed, and kept with any later change of its names that is kept.
// - With `renameOverFlushesData` (ext4's auto_da_alloc, on unless mounted noauto_da_alloc), a
//   rename over an existing file is kept only with the renamed file's bytes as they then were.
//
// A crash never tears one name's change: a rename is kept or undone whole. POSIX only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/disk_recorder.h"
#include "tests/support/tree_snapshot.h"

namespace carvemontrix::test {

struct DiskNode {
  InodeAttributes attributes;            // the mode tells file, folder or link
  std::string bytes;                     // a file's bytes, a link's target
  std::map<std::string, Inode> entries;  // a folder's names
};

class DiskImage {
 public:
  // The tree below `root` as it is now.
  static DiskImage Scan(const std::filesystem::path& root);

  void Apply(const DiskOperation& operation);
  // Replaces what is below `root` with this image's tree (the root's own attributes too).
  void Materialize(const std::filesystem::path& root) const;
  // The tree reachable from the root, every name with everything it holds: equal for equal
  // disks.
  std::string Fingerprint() const;
  // What SnapshotTree would show of the tree once materialized.
  TreeSnapshot Snapshot() const;

  Inode root = 0;
  std::map<Inode, DiskNode> nodes;  // every inode met, named or not
};

struct PersistenceModel {
  bool renameOverFlushesData = false;
};

class CrashStates {
 public:
  CrashStates(DiskImage start, PersistenceModel model);

  // Applies the next operation of the run.
  void Apply(const DiskOperation& operation);
  // The disk a process killed now leaves.
  const DiskImage& Killed() const { return current_; }
  // Calls `visit` with each disk a power cut now may leave; false when there are more than
  // `most`, of which none is visited.
  bool ForEachPowerCut(std::size_t most, const std::function<void(const DiskImage&)>& visit) const;

 private:
  // A change of names since its folder was last flushed.
  struct NameChange {
    DiskOperation operation;
    Inode moved = 0;                  // the inode it names
    InodeAttributes movedAttributes;  // that inode's attributes as they then were
    std::size_t movedSize = 0;        // its bytes' size as it then was
    bool replacedFile = false;        // a rename over an existing regular file
    std::size_t at = 0;               // its place in the run
  };
  // What a file was last flushed with, and where each write since ends.
  struct FlushedFile {
    std::string bytes;
    InodeAttributes attributes;
    std::vector<std::size_t> cuts;  // where each write since ends, and its pages
    std::size_t at = 0;             // the place in the run of that flush
  };

  PersistenceModel model_;
  DiskImage current_;
  std::map<Inode, std::map<std::string, Inode>> flushedNames_;  // by folder
  std::map<Inode, std::vector<NameChange>> pendingNames_;       // by folder
  std::map<Inode, FlushedFile> flushedFiles_;
  std::map<Inode, Inode> reissued_;  // the system's number of an inode, by the one it stands for
  std::size_t applied_ = 0;
};

}  // namespace carvemontrix::test
