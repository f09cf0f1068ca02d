#include "desktop/processing_run.h"

#include <utility>

namespace carvemontrix {

ProcessingRun::ProcessingRun(FileList& list, MainWindowOperations& window, EditBuffer& buffer,
                             FileSystem& files, CleanFileSettings settings)
    : list_(list), window_(window), buffer_(buffer), files_(files), settings_(settings) {}

void ProcessingRun::Start() {
  if (inProgress()) return;
  abortRequested_ = false;
  Run();
}

bool ProcessingRun::RequestClose() {
  if (!inProgress()) return true;
  closeRequested_ = true;
  return false;
}

void ProcessingRun::Run() {
  list_.SetRunInProgress(true);
  window_.SetCursor(WindowCursor::Wait);
  list_.UpdateToolbar(ToolbarEvent::RunStarting);
  window_.HandlePendingMessages();
  abortRequested_ = false;

  // Two rows of one run never share a ".old" name.
  BackupNames backups;
  const int rowCount = list_.RowCount();
  for (int row = 0; row < rowCount; ++row) {
    if (row < list_.RowCount() && list_.StateOf(row) == RowState::Excluded) continue;
    const std::string path = list_.PathOf(row);
    if (files_.Status(path).isFile) {
      window_.SetStatusText(path);
      const FileReport report = CleanFileAtPath(files_, path, ReadCleaningOptions(window_), buffer_,
                                                window_, backups, settings_);
      window_.SetProgress(0);
      window_.SetStatusText(" ");
      ShowReport(row, report);
    }
    window_.RepaintNow();
    window_.HandlePendingMessages();
    if (!abortRequested_) continue;
    // Either answer withdraws the request, so No is not asked again after every later row.
    abortRequested_ = false;
    if (window_.AskYesNo(std::string(kAbortQuestion))) break;
  }

  list_.UpdateToolbar(ToolbarEvent::RunRowsDone);
  window_.ShowInformation(std::string(kRunFinishedMessage));
  list_.SetRunInProgress(false);
  list_.UpdateToolbar(ToolbarEvent::RunEnded);
  window_.SetCursor(WindowCursor::Arrow);
}

void ProcessingRun::ShowReport(int row, const FileReport& report) {
  // Gone since the check: the row stays as it was, like any row whose file is missing.
  if (report.result == FileResult::Missing) return;
  list_.HoldRedraw();
  switch (report.result) {
    case FileResult::Cleaned:
    case FileResult::NothingFound:  // marked: this run's settings mark every file it cleans
      list_.SetState(row, RowState::Cleaned);
      list_.SetSizeAfter(row, SizeText(report.sizeAfter.value_or(report.sizeBefore)));
      list_.SetProcessed(row, true);
      list_.SetReason(row, {});
      break;
    case FileResult::AlreadyCleaned:
      list_.SetState(row, RowState::AlreadyCleaned);
      list_.SetProcessed(row, false);
      list_.SetReason(row, {});
      break;
    case FileResult::NotApplicable:
    case FileResult::Failed:  // left as it was: never shown as cleaned
      list_.SetState(row, RowState::NotProcessed);
      list_.SetProcessed(row, false);
      list_.SetReason(row, report.result == FileResult::Failed ? report.error : report.reason);
      break;
    case FileResult::Missing:  // passed over above
      break;
  }
  list_.ReleaseRedraw();
}

}  // namespace carvemontrix
