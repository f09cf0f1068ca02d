// The system file layer on Windows, through the ANSI Win32 API (paths are in the ANSI code page).
//
// This API has no calls relative to a folder handle, so a Folder addresses its names by joining
// them to its full path. What keeps that path naming the same folder is the folder's own handle,
// held as long as the Folder lives without FILE_SHARE_DELETE: Windows renames or removes no
// folder that is open so, nor one above it. A name is opened with FILE_FLAG_OPEN_REPARSE_POINT,
// so that a symbolic link or a junction is seen as itself and refused unless it is to be
// followed.
//
// FileStatus carries the file attributes in `mode`, the volume serial number in `device` and the
// file index in `inode`. A replacement keeps the old file's hidden, system, archive and
// not-content-indexed attributes; a read-only file is never replaced.
#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/fs/file_system.h"
#include "engine/fs/internal/read_as_opened.h"
#include "engine/fs/paths.h"
#include "engine/fs/temp_names.h"
#include "engine/fs/win32_io_win.h"

namespace carvemontrix {
namespace {

// 100-nanosecond intervals between 1601-01-01 (FILETIME's epoch) and 1970-01-01.
constexpr std::int64_t kFileTimeToUnixEpoch = 116444736000000000LL;
// The attributes a replacement takes over from the file it replaces.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// A 32-bit process reads and writes in pieces of at most this much: one call with a buffer of
// hundreds of megabytes can fail for want of system resources.
constexpr std::size_t kLargestTransfer = 4u << 20;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr char kLinkNotFollowed[] = "a symbolic link or junction, not followed here";

std::uint64_t Combine(DWORD high, DWORD low) {
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

std::int64_t UnixNanoseconds(const FILETIME& time) {
  const auto ticks = static_cast<std::int64_t>(Combine(time.dwHighDateTime, time.dwLowDateTime));
  return (ticks - kFileTimeToUnixEpoch) * 100;
}

bool IsFolder(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
// A symbolic link or a junction: both make a path lead somewhere else.
bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

FileStatus StatusFrom(const BY_HANDLE_FILE_INFORMATION& info) {
  FileStatus status;
  const DWORD attributes = info.dwFileAttributes;
  status.exists = true;
  status.isLink = IsLink(attributes);
  status.isFolder = !status.isLink && IsFolder(attributes);
  status.isFile = !status.isLink && !status.isFolder && (attributes & FILE_ATTRIBUTE_DEVICE) == 0;
  status.size = status.isFolder ? 0 : Combine(info.nFileSizeHigh, info.nFileSizeLow);
  status.device = info.dwVolumeSerialNumber;
  status.inode = Combine(info.nFileIndexHigh, info.nFileIndexLow);
  status.linkCount = info.nNumberOfLinks;
  status.mode = attributes;
  status.modifiedNs = UnixNanoseconds(info.ftLastWriteTime);
  return status;
}

bool IsTempName(const std::string& name) {
  if (name.size() <= kTempMark.size() + kTempSuffixLength) return false;
  const std::size_t mark = name.size() - kTempSuffixLength - kTempMark.size();
  return name.compare(mark, kTempMark.size(), kTempMark) == 0 &&
         name.find_first_not_of("0123456789abcdef", mark + kTempMark.size()) == std::string::npos;
}

// The owner of what `handle` is open on; false when the system does not tell.
bool OwnerOf(HANDLE handle, std::vector<BYTE>& owner) {
  PSID sid = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &sid, nullptr, nullptr,
                        nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const auto* bytes = static_cast<const BYTE*>(sid);
  owner.assign(bytes, bytes + ::GetLengthSid(sid));
  ::LocalFree(descriptor);
  return true;
}

// Whether `sid` is the user running us, or the owner the system gives what that user makes
// (the Administrators group for an elevated administrator).
bool IsOurs(PSID sid) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  FileHandle owned(token);
  const auto matches = [&](TOKEN_INFORMATION_CLASS kind) {
    DWORD size = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<BYTE> information(size);
    if (size == 0 || !::GetTokenInformation(token, kind, information.data(), size, &size))
      return false;
    PSID own = kind == TokenUser ? reinterpret_cast<TOKEN_USER*>(information.data())->User.Sid
                                 : reinterpret_cast<TOKEN_OWNER*>(information.data())->Owner;
    return ::EqualSid(own, sid) != 0;
  };
  return matches(TokenUser) || matches(TokenOwner);
}

// A read-only file may not be written, so it is not replaced either (Wine would rename over it,
// and the page would lose its protection).
IoStatus MayReplacePath(const std::string& target) {
  const DWORD attributes = ::GetFileAttributesA(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return IoStatus::SystemError(
        ERROR_ACCESS_DENIED, "the file is read-only: " + Win32Failure(ERROR_ACCESS_DENIED).error());
  }
  return IoStatus::Ok();
}

// The full path of what the link at `address` finally leads to. A link is followed only when it
// belongs to us or to the owner of what it leads to: nobody else can send us into a tree of
// another's.
IoStatus ResolveLink(const std::string& address, std::string& target) {
  FileHandle link(::CreateFileA(address.c_str(), READ_CONTROL, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                nullptr));
  if (!link.valid()) return LastErrorFailure();
  FileHandle end(::CreateFileA(address.c_str(), READ_CONTROL, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!end.valid()) return LastErrorFailure();
  std::vector<BYTE> linkOwner;
  std::vector<BYTE> endOwner;
  if (!OwnerOf(link.get(), linkOwner)) return LastErrorFailure();
  if (!OwnerOf(end.get(), endOwner)) return LastErrorFailure();
  if (!IsOurs(linkOwner.data()) && linkOwner != endOwner) {
    return IoStatus::Failure(
        "a link that belongs neither to the user running the cleaner nor to the owner of what it "
        "leads to, not followed");
  }
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length =
        ::GetFinalPathNameByHandleA(end.get(), path.data(), static_cast<DWORD>(path.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return LastErrorFailure();
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(length);  // the size wanted, with room for the terminating zero
  }
  // "\\?\C:\..." and "\\?\UNC\server\share\..." are given back as the user would write them.
  constexpr char kLongPrefix[] = "\\\\?\\";
  constexpr char kUncPrefix[] = "\\\\?\\UNC\\";
  if (path.rfind(kUncPrefix, 0) == 0) {
    path = "\\\\" + path.substr(sizeof kUncPrefix - 1);
  } else if (path.rfind(kLongPrefix, 0) == 0) {
    path.erase(0, sizeof kLongPrefix - 1);
  }
  target = std::move(path);
  return IoStatus::Ok();
}

// Opens the plain file at `address` for reading, without following a link; anything else there
// (a folder, a device, a link or other reparse point) is refused at once. Reading shares only
// reading and deletion, so that no one writes the file meanwhile and a new file may replace it.
IoStatus OpenPlainFile(const std::string& address, HANDLE& opened,
                       BY_HANDLE_FILE_INFORMATION& info) {
  // Folders open too with backup semantics, so that one is refused by what it is rather than
  // with a bare "Access is denied".
  FileHandle handle(::CreateFileA(
      address.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.valid()) return LastErrorFailure();
  if (::GetFileType(handle.get()) != FILE_TYPE_DISK)
    return IoStatus::Failure("not a file but a device");
  if (!::GetFileInformationByHandle(handle.get(), &info)) return LastErrorFailure();
  const FileStatus status = StatusFrom(info);
  if (status.isLink) return IoStatus::Failure(kLinkNotFollowed);
  if (status.isFolder) return IoStatus::Failure("a folder, not a file");
  if (!status.isFile) return IoStatus::Failure("not a file but a device");
  opened = handle.Release();
  return IoStatus::Ok();
}

// Whether `now` is the file `then` describes, unchanged: the same identity, size and time.
bool SameUnchanged(const FileStatus& now, const FileStatus& then) {
  return now.device == then.device && now.inode == then.inode && now.size == then.size &&
         now.modifiedNs == then.modifiedNs;
}

// Whether `address` still names the file `then` describes, unchanged. One that cannot be
// opened beside those who have it open (for writing, say) counts as changed.
bool StillNames(const std::string& address, const FileStatus& then) {
  HANDLE opened = INVALID_HANDLE_VALUE;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!OpenPlainFile(address, opened, info)) return false;
  const FileHandle closing(opened);
  return SameUnchanged(StatusFrom(info), then);
}

// Windows replaces no file that is open, not even by a rename over it with FILE_SHARE_DELETE,
// so the handle is closed once the bytes are read: the cleaned file can then take the name. A
// later read opens the name again and reads only while it is the same file, unchanged.
class WindowsOpenedFile final : public OpenedFile {
 public:
  WindowsOpenedFile(std::string address, HANDLE file, const BY_HANDLE_FILE_INFORMATION& info)
      : address_(std::move(address)), file_(file), status_(StatusFrom(info)) {}

  const FileStatus& status() const override { return status_; }

  IoStatus ReadAll(std::string& contents) override {
    contents.clear();
    if (!file_.valid()) {
      HANDLE again = INVALID_HANDLE_VALUE;
      BY_HANDLE_FILE_INFORMATION info{};
      if (IoStatus opened = OpenPlainFile(address_, again, info); !opened) return opened;
      file_.Reset(again);
      if (!SameUnchanged(StatusFrom(info), status_)) {
        file_.Close();
        return IoStatus::Failure("no longer the file that was opened");
      }
    }
    FileHandle reading(file_.Release());  // closed after this read, whatever comes of it
    // The handle reads on from where it stands, which is where the loop asks.
    return ReadAsOpened(
        status_.size, kLargestTransfer, contents,
        [&reading](std::uint64_t, char* out, std::size_t wanted, std::size_t& got) {
          DWORD read = 0;
          if (!::ReadFile(reading.get(), out, static_cast<DWORD>(wanted), &read, nullptr))
            return LastErrorFailure();
          got = read;
          return IoStatus::Ok();
        });
  }

  // None are read: a replacement gets the access control list its folder hands down, and an
  // explicit list or named streams of the file it replaces are not carried over.
  IoStatus ReadAttributes(std::vector<ExtendedAttribute>& attributes) const override {
    attributes.clear();
    return IoStatus::Ok();
  }

 private:
  std::string address_;
  FileHandle file_;  // until the first read
  FileStatus status_;
};

// Held open, and shared for nothing but deletion, from creation until it is renamed or gone:
// the rename works on the open file, and another run tells by the share mode that it is in use.
class WindowsTempFile final : public TempFile {
 public:
  WindowsTempFile(HANDLE file, std::string folder, std::string address)
      : file_(file), folder_(std::move(folder)), address_(std::move(address)) {}
  // A destructor has nobody to tell: a temporary file it could not remove is left as a killed
  // run leaves one.
  ~WindowsTempFile() override { static_cast<void>(Discard()); }

  IoStatus Write(const std::vector<std::string_view>& pieces) override {
    for (std::string_view piece : pieces) {
      while (!piece.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min(piece.size(), kLargestTransfer));
        DWORD written = 0;
        if (!::WriteFile(file_.get(), piece.data(), chunk, &written, nullptr))
          return LastErrorFailure();
        piece.remove_prefix(written);
        size_ += written;
      }
    }
    return IoStatus::Ok();
  }

  std::uint64_t size() const override { return size_; }

  IoStatus Commit(const std::string& name, const OpenedFile* keepFrom, bool sync) override {
    return Move(name, keepFrom, sync, MOVEFILE_REPLACE_EXISTING);
  }

  IoStatus CommitNew(const std::string& name, const OpenedFile* keepFrom, bool sync) override {
    return Move(name, keepFrom, sync, 0);  // fails with ERROR_ALREADY_EXISTS on a taken name
  }

  // Without leases or a swap of names, the last look at the name is just before the rename,
  // after the flush; the caller read the file again just before it was flushed.
  IoStatus CommitOver(const std::string& name, const OpenedFile& replaced,
                      const OpenedFile& keepFrom, bool sync) override {
    return Move(name, &keepFrom, sync, MOVEFILE_REPLACE_EXISTING, &replaced);
  }

  IoStatus SetModified(std::int64_t modifiedNs) override {
    const std::int64_t ticks = modifiedNs / 100 + kFileTimeToUnixEpoch;
    FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    if (!::SetFileTime(file_.get(), nullptr, nullptr, &time)) return LastErrorFailure();
    return IoStatus::Ok();
  }

  IoStatus Discard() override {
    if (!file_.valid()) return IoStatus::Ok();
    // Marked for deletion while still ours, it goes when the handle closes.
    FILE_DISPOSITION_INFO disposition{TRUE};
    const bool marked = ::SetFileInformationByHandle(file_.get(), FileDispositionInfo, &disposition,
                                                     sizeof disposition) != 0;
    const DWORD error = ::GetLastError();
    file_.Close();
    if (!marked) return Win32Failure(error);
    return IoStatus::Ok();
  }

 private:
  // Commit's work; `replacing` is MOVEFILE_REPLACE_EXISTING, or 0 for a name nothing may have;
  // `replaced`, when given, the file the name must still name as it was.
  IoStatus Move(const std::string& name, const OpenedFile* keepFrom, bool sync, DWORD replacing,
                const OpenedFile* replaced = nullptr) {
    // A failed flush is final: the data may be lost, so it is never retried.
    if (sync && !::FlushFileBuffers(file_.get())) return LastErrorFailure();
    if (keepFrom != nullptr && (keepFrom->status().mode & kKeptAttributes) != 0) {
      FILE_BASIC_INFO basic{};
      basic.FileAttributes = keepFrom->status().mode & kKeptAttributes;
      if (!::SetFileInformationByHandle(file_.get(), FileBasicInfo, &basic, sizeof basic))
        return LastErrorFailure();
    }
    const std::string target = JoinPath(folder_, name);
    if (IoStatus replaceable = MayReplacePath(target); !replaceable) return replaceable;
    if (replaced != nullptr && !StillNames(target, replaced->status()))
      return IoStatus::Failure(std::string(kChangedWhileCleaning));
    const DWORD flags = replacing | (sync ? MOVEFILE_WRITE_THROUGH : 0);
    if (!::MoveFileExA(address_.c_str(), target.c_str(), flags)) return LastErrorFailure();
    file_.Close();  // renamed: the file is the page now, and closing it cannot undo that
    return IoStatus::Ok();
  }

  FileHandle file_;
  std::string folder_;   // the full path of the folder it was made in
  std::string address_;  // its own full path
  std::uint64_t size_ = 0;
};

class WindowsFolder final : public Folder {
 public:
  // `address` is the folder's full path, `handle` the folder open with that path.
  WindowsFolder(std::string path, std::string address, HANDLE handle)
      : path_(std::move(path)), address_(std::move(address)), handle_(handle) {}

  // Opens the folder at the full path `address`; with `follow`, through a link it may be.
  static IoStatus Open(std::string path, std::string address, bool follow,
                       std::unique_ptr<Folder>& folder) {
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    FileHandle handle(::CreateFileA(address.c_str(), FILE_LIST_DIRECTORY,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    flags, nullptr));
    if (!handle.valid()) return LastErrorFailure();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle.get(), &info)) return LastErrorFailure();
    if (!follow && IsLink(info.dwFileAttributes)) return IoStatus::Failure(kLinkNotFollowed);
    if (!IsFolder(info.dwFileAttributes)) return Win32Failure(ERROR_DIRECTORY);
    folder = std::make_unique<WindowsFolder>(std::move(path), std::move(address), handle.Release());
    return IoStatus::Ok();
  }

  const std::string& path() const override { return path_; }

  IoStatus Status(FileStatus& status) override {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle_.get(), &info)) return LastErrorFailure();
    status = StatusFrom(info);
    return IoStatus::Ok();
  }

  IoStatus List(std::vector<FolderEntry>& entries) override {
    entries.clear();
    WIN32_FIND_DATAA found{};
    HANDLE search = ::FindFirstFileA(JoinPath(address_, "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
      // A folder with no entries at all (a drive's empty root) is listed as empty.
      const DWORD error = ::GetLastError();
      return error == ERROR_FILE_NOT_FOUND ? IoStatus::Ok() : Win32Failure(error);
    }
    DWORD error = ERROR_SUCCESS;
    while (error == ERROR_SUCCESS) {
      const std::string name = found.cFileName;
      if (name != "." && name != "..") {
        const bool link = IsLink(found.dwFileAttributes);
        const bool folder = !link && IsFolder(found.dwFileAttributes);
        const bool file = !link && !folder;
        entries.push_back({name, folder, link, false, file, 0, file && IsTempName(name)});
      }
      if (!::FindNextFileA(search, &found)) error = ::GetLastError();
    }
    ::FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
      entries.clear();
      return Win32Failure(error);
    }
    return IoStatus::Ok();
  }

  IoStatus StatusOf(const std::string& name, FileStatus& status) override {
    const std::string address = JoinPath(address_, name);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(address.c_str(), GetFileExInfoStandard, &data))
      return LastErrorFailure();
    BY_HANDLE_FILE_INFORMATION info{};
    info.dwFileAttributes = data.dwFileAttributes;
    info.ftLastWriteTime = data.ftLastWriteTime;
    info.nFileSizeHigh = data.nFileSizeHigh;
    info.nFileSizeLow = data.nFileSizeLow;
    // The identity, where the name itself can be opened; the name's attributes say whether it
    // is a link (Wine's handle on a link to a folder tells only the folder).
    FileHandle opened(::CreateFileA(address.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                    nullptr));
    if (opened.valid() && ::GetFileInformationByHandle(opened.get(), &info))
      info.dwFileAttributes |= data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    status = StatusFrom(info);
    return IoStatus::Ok();
  }

  IoStatus OpenFolder(const std::string& name, bool followLink,
                      std::unique_ptr<Folder>& folder) override {
    const std::string address = JoinPath(address_, name);
    const DWORD attributes = ::GetFileAttributesA(address.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrorFailure();
    if (!IsLink(attributes)) return Open(JoinPath(path_, name), address, false, folder);
    if (!followLink) return IoStatus::Failure(kLinkNotFollowed);
    std::string target;
    if (IoStatus resolved = ResolveLink(address, target); !resolved) return resolved;
    return Open(JoinPath(path_, name), target, false, folder);
  }

  // Here nothing is looked at before the open that the listing could spare: the handle alone
  // says what was opened.
  IoStatus OpenFile(const std::string& name, ListedAs /*listed*/,
                    std::unique_ptr<OpenedFile>& file) override {
    std::string address = JoinPath(address_, name);
    HANDLE handle = INVALID_HANDLE_VALUE;
    BY_HANDLE_FILE_INFORMATION info{};
    if (IoStatus opened = OpenPlainFile(address, handle, info); !opened) return opened;
    file = std::make_unique<WindowsOpenedFile>(std::move(address), handle, info);
    return IoStatus::Ok();
  }

  IoStatus FollowLink(const std::string& name, std::unique_ptr<Folder>& folder,
                      std::string& nameThere) override {
    std::string target;
    if (IoStatus resolved = ResolveLink(JoinPath(address_, name), target); !resolved)
      return resolved;
    const std::size_t separator = target.find_last_of("\\/");
    if (separator == std::string::npos) return Win32Failure(ERROR_BAD_PATHNAME);
    // A drive's root keeps its separator: "C:" alone is the drive's current folder.
    std::string holder = target.substr(0, separator == 2 ? 3 : separator);
    nameThere = target.substr(separator + 1);
    return Open(holder, holder, false, folder);
  }

  IoStatus CreateTemp(const std::string& name, std::uint32_t /*mode*/,
                      std::unique_ptr<TempFile>& temp) override {
    // In the file's own folder, so that the rename that commits it stays on one volume;
    // CREATE_NEW makes the name ours alone.
    static std::atomic<unsigned> counter{0};  // the command-line cleaner works in threads
    const unsigned seed = ::GetCurrentProcessId() * 2654435761u ^ ::GetTickCount();
    for (int attempt = 0; attempt < 100; ++attempt) {
      char suffix[32];
      std::snprintf(suffix, sizeof suffix, "%.*s%0*x", static_cast<int>(kTempMark.size()),
                    kTempMark.data(), static_cast<int>(kTempSuffixLength),
                    seed + counter++ * 7919u);
      std::string address = JoinPath(address_, name + suffix);
      HANDLE file = ::CreateFileA(address.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        temp = std::make_unique<WindowsTempFile>(file, address_, std::move(address));
        return IoStatus::Ok();
      }
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return Win32Failure(error);
    }
    return Win32Failure(ERROR_FILE_EXISTS);
  }

  IoStatus MayReplace(const std::string& name) override {
    return MayReplacePath(JoinPath(address_, name));
  }

  IoStatus Remove(const std::string& name) override {
    if (!::DeleteFileA(JoinPath(address_, name).c_str())) return LastErrorFailure();
    return IoStatus::Ok();
  }

  IoStatus MakeFolder(const std::string& name) override {
    if (!::CreateDirectoryA(JoinPath(address_, name).c_str(), nullptr)) return LastErrorFailure();
    return IoStatus::Ok();
  }

  IoStatus AppendLine(const std::string& name, std::string_view line, bool sync) override {
    // Shared for reading only: the one appender at a time.
    FileHandle file(::CreateFileA(JoinPath(address_, name).c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) return LastErrorFailure();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info)) return LastErrorFailure();
    if (IsLink(info.dwFileAttributes) || IsFolder(info.dwFileAttributes))
      return Win32Failure(ERROR_ACCESS_DENIED);
    LARGE_INTEGER start{};
    if (!::GetFileSizeEx(file.get(), &start)) return LastErrorFailure();
    char last = '\n';
    if (start.QuadPart > 0) {
      LARGE_INTEGER before{};
      before.QuadPart = start.QuadPart - 1;
      DWORD got = 0;
      if (!::SetFilePointerEx(file.get(), before, nullptr, FILE_BEGIN) ||
          !::ReadFile(file.get(), &last, 1, &got, nullptr))
        return LastErrorFailure();
    }
    if (!::SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN)) return LastErrorFailure();
    std::string bytes = last == '\n' ? std::string() : std::string("\n");
    bytes += line;
    std::string_view rest = bytes;
    DWORD failure = ERROR_SUCCESS;
    while (!rest.empty() && failure == ERROR_SUCCESS) {
      const DWORD chunk = static_cast<DWORD>(std::min(rest.size(), kLargestTransfer));
      DWORD written = 0;
      if (!::WriteFile(file.get(), rest.data(), chunk, &written, nullptr))
        failure = ::GetLastError();
      rest.remove_prefix(written);
    }
    if (failure == ERROR_SUCCESS && sync && !::FlushFileBuffers(file.get()))
      failure = ::GetLastError();
    if (failure != ERROR_SUCCESS) {
      // Should the cut fail too, the next line still starts on a line of its own.
      if (::SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN)) ::SetEndOfFile(file.get());
      return Win32Failure(failure);
    }
    return IoStatus::Ok();
  }

  IoStatus RemoveAbandonedTemps(std::vector<std::string>& removed) override {
    removed.clear();
    std::vector<FolderEntry> entries;
    if (IoStatus listed = List(entries); !listed) return listed;
    for (const FolderEntry& entry : entries) {
      if (!entry.isTemp) continue;
      // Opening it unshared succeeds only when no running process holds it, and the file goes
      // when this handle closes.
      HANDLE file =
          ::CreateFileA(JoinPath(address_, entry.name).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                        FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      if (file == INVALID_HANDLE_VALUE) continue;
      if (::CloseHandle(file)) removed.push_back(JoinPath(path_, entry.name));
    }
    return IoStatus::Ok();
  }

 private:
  std::string path_;     // for reports
  std::string address_;  // the full path every name is joined to
  FileHandle handle_;    // keeps `address_` naming this folder
};

class WindowsFileSystem final : public FileSystem {
 public:
  FileStatus Status(const std::string& path) override {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return {};
    // Opening the path follows a link to what it names and gives the identity of that.
    FileHandle file(::CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.valid() || !::GetFileInformationByHandle(file.get(), &info)) {
      if (IsLink(data.dwFileAttributes)) return {};  // a dangling link
      info.dwFileAttributes = data.dwFileAttributes;
      info.ftLastWriteTime = data.ftLastWriteTime;
      info.nFileSizeHigh = data.nFileSizeHigh;
      info.nFileSizeLow = data.nFileSizeLow;
    }
    info.dwFileAttributes &= ~FILE_ATTRIBUTE_REPARSE_POINT;  // what it leads to
    FileStatus status = StatusFrom(info);
    status.isLink = IsLink(data.dwFileAttributes);
    return status;
  }

  IoStatus OpenFolder(const std::string& path, std::unique_ptr<Folder>& folder) override {
    // Names are joined to the full path: the current folder may change meanwhile (the desktop
    // program's file dialogs change it).
    std::string address(MAX_PATH, '\0');
    for (;;) {
      const DWORD length = ::GetFullPathNameA(path.c_str(), static_cast<DWORD>(address.size()),
                                              address.data(), nullptr);
      if (length == 0) return LastErrorFailure();
      if (length < address.size()) {
        address.resize(length);
        break;
      }
      address.resize(length);
    }
    return WindowsFolder::Open(path, std::move(address), true, folder);
  }
};

}  // namespace

std::unique_ptr<FileSystem> MakeSystemFileSystem() { return std::make_unique<WindowsFileSystem>(); }

std::uint32_t RunningUserId() { return 0; }

}  // namespace carvemontrix
