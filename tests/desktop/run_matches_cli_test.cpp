// A run of the desktop program over a folder of real pages and archives, through fakes of the
// window, leaves every file byte for byte as carvemontrix-cli leaves a copy of the same folder.
// CTest names the program in CARVEMONTRIX_CLI; the build names the sample site.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/adding_files.h"
#include "batch/folder_scan.h"
#include "desktop/processing_run.h"
#include "engine/memory_edit_buffer.h"
#include "tests/desktop/desktop_fixture.h"
#include "tests/support/cli_program_test.h"

namespace carvemontrix::test {
namespace {

namespace fs = std::filesystem;

// Every file under `root` by its path relative to it, with its bytes.
std::map<std::string, std::string> Contents(const fs::path& root) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    contents[entry.path().lexically_relative(root).generic_string()] = bytes.str();
  }
  return contents;
}

// Two copies of the sample site, with a page already marked and one in a folder named like a
// web address.
struct SiteCopies {
  SiteCopies() {
    for (const TempFolder* copy : {&desktop, &cli}) {
      fs::copy(CARVEMONTRIX_SAMPLE_SITE, copy->path(), fs::copy_options::recursive);
      copy->Write("done/marked.htm", "<p>done</p><!--Carvemontrix-->");
      copy->Write("www.example.com/readme.html", "<b>http://x</b><script>a</script>");
    }
  }
  TempFolder desktop;
  TempFolder cli;
};

class RunMatchesCli : public DesktopFixture {
 protected:
  void SetUp() override { FindCliProgram(program_); }

  // The desktop run: the folder with its subfolders added, then the start button.
  void RunDesktop(const TempFolder& site) {
    dialogs_.folderAnswers.push_back(site.path().string());
    list_.RemoveAllRows();
    list_.pendingPaths().clear();
    adder_.AddFilesFromFolder(true, CommandOrigin::Toolbar);
    run_.Start();
  }
  // The command-line cleaner over the same files, named relative to its copy.
  void RunCli(const TempFolder& site, std::vector<std::string> arguments) {
    ScanOptions options;
    options.withSubfolders = true;
    ScanResults found;
    ScanFolder(*system_, site.path().string(), options, found);
    ASSERT_GE(found.files.size(), 8u);
    for (const FoundFile& file : found.files)
      arguments.push_back(fs::path(file.path).lexically_relative(site.path()).string());
    const ProgramResult result = RunProgram(program_, arguments, site.path());
    EXPECT_EQ(result.errors, "");
  }

  std::string program_;
  MemoryEditBuffer buffer_;
  FileAdder adder_{list_, dialogs_, window_, *system_, ""};
  ProcessingRun run_{list_, window_, buffer_, *system_};
};

TEST_F(RunMatchesCli, SameBytesWithEveryChoiceOfOptions) {
  const struct {
    std::vector<MenuItem> unchecked;
    std::vector<MenuItem> checked;
    std::vector<std::string> flags;
  } cases[] = {
      {{}, {}, {}},
      {{}, {MenuItem::KeepOldFile}, {"--backup"}},
      {{MenuItem::RemoveHttp, MenuItem::RemoveScripts}, {}, {"--keep-links", "--keep-scripts"}},
      {{MenuItem::RemoveIframes},
       {MenuItem::AllowRepeatedProcessing},
       {"--keep-iframes", "--repeat"}},
  };
  for (const auto& c : cases) {
    const std::string name = c.flags.empty() ? "defaults" : c.flags[0];
    for (MenuItem item : {MenuItem::RemoveIframes, MenuItem::RemoveHttp, MenuItem::RemoveScripts})
      window_.SetChecked(item, true);
    for (MenuItem item : {MenuItem::KeepOldFile, MenuItem::AllowRepeatedProcessing})
      window_.SetChecked(item, false);
    for (MenuItem item : c.unchecked) window_.SetChecked(item, false);
    for (MenuItem item : c.checked) window_.SetChecked(item, true);

    SiteCopies site;
    const auto original = Contents(site.desktop.path());
    // The second time round every file holds the marker.
    for (int pass = 1; pass <= 2; ++pass) {
      RunDesktop(site.desktop);
      RunCli(site.cli, c.flags);
      const auto desktop = Contents(site.desktop.path());
      const auto cli = Contents(site.cli.path());
      ASSERT_EQ(desktop.size(), cli.size()) << name;
      for (const auto& [file, bytes] : cli) {
        ASSERT_EQ(desktop.count(file), 1u) << name << " " << file;
        EXPECT_EQ(desktop.at(file), bytes) << name << " pass " << pass << " " << file;
      }
      EXPECT_NE(desktop.at("index.html"), original.at("index.html")) << name;
    }
  }
}

}  // namespace
}  // namespace carvemontrix::test
