// MainWindowOperations: what the main window offers the file list, the adding of files and the
// processing run.
//
// The batch logic reaches the window only through this interface, so it runs against a fake in
// native tests and against the real window in the desktop program. The window's progress bar is
// the ProgressIndicator the cleaners move.
#pragma once

#include <string>

#include "desktop/toolbar_state.h"
#include "engine/cleaning.h"

namespace carvemontrix {

// MainToolbar's slots, separators included in the numbering.
enum class ToolbarSlot : int {
  AddFiles = 0,
  AddFolder = 1,
  AddFolderWithSubfolders = 2,
  Delete = 4,
  Start = 6,
  Stop = 7,
};

// MainMenu items by id, their place in the menu template.
enum class MenuItem : int {
  AddFiles = 1,
  AddFolder = 2,
  AddFolderWithSubfolders = 3,
  RemoveIframes = 5,
  RemoveHttp = 6,
  RemoveScripts = 7,
  KeepOldFile = 9,
  AllowRepeatedProcessing = 11,
  DeleteSelected = 13,
  Help = 15,
  About = 16,
};

enum class WindowCursor { Arrow, Wait };

class MainWindowOperations : public ProgressIndicator {
 public:
  // StatusBar panel 0, shown at once; " " is the blank text.
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void EnableToolbarSlot(ToolbarSlot slot, bool enabled) = 0;
  virtual bool IsToolbarSlotEnabled(ToolbarSlot slot) = 0;
  virtual bool IsMenuItemChecked(MenuItem item) = 0;
  virtual void SetFirstColumnWidth(int width) = 0;
  virtual void SetCursor(WindowCursor cursor) = 0;
  // Repaints the window and all its controls at once.
  virtual void RepaintNow() = 0;
  // Dispatches every queued message (clicks, menu choices, list events, a close request) and
  // returns; the only place where handlers nest.
  virtual void HandlePendingMessages() = 0;
  // The information box: no owner window, the window's caption as title, OK only.
  virtual void ShowInformation(const std::string& text) = 0;
  // The yes/no question, owned by the window; true for yes.
  virtual bool AskYesNo(const std::string& question) = 0;
};

// The CleaningOptions as the "Коррекция" menu's check marks stand now.
CleaningOptions ReadCleaningOptions(MainWindowOperations& window);

// The toolbar's buttons as the window shows them, and all of them set at once.
ToolbarButtons ShownButtons(MainWindowOperations& window);
void ShowButtons(MainWindowOperations& window, const ToolbarButtons& buttons);

}  // namespace carvemontrix
