/*
 * Delegates file system and folder calls to an inner object and wraps the handles that come back.
 * An open call goes to the inner object first, and on success its result passes through a virtual
 * hook of the file system. Folders at any depth carry a reference to that same file system, so an
 * override of a hook also applies to what is opened further down.
 */
#include "engine/fs/forwarding_file_system.h"

namespace carvemontrix {

FileStatus ForwardingFileSystem::Status(const std::string& path) { return inner_.Status(path); }

IoStatus ForwardingFileSystem::OpenFolder(const std::string& path,
                                          std::unique_ptr<Folder>& folder) {
  std::unique_ptr<Folder> opened;
  IoStatus status = inner_.OpenFolder(path, opened);
  // The hook runs only after success, so an override need not expect a failed open. On failure the
  // caller's pointer is reset to null, dropping any handle it held before.
  folder = status ? WrapFolder(std::move(opened)) : nullptr;
  return status;
}

std::unique_ptr<Folder> ForwardingFileSystem::WrapFolder(std::unique_ptr<Folder> folder) {
  // Passing *this keeps the dynamic type, so folders opened through the new one reach a derived
  // class's hooks.
  return std::make_unique<ForwardingFolder>(std::move(folder), *this);
}

std::unique_ptr<OpenedFile> ForwardingFileSystem::WrapFile(std::unique_ptr<OpenedFile> file,
                                                           Folder&, const std::string&) {
  return std::make_unique<ForwardingOpenedFile>(std::move(file));
}

std::unique_ptr<TempFile> ForwardingFileSystem::WrapTemp(std::unique_ptr<TempFile> temp, Folder&,
                                                         const std::string&) {
  return std::make_unique<ForwardingTempFile>(std::move(temp));
}

IoStatus ForwardingFolder::Status(FileStatus& status) { return inner_->Status(status); }

IoStatus ForwardingFolder::List(std::vector<FolderEntry>& entries) { return inner_->List(entries); }

IoStatus ForwardingFolder::StatusOf(const std::string& name, FileStatus& status) {
  return inner_->StatusOf(name, status);
}

IoStatus ForwardingFolder::OpenFolder(const std::string& name, bool followLink,
                                      std::unique_ptr<Folder>& folder) {
  std::unique_ptr<Folder> opened;
  IoStatus status = inner_->OpenFolder(name, followLink, opened);
  folder = status ? files_.WrapFolder(std::move(opened)) : nullptr;
  return status;
}

IoStatus ForwardingFolder::OpenFile(const std::string& name, ListedAs listed,
                                    std::unique_ptr<OpenedFile>& file) {
  std::unique_ptr<OpenedFile> opened;
  IoStatus status = inner_->OpenFile(name, listed, opened);
  // The hook gets this wrapper, not inner_, so calls an override makes on the folder go through
  // the forwarding layer too.
  file = status ? files_.WrapFile(std::move(opened), *this, name) : nullptr;
  return status;
}

IoStatus ForwardingFolder::FollowLink(const std::string& name, std::unique_ptr<Folder>& folder,
                                      std::string& nameThere) {
  std::unique_ptr<Folder> opened;
  // Only the folder is held back until the status is known; nameThere is handed straight to the
  // inner call, so after a failure it holds whatever that call left in it.
  IoStatus status = inner_->FollowLink(name, opened, nameThere);
  folder = status ? files_.WrapFolder(std::move(opened)) : nullptr;
  return status;
}

IoStatus ForwardingFolder::CreateTemp(const std::string& name, std::uint32_t mode,
                                      std::unique_ptr<TempFile>& temp) {
  std::unique_ptr<TempFile> created;
  IoStatus status = inner_->CreateTemp(name, mode, created);
  temp = status ? files_.WrapTemp(std::move(created), *this, name) : nullptr;
  return status;
}

IoStatus ForwardingFolder::MayReplace(const std::string& name) { return inner_->MayReplace(name); }

IoStatus ForwardingFolder::Remove(const std::string& name) { return inner_->Remove(name); }

IoStatus ForwardingFolder::MakeFolder(const std::string& name) { return inner_->MakeFolder(name); }

IoStatus ForwardingFolder::AppendLine(const std::string& name, std::string_view line, bool sync) {
  return inner_->AppendLine(name, line, sync);
}

// The inner folder does the removing itself, so a derived folder that overrides Remove does not
// see these removals.
IoStatus ForwardingFolder::RemoveAbandonedTemps(std::vector<std::string>& removed) {
  return inner_->RemoveAbandonedTemps(removed);
}

}  // namespace carvemontrix
