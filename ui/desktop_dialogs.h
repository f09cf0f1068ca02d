// DesktopDialogs: everything modal the desktop program asks of the system, and the shell.
//
// The open-files and folder dialogs, the two message boxes and handing a target to the shell sit
// behind this one interface: the program uses the Win32 implementation (SystemDialogs), the GUI
// tests a scripted one that answers without a screen and records what was asked.
#pragma once

#include <windows.h>

#include <string>

#include "desktop/modal_dialogs.h"

namespace carvemontrix::ui {

class DesktopDialogs : public ModalDialogs {
 public:
  // The window that owns the open-files and folder dialogs.
  virtual void SetOwner(HWND owner) = 0;
  // The information box: no owner window (the program stays usable), OK only, no icon.
  virtual void ShowInformation(const std::string& title, const std::string& text) = 0;
  // The yes/no question, owned by `owner`; true for yes.
  virtual bool AskYesNo(HWND owner, const std::string& title, const std::string& question) = 0;
  // Opens a file or an address with its default action on behalf of `owner`; whether that worked
  // is not reported.
  virtual void OpenInShell(HWND owner, const std::string& target) = 0;
};

}  // namespace carvemontrix::ui
