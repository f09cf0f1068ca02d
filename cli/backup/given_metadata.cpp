/*
 * Presents an owner, group and permission bits given as plain numbers as if they were those of an
 * opened file; whatever else is asked comes from a real file, when there is one.
 */
#include "cli/backup/given_metadata.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace carvemontrix {

GivenMetadata::GivenMetadata(std::uint32_t mode, std::uint32_t owner, std::uint32_t group,
                             const OpenedFile* current)
    : current_(current) {
  if (current) status_ = current->status();
  // Bits above the low twelve stay as they were: 0100644 given mode 0600 becomes 0100600.
  status_.mode = (status_.mode & ~07777u) | (mode & 07777);
  status_.owner = owner;
  status_.group = group;
}

IoStatus GivenMetadata::ReadAll(std::string& contents) {
  contents.clear();
  return IoStatus::Failure("holds no bytes");
}

IoStatus GivenMetadata::ReadAttributes(std::vector<ExtendedAttribute>& attributes) const {
  attributes.clear();
  // The pointer is borrowed, so that file must outlive this object.
  return current_ ? current_->ReadAttributes(attributes) : IoStatus::Ok();
}

GivenMetadata OwnFileMetadata(std::uint32_t mode) {
#ifdef _WIN32
  const std::uint32_t group = 0;  // Windows keeps no group of a file
#else
  const auto group = static_cast<std::uint32_t>(::getegid());
#endif
  return GivenMetadata(mode, RunningUserId(), group, nullptr);
}

}  // namespace carvemontrix
