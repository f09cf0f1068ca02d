// ProcessingRun: the start and stop buttons, and the run that cleans the FileList row by row.
//
// The run takes the rows in order, passes over the excluded ones, hands every existing file to
// the per-file step (CleanFile) with the options the menu shows at that moment, and turns the
// result into the row's state image, "after" size and background. Between rows it lets pending
// window messages be handled, which is how the stop button, the menu and the list stay live; it
// reads every row afresh by position, so rows deleted or added meanwhile do no harm.
#pragma once

#include <string>
#include <string_view>

#include "batch/clean_file.h"
#include "desktop/file_list.h"
#include "desktop/main_window_operations.h"
#include "engine/fs/file_system.h"
#include "engine/text/edit_buffer.h"

namespace carvemontrix {

inline constexpr std::string_view kAbortQuestion = "Вы хотите прервать обработку?";
inline constexpr std::string_view kRunFinishedMessage = "Конец обработки";

class ProcessingRun {
 public:
  ProcessingRun(FileList& list, MainWindowOperations& window, EditBuffer& buffer, FileSystem& files,
                CleanFileSettings settings = {});

  // The start button: forgets an earlier stop request and runs to the end. Refused while a run
  // is in progress, since a run started inside another would leave the first unstoppable.
  void Start();
  // The stop button: the run asks whether to stop after the row it is working on.
  void RequestStop() { abortRequested_ = true; }
  bool inProgress() const { return list_.runInProgress(); }

  // A close request: whether the window may close now. During a run the request is kept and
  // the run goes on to its end with everything it uses still alive; once Start has returned,
  // closeRequested() tells the window to close then.
  bool RequestClose();
  bool closeRequested() const { return closeRequested_; }

 private:
  void Run();
  void ShowReport(int row, const FileReport& report);

  FileList& list_;
  MainWindowOperations& window_;
  EditBuffer& buffer_;
  FileSystem& files_;
  CleanFileSettings settings_;
  bool abortRequested_ = false;  // AbortRequested
  bool closeRequested_ = false;
};

}  // namespace carvemontrix
