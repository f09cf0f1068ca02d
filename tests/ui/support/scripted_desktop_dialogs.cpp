// ScriptedDesktopDialogs: answers from the queues, everything asked recorded.
#include "tests/ui/support/scripted_desktop_dialogs.h"

namespace carvemontrix::test {

std::optional<std::string> ScriptedDesktopDialogs::AskForFiles(const std::string& initialFolder,
                                                               const std::string& filter) {
  fileDialogFolders.push_back(initialFolder);
  fileDialogFilters.push_back(filter);
  if (fileAnswers.empty()) return std::nullopt;
  std::optional<std::string> answer = fileAnswers.front();
  fileAnswers.pop_front();
  return answer;
}

std::string ScriptedDesktopDialogs::AskForFolder() {
  ++folderDialogs;
  if (folderAnswers.empty()) return {};
  std::string answer = folderAnswers.front();
  folderAnswers.pop_front();
  return answer;
}

void ScriptedDesktopDialogs::ShowInformation(const std::string& title, const std::string& text) {
  informations.push_back({nullptr, title, text});
  if (whileBoxIsUp) whileBoxIsUp(informations.back());
}

bool ScriptedDesktopDialogs::AskYesNo(HWND owner, const std::string& title,
                                      const std::string& question) {
  questions.push_back({owner, title, question});
  if (whileBoxIsUp) whileBoxIsUp(questions.back());
  if (yesNoAnswers.empty()) return false;
  bool answer = yesNoAnswers.front();
  yesNoAnswers.pop_front();
  return answer;
}

void ScriptedDesktopDialogs::OpenInShell(HWND owner, const std::string& target) {
  opened.push_back({owner, target});
}

}  // namespace carvemontrix::test
