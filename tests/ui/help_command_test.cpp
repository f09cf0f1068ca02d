// The help command: the help file beside the program goes to the shell, anything else gives the
// not-found message.
#include "ui/help_command.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/fake_main_window.h"
#include "tests/support/temp_folder.h"

namespace carvemontrix::ui {
namespace {

using test::CallLog;
using test::FakeMainWindow;
using test::RecordingShell;
using test::TempFolder;

class HelpCommand : public ::testing::Test {
 protected:
  // Ends in a slash because the expected path is this string with the file name put straight after
  // it.
  std::string ProgramFolder() const { return folder_.path().string() + "/"; }
  void Open() { OpenHelpFile(ProgramFolder(), *files_, shell_, window_); }

  TempFolder folder_;
  std::unique_ptr<FileSystem> files_ = MakeSystemFileSystem();
  CallLog log_;
  FakeMainWindow window_{log_};
  RecordingShell shell_;
};

TEST_F(HelpCommand, TheHelpFileGoesToTheShell) {
  folder_.Write("carvemont.chm", "ITSF");
  Open();
  EXPECT_EQ(shell_.opened, std::vector<std::string>{ProgramFolder() + "carvemont.chm"});
  EXPECT_TRUE(window_.informations.empty());
}

TEST_F(HelpCommand, MissingOrAFolderGivesTheNotFoundMessageOnly) {
  // The order matters: both rounds use the same folder, so "missing" must come before the
  // directory is created.
  const auto cases = {"missing", "folder"};
  for (std::string kind : cases) {
    SCOPED_TRACE(kind);
    // A message kept from the first round would make the exact comparison in the second fail.
    window_.informations.clear();
    // The name then exists but is not a file, so a test for existence alone would not be enough.
    if (kind == "folder") std::filesystem::create_directory(folder_.path() / "carvemont.chm");
    Open();
    // This list is not cleared between rounds, since it has to stay empty through both.
    EXPECT_TRUE(shell_.opened.empty());
    EXPECT_EQ(window_.informations, std::vector<std::string>{"Файл \"carvemont.chm\" не найден!"});
  }
}

}  // namespace
}  // namespace carvemontrix::ui
