// SystemDialogs: the system's own dialogs, message boxes and shell.
#include "ui/system_dialogs_win.h"

#include <windows.h>

#include <commdlg.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <vector>

#include "ui/open_dialog_texts.h"

namespace carvemontrix::ui {
namespace {

// Room for the names of many files picked at once; the dialog refuses a choice that does not fit.
constexpr DWORD kFileNameBufferSize = 1 << 20;

}  // namespace

SystemDialogs::SystemDialogs() {
  // S_FALSE, for COM already started on this thread, counts as success too and needs its own
  // CoUninitialize; after a failure there is nothing to undo.
  comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

SystemDialogs::~SystemDialogs() {
  if (comStarted_) CoUninitialize();
}

std::optional<std::string> SystemDialogs::AskForFiles(const std::string& initialFolder,
                                                      const std::string& filter) {
  std::vector<char> names(kFileNameBufferSize, '\0');
  // Kept in a local because the dialog structure holds only a pointer to the text, which must stay
  // valid until the dialog closes.
  std::string filterList = OpenDialogFilter(filter);
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner_;
  dialog.lpstrFilter = filterList.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = names.data();
  dialog.nMaxFile = kFileNameBufferSize;
  dialog.lpstrInitialDir = initialFolder.empty() ? nullptr : initialFolder.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_LONGNAMES | OFN_FILEMUSTEXIST |
                 OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_OVERWRITEPROMPT;
  // Cancelling and failing, for instance on a choice too long for the buffer, both give nullopt.
  if (!GetOpenFileNameA(&dialog)) return std::nullopt;
  return OpenDialogAnswer(names.data(), names.size());
}

std::string SystemDialogs::AskForFolder() {
  char path[MAX_PATH] = {};
  BROWSEINFOA browse{};
  browse.hwndOwner = owner_;
  // The browser writes only the folder's display name here; SHGetPathFromIDListA later overwrites
  // it with the full path.
  browse.pszDisplayName = path;
  browse.ulFlags = BIF_RETURNONLYFSDIRS;
  LPITEMIDLIST chosen = SHBrowseForFolderA(&browse);
  if (!chosen) return {};
  bool named = SHGetPathFromIDListA(chosen, path) != FALSE;
  // The shell allocated the id list and the caller owns it, so it is freed whether or not a path
  // could be made from it.
  CoTaskMemFree(chosen);
  return named ? std::string(path) : std::string();
}

void SystemDialogs::ShowInformation(const std::string& title, const std::string& text) {
  MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_OK);
}

bool SystemDialogs::AskYesNo(HWND owner, const std::string& title, const std::string& question) {
  // A result other than IDYES, including the 0 of a failed call, counts as no.
  return MessageBoxA(owner, question.c_str(), title.c_str(), MB_YESNO) == IDYES;
}

void SystemDialogs::OpenInShell(HWND owner, const std::string& target) {
  // A null verb asks for the target's default action, so a document or a web address opens in the
  // program registered for it.
  ShellExecuteA(owner, nullptr, target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace carvemontrix::ui
