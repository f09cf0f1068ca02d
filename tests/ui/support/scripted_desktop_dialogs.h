// ScriptedDesktopDialogs: the desktop program's dialogs, message boxes and shell answered from a
// script, for GUI tests that drive the real window without a person at the screen.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/desktop_dialogs.h"

namespace carvemontrix::test {

class ScriptedDesktopDialogs final : public ui::DesktopDialogs {
 public:
  struct Box {
    HWND owner;  // null for the information box
    std::string title;
    std::string text;
  };
  struct Opened {
    HWND owner;
    std::string target;
  };

  void SetOwner(HWND owner) override { owner_ = owner; }
  std::optional<std::string> AskForFiles(const std::string& initialFolder,
                                         const std::string& filter) override;
  std::string AskForFolder() override;
  void ShowInformation(const std::string& title, const std::string& text) override;
  bool AskYesNo(HWND owner, const std::string& title, const std::string& question) override;
  void OpenInShell(HWND owner, const std::string& target) override;

  HWND owner() const { return owner_; }

  // The answers in turn; a dialog without an answer left counts as cancelled, a question as No.
  std::deque<std::optional<std::string>> fileAnswers;
  std::deque<std::string> folderAnswers;
  std::deque<bool> yesNoAnswers;
  // Called while a message box is up, as a person could click the window meanwhile.
  std::function<void(const Box&)> whileBoxIsUp;

  std::vector<std::string> fileDialogFolders;
  std::vector<std::string> fileDialogFilters;
  int folderDialogs = 0;
  std::vector<Box> informations;
  std::vector<Box> questions;
  std::vector<Opened> opened;

 private:
  HWND owner_ = nullptr;
};

}  // namespace carvemontrix::test
