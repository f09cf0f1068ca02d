// The per-file step on a real disk that fills up during a run: a small tmpfs mounted in a mount
// namespace of the test's own, so nothing outside the test sees it. Files that fit are cleaned;
// the first that does not, and every later one, stay whole and no temporary file is left.
// Needs the right to mount (root, or a user namespace); the tests skip and say why without it.
#include <gtest/gtest.h>

#ifdef __linux__
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "batch/clean_file.h"
#include "engine/text/memory_edit_buffer.h"
#include "tests/support/temp_folder.h"

namespace carvemontrix::test {
namespace {

constexpr const char* kDiskSize = "size=256k";  // 64 pages of 4 KiB

// A page of about 20 KB that cleans down to a few dozen bytes.
std::string Page(int number) {
  return "<p>page " + std::to_string(number) + "</p><script>" + std::string(20000, 'x') +
         "</script>";
}
std::string CleanedPage(int number) {
  return "<p>page " + std::to_string(number) + "</p><!--Carvemontrix-->";
}

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::unshare(CLONE_NEWNS) != 0)
      GTEST_SKIP() << "cannot make a mount namespace: " << std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      GTEST_SKIP() << "cannot make the mounts private: " << std::strerror(errno);
    if (::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, kDiskSize) != 0)
      GTEST_SKIP() << "cannot mount a small tmpfs: " << std::strerror(errno);
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
  }

  FileReport Clean(const std::string& path) {
    return CleanFileAtPath(*files_, path, options_, buffer_, progress_, backups_, {});
  }
  // Fills what room is left on the disk with one file.
  void FillUp() {
    std::ofstream filler(folder_.File("filler.bin"), std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size())) filler.flush();
  }
  bool HoldsTemporaryFiles() const {
    for (const std::string& name : folder_.Names())
      if (name.find(".carvemontrix-") != std::string::npos) return true;
    return false;
  }

  TempFolder folder_;
  bool mounted_ = false;
  std::unique_ptr<FileSystem> files_ = MakeSystemFileSystem();
  MemoryEditBuffer buffer_;
  CleaningOptions options_;
  NoProgress progress_;
  BackupNames backups_;
};

// The backups take the room: after a few files none fits any more.
TEST_F(FullDisk, BackupsFillTheDiskAndTheFilesThatNoLongerFitStayWhole) {
  options_.keepOldFile = true;
  constexpr int kPages = 10;
  for (int i = 0; i < kPages; ++i) folder_.Write("page" + std::to_string(i) + ".html", Page(i));
  int cleaned = 0;
  int failed = 0;
  for (int i = 0; i < kPages; ++i) {
    const std::string name = "page" + std::to_string(i) + ".html";
    const FileReport report = Clean(folder_.File(name));
    if (report.result == FileResult::Cleaned) {
      ++cleaned;
      EXPECT_EQ(failed, 0) << name << " was cleaned after an earlier file failed";
      EXPECT_EQ(folder_.Read(name), CleanedPage(i));
      EXPECT_EQ(folder_.Read("page" + std::to_string(i) + ".old"), Page(i));
    } else {
      ++failed;
      EXPECT_EQ(FileResultName(report.result), "failed");
      EXPECT_NE(report.error.find("No space left on device"), std::string::npos) << report.error;
      EXPECT_EQ(folder_.Read(name), Page(i)) << name;
      EXPECT_TRUE(report.backupPath.empty());
    }
    EXPECT_FALSE(HoldsTemporaryFiles()) << "after " << name;
  }
  EXPECT_GT(cleaned, 0);
  EXPECT_GT(failed, 0);
  EXPECT_EQ(folder_.Names().size(), static_cast<std::size_t>(kPages + cleaned));
}

TEST_F(FullDisk, ACleanedFileThatDoesNotFitLeavesTheOldOneWhole) {
  const std::string path = folder_.Write("index.html", Page(1));
  FillUp();
  const FileReport report = Clean(path);
  EXPECT_EQ(FileResultName(report.result), "failed");
  EXPECT_NE(report.error.find("No space left on device"), std::string::npos) << report.error;
  EXPECT_EQ(folder_.Read("index.html"), Page(1));
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"filler.bin", "index.html"}));
}

}  // namespace
}  // namespace carvemontrix::test
#endif
