// ForwardingFileSystem: passes every call on to another FileSystem. A test derives from it and
// overrides the one call it wants to bend (a failing read, a listing in another order, folders
// without identity).
#pragma once

#include <string>
#include <vector>

#include "engine/file_system.h"

namespace carvemontrix::testing {

class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  FileStatus Status(const std::string& path) override { return inner_.Status(path); }
  IoStatus ReadFile(const std::string& path, std::string& contents) override {
    return inner_.ReadFile(path, contents);
  }
  IoStatus WriteFile(const std::string& path,
                     const std::vector<std::string_view>& pieces) override {
    return inner_.WriteFile(path, pieces);
  }
  IoStatus CreateTempBeside(const std::string& path, std::string& tempPath) override {
    return inner_.CreateTempBeside(path, tempPath);
  }
  IoStatus CommitTemp(const std::string& tempPath, const std::string& path,
                      const FileStatus& keepFrom, bool sync) override {
    return inner_.CommitTemp(tempPath, path, keepFrom, sync);
  }
  IoStatus RemoveFile(const std::string& path) override { return inner_.RemoveFile(path); }
  IoStatus RemoveAbandonedTemps(const std::string& folder,
                                std::vector<std::string>& removed) override {
    return inner_.RemoveAbandonedTemps(folder, removed);
  }
  IoStatus ResolveLink(const std::string& path, std::string& target) override {
    return inner_.ResolveLink(path, target);
  }
  IoStatus ListFolder(const std::string& path, std::vector<FolderEntry>& entries) override {
    return inner_.ListFolder(path, entries);
  }

 protected:
  FileSystem& inner_;
};

}  // namespace carvemontrix::testing
