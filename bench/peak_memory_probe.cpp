// Peak memory of cleaning one large file, to compare with the file's size:
//   peak_memory_probe make-page PATH BYTES      writes an infected page of BYTES bytes
//   peak_memory_probe make-archive PATH BYTES   writes a Base64 web archive of about BYTES
//   peak_memory_probe clean PATH                cleans PATH in place and reports the peak
// The texts are made by a separate call so that making them does not count in the peak.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/sample_texts.h"
#include "engine/archive/web_archive_cleaner.h"
#include "engine/cleaning.h"
#include "engine/fs/file_system.h"
#include "engine/html_page_cleaner.h"
#include "engine/text/memory_edit_buffer.h"

namespace {

using namespace carvemontrix;

long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;  // KiB on Linux
}

// Opens the folder that holds `path`; `name` is the file's name there.
IoStatus OpenFolderOf(FileSystem& files, const std::string& path, std::unique_ptr<Folder>& folder,
                      std::string& name) {
  const std::filesystem::path where(path);
  name = where.filename().string();
  return files.OpenFolder(where.has_parent_path() ? where.parent_path().string() : ".", folder);
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int Clean(const std::string& path) {
  const auto files = MakeSystemFileSystem();
  const long before = PeakResidentKiB();
  MemoryEditBuffer buffer;
  std::unique_ptr<Folder> folder;
  std::string name;
  std::unique_ptr<OpenedFile> file;
  IoStatus loaded = OpenFolderOf(*files, path, folder, name);
  if (loaded) loaded = folder->OpenFile(name, ListedAs::Unknown, file);
  if (loaded) loaded = buffer.LoadFile(*file);
  if (!loaded) {
    std::fprintf(stderr, "peak_memory_probe: %s: %s\n", path.c_str(), loaded.error().c_str());
    return 1;
  }
  const double fileKiB = static_cast<double>(buffer.TextLength()) / 1024;
  const CleaningOptions options;
  NoProgress progress;
  FileOutcome outcome;
  const CleaningContext context{buffer, options, progress, outcome};
  EndsWith(path, ".mht") ? CleanWebArchive(context) : CleanHtmlPage(context);
  if (outcome.result != CleaningResult::Cleaned) {
    std::fprintf(
        stderr, "peak_memory_probe: %s: not cleaned (%s)\n", path.c_str(),
        outcome.result == CleaningResult::AlreadyCleaned ? "already cleaned" : "not applicable");
    return 1;
  }
  std::unique_ptr<TempFile> temp;
  IoStatus saved = folder->CreateTemp(name, file->status().mode, temp);
  if (saved) saved = buffer.SaveFile(*temp);
  if (saved) saved = temp->Commit(name, file.get(), false);
  if (!saved) {
    std::fprintf(stderr, "peak_memory_probe: %s: %s\n", path.c_str(), saved.error().c_str());
    return 1;
  }
  const long peak = PeakResidentKiB();
  std::printf("file %.0f KiB, %zu fragments removed\n", fileKiB, outcome.removed.Total());
  std::printf("peak resident %ld KiB = %.2f x the file (%ld KiB at start, %.2f x above it)\n", peak,
              peak / fileKiB, before, (peak - before) / fileKiB);
  return 0;
}

int Make(const std::string& kind, const std::string& path, std::size_t size) {
  const std::string text =
      kind == "make-page" ? bench::InfectedPage(size) : bench::InfectedWebArchive(size);
  const auto files = MakeSystemFileSystem();
  std::unique_ptr<Folder> folder;
  std::string name;
  std::unique_ptr<TempFile> temp;
  IoStatus written = OpenFolderOf(*files, path, folder, name);
  if (written) written = folder->CreateTemp(name, kUserOnlyMode, temp);
  if (written) written = temp->Write({text});
  if (written) written = temp->Commit(name, nullptr, false);
  if (!written) {
    std::fprintf(stderr, "peak_memory_probe: %s: %s\n", path.c_str(), written.error().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (argc == 3 && command == "clean") return Clean(argv[2]);
  if (argc == 4 && (command == "make-page" || command == "make-archive"))
    return Make(command, argv[2], std::strtoull(argv[3], nullptr, 10));
  std::fprintf(stderr,
               "usage: peak_memory_probe make-page|make-archive PATH BYTES\n"
               "       peak_memory_probe clean PATH\n");
  return 2;
}
