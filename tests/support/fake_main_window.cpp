/*
 * Records what the window and the dialogs are asked to do, and answers from values a test sets up.
 * A call that changes the window is both kept in a member and added to the CallLog, where the
 * order across different calls can be checked. The dialogs record their requests in their own
 * members and add nothing to the log.
 */
#include "tests/support/fake_main_window.h"

#include <ostream>

#include "tests/support/scripted_answers.h"

namespace carvemontrix::test {

// Whole lines are compared, so "progress 1" does not count "progress 10".
int CallLog::Count(const std::string& line) const {
  int count = 0;
  for (const std::string& held : lines) count += held == line;
  return count;
}

// Other lines may stand between the expected ones, and each held line matches at most one of them.
// With a, x, b in the log, {a, b} holds, while {b, a} and {a, a} do not; an empty list holds for
// every log.
bool CallLog::HoldsInOrder(const std::vector<std::string>& expected) const {
  std::size_t next = 0;
  for (const std::string& held : lines) {
    if (next < expected.size() && held == expected[next]) ++next;
  }
  return next == expected.size();
}

std::ostream& operator<<(std::ostream& out, const CallLog& log) {
  for (const std::string& line : log.lines) out << "\n  " << line;
  return out;
}

FakeMainWindow::FakeMainWindow(CallLog& log) : log_(log) {
  // Slots and menu items are read back with at(), so one that is neither set here nor later throws
  // instead of reading as off.
  for (ToolbarSlot slot :
       {ToolbarSlot::AddFiles, ToolbarSlot::AddFolder, ToolbarSlot::AddFolderWithSubfolders})
    slots[slot] = true;
  for (ToolbarSlot slot : {ToolbarSlot::Delete, ToolbarSlot::Start, ToolbarSlot::Stop})
    slots[slot] = false;
  for (MenuItem item : {MenuItem::RemoveIframes, MenuItem::RemoveHttp, MenuItem::RemoveScripts})
    checks[item] = true;
  for (MenuItem item : {MenuItem::KeepOldFile, MenuItem::AllowRepeatedProcessing})
    checks[item] = false;
}

void FakeMainWindow::SetProgress(int value) {
  progress.push_back(value);
  log_.Add("progress " + std::to_string(value));
}

void FakeMainWindow::SetStatusText(const std::string& text) {
  statusText = text;
  log_.Add("status " + text);
}

void FakeMainWindow::EnableToolbarSlot(ToolbarSlot slot, bool enabled) {
  slots[slot] = enabled;
  log_.Add("slot " + std::to_string(static_cast<int>(slot)) + (enabled ? " on" : " off"));
}

bool FakeMainWindow::IsToolbarSlotEnabled(ToolbarSlot slot) { return slots.at(slot); }

bool FakeMainWindow::IsMenuItemChecked(MenuItem item) { return checks.at(item); }

void FakeMainWindow::SetFirstColumnWidth(int width) {
  firstColumnWidth = width;
  log_.Add("column " + std::to_string(width));
  // Runs after the width is stored and logged, so lines the hook causes follow this one in the
  // log.
  if (onFirstColumnWidth) onFirstColumnWidth(width);
}

void FakeMainWindow::SetCursor(WindowCursor newCursor) {
  cursor = newCursor;
  log_.Add(newCursor == WindowCursor::Wait ? "cursor wait" : "cursor arrow");
}

void FakeMainWindow::RepaintNow() { log_.Add("repaint"); }

void FakeMainWindow::HandlePendingMessages() {
  log_.Add("pending");
  // Counted before the hook runs, so its first call gets 1 and a test can act on a chosen round.
  ++pendingMessageCalls;
  if (onPendingMessages) onPendingMessages(pendingMessageCalls);
}

void FakeMainWindow::ShowInformation(const std::string& text) {
  informations.push_back(text);
  log_.Add("info " + text);
}

bool FakeMainWindow::AskYesNo(const std::string& question) {
  questions.push_back(question);
  log_.Add("ask " + question);
  return NextAnswer(answers, false);
}

std::optional<std::string> ScriptedDialogs::AskForFiles(const std::string& initialFolder,
                                                        const std::string& filter) {
  initialFolders.push_back(initialFolder);
  filters.push_back(filter);
  return NextAnswer<std::optional<std::string>>(fileAnswers, std::nullopt);
}

std::string ScriptedDialogs::AskForFolder() {
  ++folderDialogs;
  return NextAnswer<std::string>(folderAnswers, "");
}

}  // namespace carvemontrix::test
