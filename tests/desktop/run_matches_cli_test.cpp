// A run of the desktop program over a folder of real pages and archives, through fakes of the
// window, leaves every file byte for byte as carvemontrix-cli --mark-clean leaves a copy of the
// same folder. carvemontrix-cli without --mark-clean leaves a third copy so too, but for the
// files it reports nothing-found, which keep the bytes they had. CTest names the program in
// CARVEMONTRIX_CLI; the build names the sample site.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/text/memory_edit_buffer.h"
#include "tests/desktop/desktop_run_fixture.h"
#include "tests/support/cli_program_test.h"

namespace carvemontrix::test {
namespace {

namespace fs = std::filesystem;

class RunMatchesCli : public DesktopRunFixture<MemoryEditBuffer> {
 protected:
  void SetUp() override { FindCliProgram(program_); }

  // The command-line cleaner over the same files, named relative to its copy; its report in
  // JSON.
  std::string RunCli(const TempFolder& site, std::vector<std::string> arguments) {
    const std::vector<std::string> files = FilesOf(*system_, site);
    EXPECT_GE(files.size(), 8u);
    arguments.push_back("--json");
    for (const std::string& file : files)
      arguments.push_back(fs::path(file).lexically_relative(site.path()).string());
    const ProgramResult result = RunProgram(program_, arguments, site.path());
    EXPECT_EQ(result.errors, "");
    return result.out;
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
  std::size_t leftAsTheyWere = 0;  // files the cleaner without --mark-clean found nothing in
  for (const auto& c : cases) {
    const std::string name = c.flags.empty() ? "defaults" : c.flags[0];
    Choose(c.unchecked, c.checked);

    // With a page already marked and one in a folder named like a web address.
    const ExtraFiles extra = {{"done/marked.htm", "<p>done</p><!--Carvemontrix-->"},
                              {"www.example.com/readme.html", "<b>http://x</b><script>a</script>"}};
    SiteCopies site(extra);
    TempFolder unmarked;
    CopySite(unmarked, extra);
    const auto original = site.desktop.Snapshot();
    std::vector<std::string> marking = c.flags;
    marking.push_back("--mark-clean");
    // The second time round every file holds the marker, but for those left unmarked.
    for (int pass = 1; pass <= 2; ++pass) {
      const std::string label = name + " pass " + std::to_string(pass);
      RunDesktop(site.desktop);
      RunCli(site.cli, marking);
      const auto desktop = site.desktop.Snapshot();
      const auto cli = site.cli.Snapshot();
      ASSERT_EQ(desktop.size(), cli.size()) << label;
      for (const auto& [file, bytes] : cli) {
        ASSERT_EQ(desktop.count(file), 1u) << label << " " << file;
        EXPECT_EQ(desktop.at(file), bytes) << label << " " << file;
      }
      EXPECT_NE(desktop.at("index.html"), original.at("index.html")) << label;

      const auto before = unmarked.Snapshot();
      const std::string report = RunCli(unmarked, c.flags);
      const auto after = unmarked.Snapshot();
      ASSERT_EQ(after.size(), cli.size()) << label;
      for (const auto& [file, bytes] : cli) {
        ASSERT_EQ(after.count(file), 1u) << label << " " << file;
        const bool nothingFound =
            report.find("{\"path\": \"" + file + "\", \"outcome\": \"nothing-found\"") !=
            std::string::npos;
        leftAsTheyWere += nothingFound ? 1 : 0;
        EXPECT_EQ(after.at(file), nothingFound ? before.at(file) : bytes) << label << " " << file;
      }
    }
  }
  EXPECT_GT(leftAsTheyWere, 0u);
}

}  // namespace
}  // namespace carvemontrix::test
