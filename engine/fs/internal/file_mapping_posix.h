// A read-only mapping of an open file that survives the file shrinking beneath it.
//
// Reading a mapped page that the file no longer reaches raises SIGBUS, and anyone who may write
// a page in the tree can truncate it while we read it. A process-wide handler therefore maps a
// page of zeros over such a page and marks the mapping damaged; the text read from it is not the
// file's any more and must never be written. Any other SIGBUS goes where it went before.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string_view>

#include "engine/fs/file_system.h"

namespace carvemontrix {

class PosixFileMapping final : public FileMapping {
 public:
  // Maps the first `size` bytes of the open file `fd` (which it duplicates, to look at the file
  // later); null when the system will not map it or every guarded slot is taken.
  static std::unique_ptr<PosixFileMapping> Map(int fd, std::uint64_t size);
  ~PosixFileMapping() override;

  std::string_view bytes() const override;
  bool Changed() const override;
  void LetGo(std::size_t from, std::size_t to) const override;

 private:
  PosixFileMapping(int fd, const char* data, std::size_t size, int slot, const struct stat& seen);

  int fd_;
  const char* data_;
  std::size_t size_;
  int slot_;  // its place among the guarded mappings
  std::uint64_t seenSize_;
  struct timespec seenModified_;
  struct timespec seenChanged_;
};

}  // namespace carvemontrix
