// A run of the desktop program over a folder of real pages and archives, through fakes of the
// window, leaves every file byte for byte as carvemontrix-cli leaves a copy of the same folder.
// CTest names the program in CARVEMONTRIX_CLI; the build names the sample site.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/memory_edit_buffer.h"
#include "tests/desktop/desktop_run_fixture.h"
#include "tests/support/cli_program_test.h"

namespace carvemontrix::test {
namespace {

namespace fs = std::filesystem;

class RunMatchesCli : public DesktopRunFixture<MemoryEditBuffer> {
 protected:
  void SetUp() override { FindCliProgram(program_); }

  // The command-line cleaner over the same files, named relative to its copy.
  void RunCli(const TempFolder& site, std::vector<std::string> arguments) {
    const std::vector<std::string> files = FilesOf(*system_, site);
    ASSERT_GE(files.size(), 8u);
    for (const std::string& file : files)
      arguments.push_back(fs::path(file).lexically_relative(site.path()).string());
    const ProgramResult result = RunProgram(program_, arguments, site.path());
    EXPECT_EQ(result.errors, "");
  }

  std::string program_;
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
    Choose(c.unchecked, c.checked);

    // With a page already marked and one in a folder named like a web address.
    SiteCopies site({{"done/marked.htm", "<p>done</p><!--Carvemontrix-->"},
                     {"www.example.com/readme.html", "<b>http://x</b><script>a</script>"}});
    const auto original = site.desktop.Snapshot();
    // The second time round every file holds the marker.
    for (int pass = 1; pass <= 2; ++pass) {
      RunDesktop(site.desktop);
      RunCli(site.cli, c.flags);
      const auto desktop = site.desktop.Snapshot();
      const auto cli = site.cli.Snapshot();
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
