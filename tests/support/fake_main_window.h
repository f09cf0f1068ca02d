// Fakes of the main window's seams for native tests of the batch logic: the window operations,
// the modal dialogs and the shell. Every call lands in one CallLog, shared with the fake list,
// so that a test can check the order in which things happened.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desktop/main_window_operations.h"
#include "desktop/modal_dialogs.h"
#include "desktop/shell.h"

namespace carvemontrix::test {

// What the fakes were asked to do, one line per call, for instance "status C:\a.htm",
// "slot 6 off", "pending", "ask Вы хотите прервать обработку?".
struct CallLog {
  std::vector<std::string> lines;

  void Add(std::string line) { lines.push_back(std::move(line)); }
  // How many lines equal `line`.
  int Count(const std::string& line) const;
  // Whether the lines hold `expected` in this order, other lines allowed in between.
  bool HoldsInOrder(const std::vector<std::string>& expected) const;
};

// Prints the log on a failed expectation.
std::ostream& operator<<(std::ostream& out, const CallLog& log);

class FakeMainWindow final : public MainWindowOperations {
 public:
  // Menu checks and toolbar slots as the window stands right after start.
  explicit FakeMainWindow(CallLog& log);

  void SetProgress(int value) override;
  void SetStatusText(const std::string& text) override;
  void EnableToolbarSlot(ToolbarSlot slot, bool enabled) override;
  bool IsToolbarSlotEnabled(ToolbarSlot slot) override;
  bool IsMenuItemChecked(MenuItem item) override;
  void SetFirstColumnWidth(int width) override;
  void SetCursor(WindowCursor cursor) override;
  void RepaintNow() override;
  void HandlePendingMessages() override;
  void ShowInformation(const std::string& text) override;
  bool AskYesNo(const std::string& question) override;

  bool Enabled(ToolbarSlot slot) const { return slots.at(slot); }
  void SetChecked(MenuItem item, bool checked) { checks[item] = checked; }

  std::map<ToolbarSlot, bool> slots;
  std::map<MenuItem, bool> checks;
  std::string statusText;
  std::vector<int> progress;
  int firstColumnWidth = 356;
  WindowCursor cursor = WindowCursor::Arrow;
  std::vector<std::string> informations;
  std::vector<std::string> questions;
  // Answers to the yes/no questions in turn; No once they run out.
  std::deque<bool> answers;
  // What the user does while pending messages are handled, called with the number of the call
  // (from 1).
  std::function<void(int)> onPendingMessages;
  int pendingMessageCalls = 0;
  // Where the window would pass a new first-column width on, for a test with a real list.
  std::function<void(int)> onFirstColumnWidth;

 private:
  CallLog& log_;
};

class ScriptedDialogs final : public ModalDialogs {
 public:
  std::optional<std::string> AskForFiles(const std::string& initialFolder,
                                         const std::string& filter) override;
  std::string AskForFolder() override;

  // The answers in turn; a dialog without an answer left counts as cancelled.
  std::deque<std::optional<std::string>> fileAnswers;
  std::deque<std::string> folderAnswers;
  std::vector<std::string> initialFolders;
  std::vector<std::string> filters;
  int folderDialogs = 0;
};

class RecordingShell final : public Shell {
 public:
  void Open(const std::string& path) override { opened.push_back(path); }
  std::vector<std::string> opened;
};

}  // namespace carvemontrix::test
