#include "cli/named_file.h"

#include <memory>
#include <optional>

#include "batch/clean_file.h"
#include "batch/path_rules.h"

namespace carvemontrix {
namespace {

IoStatus TooLarge(std::uint64_t limit) { return IoStatus::Failure(SizeLimitRefusal(limit)); }

// What such a file says decides what the run rewrites or keeps: one that anyone may write, or
// (for what is rewritten) one that another user owns, could have been put in its place (a
// planted link to a file of the planter's is followed under the link rule) or changed by
// someone the run must not obey. As looked at on the opened file, so nothing can be swapped in
// after the look.
IoStatus CheckTrusted(const FileStatus& status, InputOwner owner) {
#ifdef _WIN32
  static_cast<void>(status);
  static_cast<void>(owner);
#else
  constexpr std::uint32_t kWritableByOthers = 0002;
  if (owner == InputOwner::RunningUserOrRoot && status.owner != RunningUserId() &&
      status.owner != 0)
    return IoStatus::Failure("it belongs to user " + std::to_string(status.owner) +
                             ", neither to user " + std::to_string(RunningUserId()) +
                             " running this nor to root; it is not trusted");
  if ((status.mode & kWritableByOthers) != 0)
    return IoStatus::Failure("anyone may write it; it is not trusted (chmod o-w)");
#endif
  return IoStatus::Ok();
}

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

IoStatus ReadNamedFile(FileSystem& files, const std::string& path, InputOwner owner,
                       std::uint64_t limit, std::string& text) {
  std::unique_ptr<Folder> folder;
  if (IoStatus opened = files.OpenFolder(FolderOfFile(path), folder); !opened) return opened;
  FileTarget target;
  if (std::optional<FileReport> missing =
          FindTarget(*folder, std::string(FileNameOf(path)), path, target))
    return IoStatus::Failure(missing->error);
  std::unique_ptr<OpenedFile> file;
  if (IoStatus opened = target.folder->OpenFile(target.name, ListedAs::Unknown, file); !opened)
    return opened;
  if (IoStatus trusted = CheckTrusted(file->status(), owner); !trusted) return trusted;
  if (file->status().size > limit) return TooLarge(limit);
  return file->ReadAll(text);
}

IoStatus ReadInputStream(std::istream& in, std::uint64_t limit, std::string& text) {
  text.clear();
  constexpr std::size_t kChunk = 64 * 1024;
  std::string chunk(kChunk, '\0');
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (text.size() + got > limit) {
      text.clear();
      return TooLarge(limit);
    }
    text.append(chunk, 0, got);
  }
  if (in.bad()) {
    text.clear();
    return IoStatus::Failure("cannot read standard input");
  }
  return IoStatus::Ok();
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
