#include "cli/named_file.h"

#include <memory>
#include <optional>

#include "batch/clean_file.h"
#include "batch/path_rules.h"
#include "cli/backup/given_metadata.h"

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

IoStatus WriteNamedFile(FileSystem& files, const std::string& path, std::string_view text,
                        std::uint32_t mode, NameTaking taking, bool sync) {
  const std::string name(FileNameOf(path));
  if (name.empty() || name == "." || name == "..")
    return IoStatus::Failure("names a folder, not a file");
  std::unique_ptr<Folder> folder;
  if (IoStatus opened = files.OpenFolder(FolderOfFile(path), folder); !opened)
    return IoStatus::Failure(opened.Described("cannot open its folder: "));
  const bool newOnly = taking == NameTaking::NewOnly;
  if (newOnly) {
    if (IoStatus free = NothingThere(*folder, name); !free) return free;
  }
  const GivenMetadata metadata = OwnFileMetadata(mode);
  std::unique_ptr<TempFile> temp;
  if (IoStatus created = folder->CreateTemp(name, mode, temp); !created)
    return IoStatus::Failure(created.Described("cannot create a temporary file: "));
  // On failure the new file goes with `temp`, and what stands at `path` stays as it was.
  if (IoStatus written = temp->Write({text}); !written)
    return IoStatus::Failure(written.Described("cannot write: "));
  if (!newOnly) {
    if (IoStatus committed = temp->Commit(name, &metadata, sync); !committed)
      return IoStatus::Failure(committed.Described("cannot replace: "));
    return IoStatus::Ok();
  }
  // Looked at again for its reason, and taken only while free: a name taken while the run went
  // on is not taken over.
  if (IoStatus free = NothingThere(*folder, name); !free) return free;
  if (IoStatus committed = temp->CommitNew(name, &metadata, sync); !committed)
    return IoStatus::Failure(committed.Described("cannot take the name: "));
  return IoStatus::Ok();
}

}  // namespace carvemontrix
