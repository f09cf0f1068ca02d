// FaultyFileSystem: the real file system with chosen operations made to fail.
//
// Tests wrap the system FileSystem in it and name the operations that should fail (a refused
// read, a full disk, a rename that does not go through) to show that no file is lost when the
// system lets the program down. Every call is logged, so a test can also show that a file was
// never written.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/fs/file_system.h"
#include "engine/fs/forwarding_file_system.h"

namespace carvemontrix::test {

// The operations of the file layer, by the handle call each stands for.
enum class FileOperation {
  Status,            // Folder::StatusOf and FileSystem::Status
  OpenFile,          // Folder::OpenFile
  ReadFile,          // OpenedFile::ReadAll
  WriteFile,         // TempFile::Write
  CreateTempBeside,  // Folder::CreateTemp
  CommitTemp,        // TempFile::Commit
  RemoveFile,        // Folder::Remove and TempFile::Discard
  ListFolder,        // Folder::List
};

class FaultyFileSystem final : public ForwardingFileSystem {
 public:
  struct Call {
    FileOperation operation;
    // The path of the name the call is about (its folder's path joined with the name): for
    // CommitTemp the target, for ListFolder the folder. A temporary file shows as TempPathShown
    // of the path it was made for.
    std::string path;
  };

  explicit FaultyFileSystem(FileSystem& real) : ForwardingFileSystem(real) {}

  // How the calls and faults name a temporary file made for `path` (whatever name, or none,
  // the file system gives it): ".NAME.carvemontrix-temporary" in path's folder.
  static std::string TempPathShown(const std::string& path);

  // Makes `operation` fail with `reason` whenever one of its paths (for CommitTemp the temporary
  // file or the target) contains `pathPart`; an empty part matches every path. A failing
  // WriteFile first writes half of the bytes, as a disk that fills up does. A failing Status
  // reports nothing there.
  void Fail(FileOperation operation, std::string pathPart = {},
            std::string reason = "Injected failure");
  // Makes WriteFile to a path containing `pathPart` stop with `reason` once `bytesWritten`
  // bytes have reached the file: 0 is a failure at the first chunk, more a failure later on.
  void FailWrite(std::string pathPart, std::size_t bytesWritten, std::string reason);
  // Runs `action` once, right before the first call of `operation` on a path containing
  // `pathPart` is passed on: someone else deleting or replacing a file in the middle of a step.
  void Before(FileOperation operation, std::string pathPart, std::function<void()> action);

  const std::vector<Call>& calls() const { return calls_; }
  // Whether `operation` was called with a path containing `pathPart`.
  bool Called(FileOperation operation, const std::string& pathPart = {}) const;
  // How often `operation` was called with a path containing `pathPart`.
  std::size_t CallCount(FileOperation operation, const std::string& pathPart = {}) const;

  FileStatus Status(const std::string& path) override;

 protected:
  std::unique_ptr<Folder> WrapFolder(std::unique_ptr<Folder> folder) override;
  std::unique_ptr<OpenedFile> WrapFile(std::unique_ptr<OpenedFile> file, Folder& in,
                                       const std::string& name) override;
  std::unique_ptr<TempFile> WrapTemp(std::unique_ptr<TempFile> temp, Folder& in,
                                     const std::string& name) override;

 private:
  class FaultyFolder;
  class FaultyOpenedFile;
  class FaultyTempFile;

  struct Fault {
    FileOperation operation;
    std::string pathPart;
    std::string reason;
    std::optional<std::size_t> bytesWritten;  // WriteFile only; none: half of the bytes
  };
  // An injected fault comes as the system's would, with an error code.
  static IoStatus Injected(const Fault& fault);

  struct Interference {
    FileOperation operation;
    std::string pathPart;
    std::function<void()> action;  // empty once it has run
  };

  // The fault that applies to a call on `path` (and, for CommitTemp, the temporary file's
  // `otherPath`), or nullptr; logs the call and runs what is to happen before it either way.
  const Fault* Check(FileOperation operation, const std::string& path,
                     const std::string& otherPath = {});

  std::vector<Fault> faults_;
  std::vector<Interference> interferences_;
  std::vector<Call> calls_;
};

}  // namespace carvemontrix::test
