// What a restore meets from a page's owner at the instant it puts the page back: an edit, or
// the page made again after it was gone. The owner's text stays, and the restore says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/fs/file_system.h"
#include "engine/fs/forwarding_file_system.h"
#include "tests/support/in_process_cli.h"
#include "tests/support/temp_folder.h"

namespace carvemontrix::test {
namespace {

const std::string kInfected = "<p>a<iframe src=http://x.test/></iframe><script>go()</script></p>";

// A new file that lets the owner act just before it takes the page's place.
class ActsBeforeTakingThePlace final : public ForwardingTempFile {
 public:
  ActsBeforeTakingThePlace(std::unique_ptr<TempFile> inner, std::function<void()> act)
      : ForwardingTempFile(std::move(inner)), act_(std::move(act)) {}
  IoStatus CommitNew(const std::string& name, const OpenedFile* keepFrom, bool sync) override {
    act_();
    return ForwardingTempFile::CommitNew(name, keepFrom, sync);
  }
  IoStatus CommitOver(const std::string& name, const OpenedFile& replaced,
                      const OpenedFile& keepFrom, bool sync) override {
    act_();
    return ForwardingTempFile::CommitOver(name, replaced, keepFrom, sync);
  }

 private:
  std::function<void()> act_;
};

// The owner of the page `name` in the folder `folder`, who acts as a new file takes its place
// (not as one takes the place of its backup elsewhere).
class OwnerAtTheReplacement final : public ForwardingFileSystem {
 public:
  OwnerAtTheReplacement(FileSystem& inner, std::string folder, std::function<void()> act)
      : ForwardingFileSystem(inner), folder_(std::move(folder)), act_(std::move(act)) {}
  bool acted = false;

 protected:
  std::unique_ptr<TempFile> WrapTemp(std::unique_ptr<TempFile> temp, Folder& in,
                                     const std::string& name) override {
    if (in.path() != folder_ || name != "page.html") return temp;
    return std::make_unique<ActsBeforeTakingThePlace>(std::move(temp), [this] {
      acted = true;
      act_();
    });
  }

 private:
  std::string folder_;
  std::function<void()> act_;
};

TEST(RestoreRaces, WhatTheOwnerWritesAsThePageIsPutBackStays) {
  const struct {
    const char* what;
    bool gone;  // the page was removed after the cleaning; the restore makes it again (--force)
    std::function<void(const std::string& page)> owner;
    std::string left;
  } cases[] = {
      {"an edit of the cleaned page", false,
       [](const std::string& page) { std::ofstream(page, std::ios::app) << "<p>edit</p>"; },
       "<p>a</p><!--Carvemontrix--><p>edit</p>"},
      {"the page made again", true,
       [](const std::string& page) { std::ofstream(page) << "<p>made again</p>"; },
       "<p>made again</p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string page = folder.Write("page.html", kInfected);
    const std::string backups = folder.File("bk");
    const auto system = MakeSystemFileSystem();
    std::string errors;
    ASSERT_EQ(RunCliInProcess({"--backup-dir", backups, page}, *system, errors), 0) << errors;
    if (c.gone) std::filesystem::remove(page);
    OwnerAtTheReplacement files(*system, folder.path().string(), [&] { c.owner(page); });
    const int code = RunCliInProcess({"--restore", backups, "--force"}, files, errors);
    EXPECT_TRUE(files.acted);
    EXPECT_EQ(code, 1) << errors;
    EXPECT_NE(errors.find("changed while being restored; left as it is"), std::string::npos)
        << errors;
    EXPECT_EQ(folder.Read("page.html"), c.left);
    for (const std::string& name : folder.Names())
      EXPECT_EQ(name.find(".carvemontrix-"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace carvemontrix::test
