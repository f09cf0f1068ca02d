// The file layer: the one way the program touches files, through handles.
//
// The trees we clean may be written by someone hostile to the user running us, so a file is
// never reached through a path that could lead elsewhere between two calls. A named folder is
// opened once (Folder); everything in it is reached by name relative to that handle, without
// following a symbolic link unless asked to; a file is opened once (OpenedFile), and every fact
// the step uses about it comes from that handle, as its bytes do. New text goes to a TempFile
// made in the same folder, which takes a name's place on Commit and vanishes otherwise. Paths
// are kept for reports only.
//
// Tests put a fake in place of any handle to make one operation fail and show that no file is
// lost when the system lets us down (ForwardingFileSystem, beside this, passes everything on).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fs/io_status.h"

namespace carvemontrix {

// The reason given for a file that changed between being read and being replaced.
inline constexpr std::string_view kChangedWhileCleaning = "changed while being cleaned";

struct FileStatus {
  bool exists = false;
  bool isFile = false;    // a regular file (through a symbolic link only where the call says so)
  bool isFolder = false;  // a folder (the same)
  bool isLink = false;    // the name itself is a symbolic link
  std::uint64_t size = 0;
  // Identity and metadata a replacement keeps or checks; zero where the platform has none.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t linkCount = 0;
  std::uint32_t mode = 0;  // POSIX: st_mode; Windows: the file attributes
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::int64_t modifiedNs = 0;
};

// What a listing of its folder said of a name about to be opened: a regular file, or nothing
// known (the name was not listed, or listed without its kind).
enum class ListedAs { Unknown, RegularFile };

struct FolderEntry {
  std::string name;
  bool isFolder = false;  // as the listing reports it, without following links
  bool isLink = false;
  bool isSpecial = false;   // a FIFO, socket or device: nothing a scan takes
  bool isFile = false;      // a regular file; none of the four where the listing cannot tell
  std::uint64_t inode = 0;  // the file's number as the listing gives it; 0 where it gives none
  bool isTemp = false;  // named as this program's temporary files are, which a killed run leaves
};

// What the listing said of the entry's name, for opening it.
inline ListedAs ListedAsOf(const FolderEntry& entry) {
  return entry.isFile ? ListedAs::RegularFile : ListedAs::Unknown;
}

// The permission bits a new file must never be given from another: set-user-ID, set-group-ID.
inline constexpr std::uint32_t kSetIdBits = 06000;
// The permission bits of a new file nobody else is to read: the user's alone.
inline constexpr std::uint32_t kUserOnlyMode = 0600;

// One extended attribute of a file; an access control list is one too, where the system keeps
// it so.
struct ExtendedAttribute {
  std::string name;
  std::string value;
};

// An opened file's bytes mapped read-only into memory, for as long as this lives.
class FileMapping {
 public:
  virtual ~FileMapping() = default;
  virtual std::string_view bytes() const = 0;
  // Whether the file changed since it was mapped: shrank beneath the mapping (whose pages past
  // its end then read as zeros) or was written (which the mapping shows). Text read from a
  // changed mapping is not the file's and must never be written.
  virtual bool Changed() const = 0;
  // The bytes [from, to) may leave the process's memory: read again, they come back from the
  // file. Only whole pages inside the stretch go.
  virtual void LetGo(std::size_t from, std::size_t to) const {
    static_cast<void>(from);
    static_cast<void>(to);
  }
};

// A file opened for reading, never through a symbolic link in its last component.
class OpenedFile {
 public:
  virtual ~OpenedFile() = default;
  // What the open file is, as the handle gives it.
  virtual const FileStatus& status() const = 0;
  // Replaces `contents` with the file's bytes from the start; on failure `contents` is empty.
  virtual IoStatus ReadAll(std::string& contents) = 0;
  // The file's bytes mapped instead of read, for a file large enough that copying and zeroing
  // its memory would cost more than the cleaning; null when it is better read with ReadAll.
  virtual std::unique_ptr<FileMapping> Map() { return nullptr; }
  // The file's extended attributes, for a replacement to keep; none where the system has none.
  virtual IoStatus ReadAttributes(std::vector<ExtendedAttribute>& attributes) const = 0;
  // Asks the system to note anyone who opens the file for writing from now on (POSIX: a read
  // lease, which such an open breaks; the lease is let go at once, so the opener never waits
  // on the run), so that
  // what is done with its bytes can know they stayed as read: called before they are read. A
  // file open for writing already (or mapped to be written) is refused: its bytes may change at
  // any moment. Where the system notes nothing (another user's file, a file system without
  // leases, Windows) it succeeds and `watched` is false.
  virtual IoStatus WatchForWriters(bool& watched) {
    watched = false;
    return IoStatus::Ok();
  }
  // Whether anyone opened the file for writing since WatchForWriters began to watch it.
  virtual bool WriterCame() const { return false; }
};

// A new file in a folder, to take the place of a name there. Destroying it discards it.
class TempFile {
 public:
  virtual ~TempFile() = default;
  // Appends the pieces.
  virtual IoStatus Write(const std::vector<std::string_view>& pieces) = 0;
  // How many bytes have been written to it: the size of the file it becomes.
  virtual std::uint64_t size() const = 0;
  // Takes the place of `name` in the folder it was made in, in one step: flushes the file to
  // disk first when `sync` is set, gives it the owner, group and permission bits of `keepFrom`
  // (never its set-ID bits) and its extended attributes (ReadAttributes; a file whose
  // attributes cannot all be kept is refused, not weakened), then renames it over `name` (a
  // file without a name gets a `name` nothing has directly, so it never shows another), and
  // with `sync` flushes the folder. Without `keepFrom` it keeps what a new file gets. A `name` the
  // program may not write is refused, as a write in place would be. On failure `name` is untouched
  // and the file stays to be discarded.
  virtual IoStatus Commit(const std::string& name, const OpenedFile* keepFrom, bool sync) = 0;
  // As Commit, for a `name` that nothing has: takes it only while nothing has it, so that a
  // file someone made there meanwhile (an owner saving the page again) stays as it is and the
  // call fails (alreadyThere).
  virtual IoStatus CommitNew(const std::string& name, const OpenedFile* keepFrom, bool sync) = 0;
  // As Commit, for a `name` that names `replaced` (the file this one is made from, or a handle
  // standing for it): takes its place only while `name` still names it and nobody opened it
  // for writing since it was watched (OpenedFile::WatchForWriters). Where the system swaps two
  // names in one step (POSIX: RENAME_EXCHANGE) the file it took the place of is looked at after
  // the swap, so that neither an edit saved under the name nor one through an open made just
  // before is lost: anything else than `replaced` untouched is swapped back and the call fails
  // saying the file changed. Elsewhere (Windows) the name is looked at last just before the
  // rename, after the caller's own look, and anything but `replaced` unchanged fails the same
  // way. A file kept nowhere on disk (a dry run's) takes the name as Commit does.
  virtual IoStatus CommitOver(const std::string& name, const OpenedFile& replaced,
                              const OpenedFile& keepFrom, bool sync) {
    static_cast<void>(replaced);
    return Commit(name, &keepFrom, sync);
  }
  // Gives the file this modification time (nanoseconds since 1970); call it after the last
  // Write, before Commit. A restored page gets back the time it had before it was cleaned.
  virtual IoStatus SetModified(std::int64_t modifiedNs) = 0;
  // Removes the file; after a Commit there is nothing left to remove.
  virtual IoStatus Discard() = 0;
};

// An open folder. Names are single components of this folder; a name is never followed through
// a symbolic link unless the call says it follows one.
class Folder {
 public:
  virtual ~Folder() = default;
  // The folder's path as the user named it or a scan found it: for reports only.
  virtual const std::string& path() const = 0;
  // What the folder itself is (its identity tells a folder met twice).
  virtual IoStatus Status(FileStatus& status) = 0;
  // The folder's entries in the order the file system delivers them, "." and ".." left out.
  virtual IoStatus List(std::vector<FolderEntry>& entries) = 0;
  // What `name` is, not following a symbolic link (isLink tells one). Nothing there is a
  // failure with the system's reason, as is a folder we may not search.
  virtual IoStatus StatusOf(const std::string& name, FileStatus& status) = 0;
  // Opens the subfolder `name`. With `followLink`, a symbolic link there is followed under the
  // rule of FollowLink; without, a link is refused.
  virtual IoStatus OpenFolder(const std::string& name, bool followLink,
                              std::unique_ptr<Folder>& folder) = 0;
  // Opens the regular file `name` for reading, without blocking and without following a link:
  // anything else there (a link, a folder, a FIFO, a device) is refused. A name not `listed` as
  // a regular file is looked at first, and nothing else is opened at all; one the listing gave
  // as a regular file is opened at once. Either way what the handle shows decides.
  virtual IoStatus OpenFile(const std::string& name, ListedAs listed,
                            std::unique_ptr<OpenedFile>& file) = 0;
  // Where the symbolic link `name` finally leads: the folder that holds the file and its name
  // there, links on the way followed one by one. A link is followed only when it belongs to the
  // user running us or to the owner of what it leads to; otherwise the call fails and says why.
  virtual IoStatus FollowLink(const std::string& name, std::unique_ptr<Folder>& folder,
                              std::string& nameThere) = 0;
  // Makes a new, empty file in this folder to take the place of `name`. Where it has a name,
  // the name is recognisable as ours so that nothing mistakes it for a page; where the system
  // allows, it has none until Commit, so that a process killed meanwhile leaves nothing behind.
  // `mode` is the permission bits it is to end with: those Commit gives from the file it keeps
  // from, kUserOnlyMode without one. A file without a name, which nobody else can open, is made
  // with them; one with a name has the user's alone until Commit.
  virtual IoStatus CreateTemp(const std::string& name, std::uint32_t mode,
                              std::unique_ptr<TempFile>& temp) = 0;
  // Whether a TempFile may take the place of `name`: a file there that the program may not
  // write is refused ("the file is read-only"), whatever the rename would allow; nothing there
  // may be replaced. TempFile::Commit asks again.
  virtual IoStatus MayReplace(const std::string& name) = 0;
  virtual IoStatus Remove(const std::string& name) = 0;
  // Makes the subfolder `name`, which only the user running us may enter, and flushes this
  // folder so that the new name outlives a power cut; one already there is a failure
  // (alreadyThere), which the caller checks by opening it without following a link.
  virtual IoStatus MakeFolder(const std::string& name) = 0;
  // Appends `line`, which ends in a line break, to the regular file `name` as one whole line or
  // not at all: the file is made (readable by the user alone) when it is missing, never reached
  // through a symbolic link, written by one appender at a time, cut back to where it stood when
  // a write fails, and given a line break first when its last line was cut short (by a process
  // killed while appending), so that no line ever runs into another. With `sync` the line is on
  // disk when it returns.
  virtual IoStatus AppendLine(const std::string& name, std::string_view line, bool sync) = 0;
  // Removes the temporary files here that a killed process left behind (one that a running
  // process still works with stays); their paths go to `removed`. A file system whose
  // temporary files cannot be told apart removes none.
  virtual IoStatus RemoveAbandonedTemps(std::vector<std::string>& removed) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // What the path names, following symbolic links: for what the desktop program shows and for
  // telling a named folder from a named file. Nothing there, or no way to look, gives exists
  // false.
  virtual FileStatus Status(const std::string& path) = 0;
  // Opens a folder the user named. A symbolic link on the way is followed under the rule of
  // Folder::FollowLink: a named path may run through folders others can write.
  virtual IoStatus OpenFolder(const std::string& path, std::unique_ptr<Folder>& folder) = 0;
};

// The file system of the machine the program runs on.
std::unique_ptr<FileSystem> MakeSystemFileSystem();

// The user the program runs as, as FileStatus::owner names users (0 where the platform has
// none): the owner whose files it may trust.
std::uint32_t RunningUserId();

}  // namespace carvemontrix
