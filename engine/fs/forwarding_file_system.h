// ForwardingFileSystem: passes every call on to another FileSystem, and every handle that one
// hands out is wrapped so that its calls are passed on too. A fake derives from it and bends the
// one call it wants to: it overrides a hook below to put its own handle (derived from one of the
// forwarding handles, calling the base for what it leaves alone) in place of any folder, opened
// file or temporary file.
//
// The wrapped handles call back into the file system that made them, so none may outlive it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fs/file_system.h"

namespace carvemontrix {

class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  FileStatus Status(const std::string& path) override;
  IoStatus OpenFolder(const std::string& path, std::unique_ptr<Folder>& folder) override;

 protected:
  // Every handle passes through one of these on its way out. `in` is the (wrapped) folder the
  // handle was opened in and `name` the name it was opened for.
  virtual std::unique_ptr<Folder> WrapFolder(std::unique_ptr<Folder> folder);
  virtual std::unique_ptr<OpenedFile> WrapFile(std::unique_ptr<OpenedFile> file, Folder& in,
                                               const std::string& name);
  virtual std::unique_ptr<TempFile> WrapTemp(std::unique_ptr<TempFile> temp, Folder& in,
                                             const std::string& name);

 private:
  friend class ForwardingFolder;

  FileSystem& inner_;
};

class ForwardingFolder : public Folder {
 public:
  // `inner` may be shared with others that use it.
  ForwardingFolder(std::shared_ptr<Folder> inner, ForwardingFileSystem& files)
      : inner_(std::move(inner)), files_(files) {}

  const std::string& path() const override { return inner_->path(); }
  IoStatus Status(FileStatus& status) override;
  IoStatus List(std::vector<FolderEntry>& entries) override;
  IoStatus StatusOf(const std::string& name, FileStatus& status) override;
  IoStatus OpenFolder(const std::string& name, bool followLink,
                      std::unique_ptr<Folder>& folder) override;
  IoStatus OpenFile(const std::string& name, ListedAs listed,
                    std::unique_ptr<OpenedFile>& file) override;
  IoStatus FollowLink(const std::string& name, std::unique_ptr<Folder>& folder,
                      std::string& nameThere) override;
  IoStatus CreateTemp(const std::string& name, std::uint32_t mode,
                      std::unique_ptr<TempFile>& temp) override;
  IoStatus MayReplace(const std::string& name) override;
  IoStatus Remove(const std::string& name) override;
  IoStatus MakeFolder(const std::string& name) override;
  IoStatus AppendLine(const std::string& name, std::string_view line, bool sync) override;
  IoStatus RemoveAbandonedTemps(std::vector<std::string>& removed) override;

 private:
  std::shared_ptr<Folder> inner_;
  ForwardingFileSystem& files_;
};

class ForwardingOpenedFile : public OpenedFile {
 public:
  explicit ForwardingOpenedFile(std::unique_ptr<OpenedFile> inner) : inner_(std::move(inner)) {}

  const FileStatus& status() const override { return inner_->status(); }
  IoStatus ReadAll(std::string& contents) override { return inner_->ReadAll(contents); }
  std::unique_ptr<FileMapping> Map() override { return inner_->Map(); }
  IoStatus ReadAttributes(std::vector<ExtendedAttribute>& attributes) const override {
    return inner_->ReadAttributes(attributes);
  }
  IoStatus WatchForWriters(bool& watched) override { return inner_->WatchForWriters(watched); }
  bool WriterCame() const override { return inner_->WriterCame(); }

 private:
  std::unique_ptr<OpenedFile> inner_;
};

class ForwardingTempFile : public TempFile {
 public:
  explicit ForwardingTempFile(std::unique_ptr<TempFile> inner) : inner_(std::move(inner)) {}

  IoStatus Write(const std::vector<std::string_view>& pieces) override {
    return inner_->Write(pieces);
  }
  std::uint64_t size() const override { return inner_->size(); }
  IoStatus Commit(const std::string& name, const OpenedFile* keepFrom, bool sync) override {
    return inner_->Commit(name, keepFrom, sync);
  }
  IoStatus CommitNew(const std::string& name, const OpenedFile* keepFrom, bool sync) override {
    return inner_->CommitNew(name, keepFrom, sync);
  }
  IoStatus CommitOver(const std::string& name, const OpenedFile& replaced,
                      const OpenedFile& keepFrom, bool sync) override {
    return inner_->CommitOver(name, replaced, keepFrom, sync);
  }
  IoStatus SetModified(std::int64_t modifiedNs) override { return inner_->SetModified(modifiedNs); }
  IoStatus Discard() override { return inner_->Discard(); }

 private:
  std::unique_ptr<TempFile> inner_;
};

}  // namespace carvemontrix
