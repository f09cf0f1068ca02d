// TempFolder: a fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace carvemontrix::test {

// The bytes of a file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

class TempFolder {
 public:
  // In the system's folder for temporary files, or in `parent`.
  TempFolder();
  explicit TempFolder(const std::filesystem::path& parent);
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  const std::filesystem::path& path() const { return path_; }
  // The full path of `name` inside the folder, as a string.
  std::string File(std::string_view name) const;
  // Writes `bytes` to `name` and returns its full path.
  std::string Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;
  // The names in the folder, sorted.
  std::vector<std::string> Names() const;
  // Every file below the folder, hidden ones included, by its path relative to the folder,
  // with its bytes: what a test compares to show that nothing else in the folder changed.
  std::map<std::string, std::string> Snapshot() const;

 private:
  std::filesystem::path path_;
};

}  // namespace carvemontrix::test
