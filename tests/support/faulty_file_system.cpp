#include "tests/support/faulty_file_system.h"

namespace carvemontrix::testing {
namespace {

bool Contains(const std::string& path, const std::string& part) {
  return !path.empty() && path.find(part) != std::string::npos;
}

}  // namespace

std::string FaultyFileSystem::TempPathShown(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, nameStart) + "." + path.substr(nameStart) + ".carvemontrix-temporary";
}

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
    if (call.operation == operation && (pathPart.empty() || Contains(call.path, pathPart))) ++count;
  }
  return count;
}

const FaultyFileSystem::Fault* FaultyFileSystem::Check(FileOperation operation,
                                                       const std::string& path,
                                                       const std::string& otherPath) {
  // A temporary file may have no name of its own: it goes by the path it was made beside.
  const auto beside = madeBeside_.find(path);
  const std::string& shownPath = beside == madeBeside_.end() ? path : beside->second;
  const auto otherBeside = madeBeside_.find(otherPath);
  const std::string& shownOtherPath =
      otherBeside == madeBeside_.end() ? otherPath : otherBeside->second;
  calls_.push_back({operation, shownPath});
  for (Interference& interference : interferences_) {
    if (interference.operation != operation || !interference.action) continue;
    if (interference.pathPart.empty() || Contains(shownPath, interference.pathPart) ||
        Contains(shownOtherPath, interference.pathPart)) {
      std::function<void()> action = std::move(interference.action);
      interference.action = nullptr;
      action();
    }
  }
  for (const Fault& fault : faults_) {
    if (fault.operation != operation) continue;
    if (fault.pathPart.empty() || Contains(shownPath, fault.pathPart) ||
        Contains(shownOtherPath, fault.pathPart))
      return &fault;
  }
  return nullptr;
}

FileStatus FaultyFileSystem::Status(const std::string& path) {
  if (Check(FileOperation::Status, path)) return {};
  return inner_.Status(path);
}

IoStatus FaultyFileSystem::ReadFile(const std::string& path, std::string& contents) {
  if (const Fault* fault = Check(FileOperation::ReadFile, path)) {
    contents.clear();
    return IoStatus::Failure(fault->reason);
  }
  return inner_.ReadFile(path, contents);
}

IoStatus FaultyFileSystem::WriteFile(const std::string& path,
                                     const std::vector<std::string_view>& pieces) {
  const Fault* fault = Check(FileOperation::WriteFile, path);
  if (!fault) return inner_.WriteFile(path, pieces);
  std::string bytes;
  for (std::string_view piece : pieces) bytes += piece;
  const std::size_t written = fault->bytesWritten.value_or(bytes.size() / 2);
  inner_.WriteFile(path, {std::string_view(bytes).substr(0, written)});
  return IoStatus::Failure(fault->reason);
}

IoStatus FaultyFileSystem::CreateTempBeside(const std::string& path, std::string& tempPath) {
  if (const Fault* fault = Check(FileOperation::CreateTempBeside, path))
    return IoStatus::Failure(fault->reason);
  IoStatus created = inner_.CreateTempBeside(path, tempPath);
  if (created) madeBeside_[tempPath] = TempPathShown(path);
  return created;
}

IoStatus FaultyFileSystem::CommitTemp(const std::string& tempPath, const std::string& path,
                                      const FileStatus& keepFrom, bool sync) {
  if (const Fault* fault = Check(FileOperation::CommitTemp, path, tempPath))
    return IoStatus::Failure(fault->reason);
  return inner_.CommitTemp(tempPath, path, keepFrom, sync);
}

IoStatus FaultyFileSystem::RemoveFile(const std::string& path) {
  if (const Fault* fault = Check(FileOperation::RemoveFile, path))
    return IoStatus::Failure(fault->reason);
  return inner_.RemoveFile(path);
}

IoStatus FaultyFileSystem::ListFolder(const std::string& path, std::vector<FolderEntry>& entries) {
  if (const Fault* fault = Check(FileOperation::ListFolder, path)) {
    entries.clear();
    return IoStatus::Failure(fault->reason);
  }
  return inner_.ListFolder(path, entries);
}

}  // namespace carvemontrix::testing
