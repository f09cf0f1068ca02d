// Small pieces shared by the engine's Windows files: a file handle that closes itself, and the
// reason for a failed Win32 call as an IoStatus.
#pragma once

#include <windows.h>

#include "engine/fs/io_status.h"

namespace carvemontrix {

// Owns a handle (from CreateFileA, say) and closes it when it goes out of scope.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (valid()) ::CloseHandle(handle_);
  }

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }
  // Closes now and reports whether the close succeeded (a late write error shows up here).
  bool Close() {
    const bool closed = ::CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }
  // Closes what it holds, if anything, and takes `handle`.
  void Reset(HANDLE handle) {
    if (valid()) ::CloseHandle(handle_);
    handle_ = handle;
  }
  // Hands the handle on to a new owner.
  HANDLE Release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }

 private:
  HANDLE handle_;
};

// The system's text for `error` (English where the system has it), as a failed IoStatus that
// carries `error` as its code.
IoStatus Win32Failure(DWORD error);
// The same for GetLastError() of the call that just failed.
inline IoStatus LastErrorFailure() { return Win32Failure(::GetLastError()); }

}  // namespace carvemontrix
