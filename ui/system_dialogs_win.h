// SystemDialogs: DesktopDialogs by the Win32 API: GetOpenFileNameA, SHBrowseForFolderA,
// MessageBoxA and ShellExecuteA.
#pragma once

#include "ui/desktop_dialogs.h"

namespace carvemontrix::ui {

class SystemDialogs final : public DesktopDialogs {
 public:
  // The folder browser needs COM on this thread for as long as the object lives.
  SystemDialogs();
  ~SystemDialogs() override;
  SystemDialogs(const SystemDialogs&) = delete;
  SystemDialogs& operator=(const SystemDialogs&) = delete;

  void SetOwner(HWND owner) override { owner_ = owner; }
  std::optional<std::string> AskForFiles(const std::string& initialFolder,
                                         const std::string& filter) override;
  std::string AskForFolder() override;
  void ShowInformation(const std::string& title, const std::string& text) override;
  bool AskYesNo(HWND owner, const std::string& title, const std::string& question) override;
  void OpenInShell(HWND owner, const std::string& target) override;

 private:
  HWND owner_ = nullptr;
  bool comStarted_ = false;
};

}  // namespace carvemontrix::ui
