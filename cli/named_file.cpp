#include "cli/named_file.h"

#include <memory>

#include "batch/clean_file.h"
#include "batch/path_rules.h"

namespace carvemontrix {
namespace {

// Nothing stands at `name` in `folder`.
IoStatus NothingThere(Folder& folder, const std::string& name) {
  FileStatus status;
  const IoStatus looked = folder.StatusOf(name, status);
  if (!looked && looked.nothingThere()) return IoStatus::Ok();
  if (!looked) return looked;
  return IoStatus::Failure(status.isLink     ? "a symbolic link is there; it is not written through"
                           : status.isFolder ? "a folder is there"
                                             : "it exists; a new file is never written over it");
}

}  // namespace

IoStatus ReadNamedFile(FileSystem& files, const std::string& path, std::uint64_t maxSize,
                       std::string& text) {
  std::unique_ptr<Folder> folder;
  if (IoStatus opened = files.OpenFolder(FolderOfFile(path), folder); !opened) return opened;
  FileTarget target;
  if (std::optional<FileReport> missing =
          FindTarget(*folder, std::string(FileNameOf(path)), path, target))
    return IoStatus::Failure(missing->error);
  std::unique_ptr<OpenedFile> file;
  if (IoStatus opened = target.folder->OpenFile(target.name, ListedAs::Unknown, file); !opened)
    return opened;
  if (file->status().size > maxSize) return IoStatus::Failure(SizeLimitRefusal(maxSize));
  return file->ReadAll(text);
}

IoStatus CheckNewFile(FileSystem& files, const std::string& path) {
  std::unique_ptr<Folder> folder;
  if (IoStatus opened = files.OpenFolder(FolderOfFile(path), folder); !opened) return opened;
  return NothingThere(*folder, std::string(FileNameOf(path)));
}

IoStatus WriteNewFile(FileSystem& files, const std::string& path, std::string_view text,
                      bool sync) {
  std::unique_ptr<Folder> folder;
  if (IoStatus opened = files.OpenFolder(FolderOfFile(path), folder); !opened) return opened;
  const std::string name(FileNameOf(path));
  if (IoStatus free = NothingThere(*folder, name); !free) return free;
  std::unique_ptr<TempFile> temp;
  if (IoStatus made = folder->CreateTemp(name, kUserOnlyMode, temp); !made) return made;
  // On failure the new file goes with `temp`, and nothing else is touched.
  if (IoStatus written = temp->Write({text}); !written) return written;
  // Asked again at the last moment: a name taken while the run went on is not taken over.
  if (IoStatus free = NothingThere(*folder, name); !free) return free;
  return temp->Commit(name, nullptr, sync);
}

}  // namespace carvemontrix
