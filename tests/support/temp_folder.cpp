/*
 * Makes a uniquely named folder for a test, fills, reads and lists it, and deletes it when the
 * object goes. Write and Read both turn a name into a path through File, and Snapshot reads its
 * files through Read. The one piece of state is the folder's path, fixed by the constructor.
 */
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace carvemontrix::test {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TempFolder::TempFolder() : TempFolder(std::filesystem::temp_directory_path()) {}

TempFolder::TempFolder(const std::filesystem::path& parent) {
  // The counter keeps apart folders made within one process, the random number those of test
  // programs running side by side.
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  path_ =
      parent / ("carvemontrix-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  // The error_code overloads do not report failure by throwing, which a destructor must not do.
  std::error_code ignored;
  // A test may have taken away its rights to the folder; without them the removal would fail.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::File(std::string_view name) const { return (path_ / name).string(); }

std::string TempFolder::Write(std::string_view name, std::string_view bytes) const {
  const std::string full = File(name);
  // A name may lead through subfolders: "a/b.htm" needs "a" made first.
  std::filesystem::create_directories(std::filesystem::path(full).parent_path());
  std::ofstream(full, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return full;
}

std::string TempFolder::Read(std::string_view name) const { return ReadFile(File(name)); }

std::vector<std::string> TempFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  // The iterator's order is unspecified, so tests could not compare the list unsorted.
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::string> TempFolder::Snapshot() const {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
    // The generic form has "/" between folders on Windows too, so expected keys are the same
    // everywhere.
    const std::string name = std::filesystem::relative(entry.path(), path_).generic_string();
    files[name] = entry.is_regular_file() ? Read(name) : std::string("<not a file>");
  }
  return files;
}

}  // namespace carvemontrix::test
