// GivenMetadata: the file a new file is made from as far as its owner, group and permission
// bits go (TempFile::Commit's `keepFrom`), when no file on disk has them: a restored page gets
// the manifest's, with the extended attributes of the page it replaces; a file of our own, such
// as the metrics of a check, gets the running user's and readable bits whatever the umask.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/fs/file_system.h"

namespace carvemontrix {

class GivenMetadata final : public OpenedFile {
 public:
  // `current`, when given, is the file it replaces, whose other status and attributes it keeps.
  GivenMetadata(std::uint32_t mode, std::uint32_t owner, std::uint32_t group,
                const OpenedFile* current);

  const FileStatus& status() const override { return status_; }
  IoStatus ReadAll(std::string& contents) override;
  IoStatus ReadAttributes(std::vector<ExtendedAttribute>& attributes) const override;

 private:
  const OpenedFile* current_;
  FileStatus status_;
};

// The running user's own: that user, the user's group, and `mode`.
GivenMetadata OwnFileMetadata(std::uint32_t mode);

}  // namespace carvemontrix
