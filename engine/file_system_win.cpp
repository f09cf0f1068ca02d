// The system FileSystem on Windows, through the ANSI Win32 API (paths are in the ANSI code page).
//
// FileStatus carries the file attributes in `mode`, the volume serial number in `device` and the
// file index in `inode`. A replacement keeps the old file's hidden, system and archive
// attributes; a read-only file is not replaced (the rename is refused and reported).
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/file_system.h"
#include "engine/win32_io_win.h"

namespace carvemontrix {
namespace {

// 100-nanosecond intervals between 1601-01-01 (FILETIME's epoch) and 1970-01-01.
constexpr std::int64_t kFileTimeToUnixEpoch = 116444736000000000LL;
// The attributes a replacement takes over from the file it replaces.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// Larger pieces are written in several calls: WriteFile takes a 32-bit length.
constexpr std::size_t kLargestWrite = 1u << 30;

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

IoStatus WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min(bytes.size(), kLargestWrite));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) return LastErrorFailure();
    bytes.remove_prefix(written);
  }
  return IoStatus::Ok();
}

// The path with a file name appended, whatever separator the path uses.
std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/' || folder.back() == ':')
    return folder + name;
  return folder + "\\" + name;
}

class WindowsFileSystem final : public FileSystem {
 public:
  FileStatus Status(const std::string& path) override {
    FileStatus status;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return status;
    status.exists = true;
    status.isLink = IsLink(data.dwFileAttributes);
    DWORD attributes = data.dwFileAttributes;
    status.size = Combine(data.nFileSizeHigh, data.nFileSizeLow);
    status.modifiedNs = UnixNanoseconds(data.ftLastWriteTime);

    // Opening the path follows a link to what it names and gives the identity of that.
    FileHandle file(::CreateFileA(path.c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (file.valid() && ::GetFileInformationByHandle(file.get(), &info)) {
      attributes = info.dwFileAttributes;
      status.size = Combine(info.nFileSizeHigh, info.nFileSizeLow);
      status.modifiedNs = UnixNanoseconds(info.ftLastWriteTime);
      status.device = info.dwVolumeSerialNumber;
      status.inode = Combine(info.nFileIndexHigh, info.nFileIndexLow);
      status.linkCount = info.nNumberOfLinks;
    } else if (status.isLink) {
      status.exists = false;  // a dangling link
      return status;
    }
    status.isFolder = IsFolder(attributes);
    status.isFile = !status.isFolder && (attributes & FILE_ATTRIBUTE_DEVICE) == 0;
    status.mode = attributes;
    if (status.isFolder) status.size = 0;
    return status;
  }

  IoStatus ReadFile(const std::string& path, std::string& contents) override {
    contents.clear();
    FileHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return LastErrorFailure();
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size)) return LastErrorFailure();
    // Read up to the size the file had when opened, then on until the end in case it grew.
    std::size_t filled = 0;
    contents.resize(static_cast<std::size_t>(size.QuadPart) + 1);
    for (;;) {
      if (filled == contents.size()) contents.resize(contents.size() * 2 + 4096);
      const DWORD wanted = static_cast<DWORD>(std::min(contents.size() - filled, kLargestWrite));
      DWORD got = 0;
      if (!::ReadFile(file.get(), &contents[filled], wanted, &got, nullptr)) {
        contents.clear();
        return LastErrorFailure();
      }
      if (got == 0) break;
      filled += got;
    }
    contents.resize(filled);
    return IoStatus::Ok();
  }

  IoStatus WriteFile(const std::string& path,
                     const std::vector<std::string_view>& pieces) override {
    FileHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return LastErrorFailure();
    for (std::string_view piece : pieces) {
      if (IoStatus written = WriteAll(file.get(), piece); !written) return written;
    }
    if (!file.Close()) return LastErrorFailure();
    return IoStatus::Ok();
  }

  IoStatus CreateTempBeside(const std::string& path, std::string& tempPath) override {
    // "<file>.carvemontrix-<8 hex digits>" in the file's own folder, so the rename that commits
    // it stays on one volume; CREATE_NEW makes the name ours alone.
    static std::atomic<unsigned> counter{0};  // the command-line cleaner works in threads
    unsigned seed = ::GetCurrentProcessId() * 2654435761u ^ ::GetTickCount();
    for (int attempt = 0; attempt < 100; ++attempt) {
      char suffix[32];
      std::snprintf(suffix, sizeof suffix, ".carvemontrix-%08x", seed + counter++ * 7919u);
      std::string candidate = path + suffix;
      FileHandle file(::CreateFileA(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
      if (file.valid()) {
        if (!file.Close()) return LastErrorFailure();
        tempPath = std::move(candidate);
        return IoStatus::Ok();
      }
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return Win32Failure(error);
    }
    return Win32Failure(ERROR_FILE_EXISTS);
  }

  IoStatus CommitTemp(const std::string& tempPath, const std::string& path,
                      const FileStatus& keepFrom, bool sync) override {
    if (sync) {
      FileHandle file(::CreateFileA(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!file.valid()) return LastErrorFailure();
      // A failed flush is final: the data may be lost, so it is never retried.
      if (!::FlushFileBuffers(file.get())) return LastErrorFailure();
      if (!file.Close()) return LastErrorFailure();
    }
    if (keepFrom.exists && (keepFrom.mode & kKeptAttributes) != 0 &&
        !::SetFileAttributesA(tempPath.c_str(), keepFrom.mode & kKeptAttributes)) {
      return LastErrorFailure();
    }
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | (sync ? MOVEFILE_WRITE_THROUGH : 0);
    if (!::MoveFileExA(tempPath.c_str(), path.c_str(), flags)) return LastErrorFailure();
    return IoStatus::Ok();
  }

  IoStatus RemoveFile(const std::string& path) override {
    if (!::DeleteFileA(path.c_str())) return LastErrorFailure();
    return IoStatus::Ok();
  }

  IoStatus ListFolder(const std::string& path, std::vector<FolderEntry>& entries) override {
    entries.clear();
    WIN32_FIND_DATAA found{};
    HANDLE search = ::FindFirstFileA(Join(path, "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      // A folder with no entries at all (a drive's empty root) is listed as empty.
      const DWORD attributes = ::GetFileAttributesA(path.c_str());
      if (error == ERROR_FILE_NOT_FOUND && attributes != INVALID_FILE_ATTRIBUTES &&
          IsFolder(attributes)) {
        return IoStatus::Ok();
      }
      return Win32Failure(error);
    }
    DWORD error = ERROR_SUCCESS;
    while (error == ERROR_SUCCESS) {
      const std::string name = found.cFileName;
      if (name != "." && name != "..") {
        entries.push_back({name, IsFolder(found.dwFileAttributes), IsLink(found.dwFileAttributes)});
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
};

}  // namespace

std::unique_ptr<FileSystem> MakeSystemFileSystem() { return std::make_unique<WindowsFileSystem>(); }

}  // namespace carvemontrix
