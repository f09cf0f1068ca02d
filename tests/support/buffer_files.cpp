/*
 * Both functions run as a chain of steps sharing one IoStatus: each step runs only while the
 * status is good, so the first failure skips the rest and is what the caller gets.
 */
#include "tests/support/buffer_files.h"

#include <memory>

#include "batch/path_rules.h"

namespace carvemontrix::test {

IoStatus LoadPath(EditBuffer& buffer, FileSystem& files, const std::string& path) {
  std::unique_ptr<Folder> folder;
  std::unique_ptr<OpenedFile> file;
  IoStatus opened = files.OpenFolder(FolderOfFile(path), folder);
  if (opened) opened = folder->OpenFile(std::string(FileNameOf(path)), ListedAs::Unknown, file);
  return opened ? buffer.LoadFile(*file) : opened;
}

IoStatus SavePath(EditBuffer& buffer, FileSystem& files, const std::string& path) {
  const std::string name(FileNameOf(path));
  std::unique_ptr<Folder> folder;
  std::unique_ptr<TempFile> temp;
  IoStatus saved = files.OpenFolder(FolderOfFile(path), folder);
  if (saved) saved = folder->CreateTemp(name, kUserOnlyMode, temp);
  if (saved) saved = buffer.SaveFile(*temp);
  // The name is taken only once the buffer has been saved, so a failed save never reaches Commit.
  if (saved) saved = temp->Commit(name, nullptr, false);
  return saved;
}

}  // namespace carvemontrix::test
