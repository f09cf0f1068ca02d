/*
 * Puts a wrapper around folders, opened files and temporary files, and lets tests decide which of
 * their calls fail. An overridden operation first hands its kind and path to Check, which logs the
 * call, runs any action waiting for it and looks for a matching fault. With a fault the wrapper
 * usually returns an error made by Injected without touching the real file; without one it
 * forwards to its base class. Write and the two status queries answer a fault in their own way.
 * The wrappers share the faults, actions and log by reference, so the FaultyFileSystem has to
 * outlive them.
 */
#include "tests/support/faulty_file_system.h"

#include <algorithm>
#include <string_view>

#include "batch/path_rules.h"

namespace carvemontrix::test {
namespace {

// An empty path contains nothing, not even an empty part, which find would report at 0. Callers
// that let an empty part match everything test for that themselves.
bool Contains(const std::string& path, const std::string& part) {
  return !path.empty() && path.find(part) != std::string::npos;
}

}  // namespace

IoStatus FaultyFileSystem::Injected(const Fault& fault) {
  constexpr int kInputOutputError = 5;  // EIO, whatever the reason says
  return IoStatus::SystemError(kInputOutputError, fault.reason);
}

class FaultyFileSystem::FaultyFolder final : public ForwardingFolder {
 public:
  FaultyFolder(std::unique_ptr<Folder> inner, FaultyFileSystem& files)
      : ForwardingFolder(std::move(inner), files), faulty_(files) {}

  IoStatus List(std::vector<FolderEntry>& entries) override {
    if (const Fault* fault = faulty_.Check(FileOperation::ListFolder, path())) {
      // Cleared so that the caller cannot go on with entries from an earlier listing.
      entries.clear();
      return Injected(*fault);
    }
    return ForwardingFolder::List(entries);
  }
  IoStatus StatusOf(const std::string& name, FileStatus& status) override {
    if (faulty_.Check(FileOperation::Status, JoinPath(path(), name))) {
      // Nothing there, as the system itself says it.
      status = {};
      // The returned status comes from a real query for a name that tests must not create, and its
      // result is dropped. The fault's reason is not used here.
      FileStatus never;
      return ForwardingFolder::StatusOf(".carvemontrix-never-there", never);
    }
    return ForwardingFolder::StatusOf(name, status);
  }
  IoStatus OpenFile(const std::string& name, ListedAs listed,
                    std::unique_ptr<OpenedFile>& file) override {
    if (const Fault* fault = faulty_.Check(FileOperation::OpenFile, JoinPath(path(), name))) {
      file = nullptr;
      return Injected(*fault);
    }
    return ForwardingFolder::OpenFile(name, listed, file);
  }
  IoStatus CreateTemp(const std::string& name, std::uint32_t mode,
                      std::unique_ptr<TempFile>& temp) override {
    // Matched against the path the temporary file is made for, not against TempPathShown of it, so
    // a part naming the temporary suffix does not match this operation.
    if (const Fault* fault =
            faulty_.Check(FileOperation::CreateTempBeside, JoinPath(path(), name))) {
      temp = nullptr;
      return Injected(*fault);
    }
    return ForwardingFolder::CreateTemp(name, mode, temp);
  }
  IoStatus Remove(const std::string& name) override {
    if (const Fault* fault = faulty_.Check(FileOperation::RemoveFile, JoinPath(path(), name)))
      return Injected(*fault);
    return ForwardingFolder::Remove(name);
  }

 private:
  FaultyFileSystem& faulty_;
};

class FaultyFileSystem::FaultyOpenedFile final : public ForwardingOpenedFile {
 public:
  FaultyOpenedFile(std::unique_ptr<OpenedFile> inner, FaultyFileSystem& faulty, std::string path)
      : ForwardingOpenedFile(std::move(inner)), faulty_(faulty), path_(std::move(path)) {}

  IoStatus ReadAll(std::string& contents) override {
    if (const Fault* fault = faulty_.Check(FileOperation::ReadFile, path_)) {
      contents.clear();
      return Injected(*fault);
    }
    return ForwardingOpenedFile::ReadAll(contents);
  }
  // Always read, so that a fault of the read reaches a file of any size.
  std::unique_ptr<FileMapping> Map() override { return nullptr; }

 private:
  FaultyFileSystem& faulty_;
  std::string path_;
};

// Knows the file by the name TempPathShown gives it, whatever the real one is called, and counts
// the bytes written to it so that a fault can strike at a given size.
class FaultyFileSystem::FaultyTempFile final : public ForwardingTempFile {
 public:
  // The temporary file made in `folder` for `name` there.
  FaultyTempFile(std::unique_ptr<TempFile> inner, FaultyFileSystem& faulty, std::string folder,
                 const std::string& name)
      : ForwardingTempFile(std::move(inner)),
        faulty_(faulty),
        folder_(std::move(folder)),
        shown_(TempPathShown(JoinPath(folder_, name))) {}

  IoStatus Write(const std::vector<std::string_view>& pieces) override {
    std::size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    // With a count of 10, a first write of 25 bytes gets 10 into the file before the error; with
    // no count, 25 / 2 = 12. The inner minimum below keeps the unsigned subtraction from wrapping:
    // if 15 bytes are already written, 10 - min(10, 15) leaves 0.
    const Fault* fault = faulty_.Check(FileOperation::WriteFile, shown_);
    if (!fault) {
      IoStatus status = ForwardingTempFile::Write(pieces);
      if (status) written_ += size;
      return status;
    }
    // A count is of the bytes that reach the file over all its writes.
    const std::size_t room = std::min(
        size, fault->bytesWritten ? *fault->bytesWritten - std::min(*fault->bytesWritten, written_)
                                  : size / 2);
    // The pieces are joined so that the cut can fall inside one of them. The outcome of this real
    // write only decides whether `written_` moves; the caller gets the injected error in either
    // case.
    std::string bytes;
    for (std::string_view piece : pieces) bytes += piece;
    if (ForwardingTempFile::Write({std::string_view(bytes).substr(0, room)})) written_ += room;
    return Injected(*fault);
  }
  // A fault is returned before anything is forwarded, so the target stays as it was. CommitNew and
  // CommitOver count as CommitTemp too.
  IoStatus Commit(const std::string& name, const OpenedFile* keepFrom, bool sync) override {
    if (const Fault* fault = Checked(name)) return Injected(*fault);
    return ForwardingTempFile::Commit(name, keepFrom, sync);
  }
  IoStatus CommitNew(const std::string& name, const OpenedFile* keepFrom, bool sync) override {
    if (const Fault* fault = Checked(name)) return Injected(*fault);
    return ForwardingTempFile::CommitNew(name, keepFrom, sync);
  }
  IoStatus CommitOver(const std::string& name, const OpenedFile& replaced,
                      const OpenedFile& keepFrom, bool sync) override {
    if (const Fault* fault = Checked(name)) return Injected(*fault);
    return ForwardingTempFile::CommitOver(name, replaced, keepFrom, sync);
  }
  IoStatus Discard() override {
    // The removal is not forwarded on a fault.
    if (const Fault* fault = faulty_.Check(FileOperation::RemoveFile, shown_))
      return Injected(*fault);
    return ForwardingTempFile::Discard();
  }

 private:
  // The fault of a commit under `name`, by either path, if one was injected.
  const Fault* Checked(const std::string& name) {
    return faulty_.Check(FileOperation::CommitTemp, JoinPath(folder_, name), shown_);
  }

  FaultyFileSystem& faulty_;
  // Has to stay declared before `shown_`: the constructor builds that one from this member, when
  // its own `folder` argument has already been moved from.
  std::string folder_;
  std::string shown_;
  std::size_t written_ = 0;
};

// Splits the path by the length of its last name: "out/a.htm" keeps "out/" and becomes
// "out/.a.htm.carvemontrix-temporary".
std::string FaultyFileSystem::TempPathShown(const std::string& path) {
  const std::string_view name = FileNameOf(path);
  return path.substr(0, path.size() - name.size()) + "." + std::string(name) +
         ".carvemontrix-temporary";
}

// A fault stays in force for every later matching call. No byte count means that a failing write
// stops halfway.
void FaultyFileSystem::Fail(FileOperation operation, std::string pathPart, std::string reason) {
  faults_.push_back({operation, std::move(pathPart), std::move(reason), std::nullopt});
}

void FaultyFileSystem::FailWrite(std::string pathPart, std::size_t bytesWritten,
                                 std::string reason) {
  faults_.push_back(
      {FileOperation::WriteFile, std::move(pathPart), std::move(reason), bytesWritten});
}

void FaultyFileSystem::Before(FileOperation operation, std::string pathPart,
                              std::function<void()> action) {
  interferences_.push_back({operation, std::move(pathPart), std::move(action)});
}

bool FaultyFileSystem::Called(FileOperation operation, const std::string& pathPart) const {
  return CallCount(operation, pathPart) > 0;
}

std::size_t FaultyFileSystem::CallCount(FileOperation operation,
                                        const std::string& pathPart) const {
  std::size_t count = 0;
  for (const Call& call : calls_) {
    // Looks at the logged path alone, so a commit is found by its target and not by its temporary
    // file.
    if (call.operation == operation && (pathPart.empty() || Contains(call.path, pathPart))) ++count;
  }
  return count;
}

const FaultyFileSystem::Fault* FaultyFileSystem::Check(FileOperation operation,
                                                       const std::string& path,
                                                       const std::string& otherPath) {
  // Logged before anything else: a call that fails is counted too, and calls made by an action
  // come after the one that set it off.
  calls_.push_back({operation, path});
  const auto matches = [&](const std::string& part) {
    return part.empty() || Contains(path, part) || Contains(otherPath, part);
  };
  for (Interference& interference : interferences_) {
    if (interference.operation != operation || !interference.action) continue;
    if (matches(interference.pathPart)) {
      // Taken out and emptied before it runs, so that file operations the action makes through
      // this same object do not start it again. An action must not call Before, since a growing
      // `interferences_` would invalidate this loop.
      std::function<void()> action = std::move(interference.action);
      interference.action = nullptr;
      action();
    }
  }
  // Searched after the actions, so a fault that an action adds already applies to this call. The
  // first match in the order of adding wins, and the pointer holds only until another fault is
  // added.
  for (const Fault& fault : faults_) {
    if (fault.operation == operation && matches(fault.pathPart)) return &fault;
  }
  return nullptr;
}

FileStatus FaultyFileSystem::Status(const std::string& path) {
  // A default FileStatus stands for nothing there; this call has no error to return, so the reason
  // is dropped.
  if (Check(FileOperation::Status, path)) return {};
  return ForwardingFileSystem::Status(path);
}

std::unique_ptr<Folder> FaultyFileSystem::WrapFolder(std::unique_ptr<Folder> folder) {
  return std::make_unique<FaultyFolder>(std::move(folder), *this);
}

std::unique_ptr<OpenedFile> FaultyFileSystem::WrapFile(std::unique_ptr<OpenedFile> file, Folder& in,
                                                       const std::string& name) {
  // The path is fixed here, when the file is wrapped; later reads are matched against it.
  return std::make_unique<FaultyOpenedFile>(std::move(file), *this, JoinPath(in.path(), name));
}

std::unique_ptr<TempFile> FaultyFileSystem::WrapTemp(std::unique_ptr<TempFile> temp, Folder& in,
                                                     const std::string& name) {
  return std::make_unique<FaultyTempFile>(std::move(temp), *this, in.path(), name);
}

}  // namespace carvemontrix::test
