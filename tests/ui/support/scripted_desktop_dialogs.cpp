// ScriptedDesktopDialogs: answers from the queues, everything asked recorded.
#include "tests/ui/support/scripted_desktop_dialogs.h"

#include "tests/support/scripted_answers.h"

namespace carvemontrix::test {

// Each dialog call first records what it was asked, then takes its reply from the matching queue
// through NextAnswer, with cancel, an empty folder or No as the fallback. Opening in the shell is
// just recorded. Message boxes run whileBoxIsUp in between, on the test's own stack.
std::optional<std::string> ScriptedDesktopDialogs::AskForFiles(const std::string& initialFolder,
                                                               const std::string& filter) {
  fileDialogFolders.push_back(initialFolder);
  fileDialogFilters.push_back(filter);
  return NextAnswer<std::optional<std::string>>(fileAnswers, std::nullopt);
}

std::string ScriptedDesktopDialogs::AskForFolder() {
  ++folderDialogs;
  return NextAnswer<std::string>(folderAnswers, "");
}

void ScriptedDesktopDialogs::ShowInformation(const std::string& title, const std::string& text) {
  informations.push_back({nullptr, title, text});
  if (whileBoxIsUp) whileBoxIsUp(informations.back());
}

bool ScriptedDesktopDialogs::AskYesNo(HWND owner, const std::string& title,
                                      const std::string& question) {
  questions.push_back({owner, title, question});
  if (whileBoxIsUp) whileBoxIsUp(questions.back());
  // Taken after the callback has returned, so the callback can still queue the answer to this very
  // question.
  return NextAnswer(yesNoAnswers, false);
}

void ScriptedDesktopDialogs::OpenInShell(HWND owner, const std::string& target) {
  opened.push_back({owner, target});
}

}  // namespace carvemontrix::test
