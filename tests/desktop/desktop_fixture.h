// The fixture of the desktop tests: a fake window, scripted dialogs, a recording shell and a fake
// list over the real file system, with a temporary folder for the files.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/fake_file_list.h"
#include "tests/support/fake_main_window.h"
#include "tests/support/temp_folder.h"

namespace carvemontrix::test {

class DesktopFixture : public ::testing::Test {
 protected:
  // A row for each path, with its PendingPaths entry, as an addition makes them.
  void AddRows(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
      list_.AddRow(path);
      list_.pendingPaths().push_back(path);
    }
  }

  TempFolder folder_;
  CallLog log_;
  FakeMainWindow window_{log_};
  ScriptedDialogs dialogs_;
  RecordingShell shell_;
  std::unique_ptr<FileSystem> system_ = MakeSystemFileSystem();
  FakeFileList list_{*system_, window_, shell_, log_};
};

}  // namespace carvemontrix::test
