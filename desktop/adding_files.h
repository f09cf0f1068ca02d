// FileAdder: fills the FileList from the open-files dialog or from a folder scan.
//
// The dialog addition rebuilds every row from PendingPaths (so earlier rows come back white, with
// their sizes taken afresh); the folder addition only adds rows. Both set the toolbar after the
// change and apply the column rule. The menu commands also report the row count in the status
// bar; the toolbar buttons run the same operations without it.
#pragma once

#include <string>
#include <string_view>

#include "desktop/file_list.h"
#include "desktop/main_window_operations.h"
#include "desktop/modal_dialogs.h"
#include "engine/fs/file_system.h"

namespace carvemontrix {

// The filter OpenFilesDialog shows, one entry: the description, "|", the patterns.
inline constexpr std::string_view kOpenFilesFilter =
    "HTML files and Web-Archives|*.htm; *.html; *.dhtm; *.dhtml; *.shtm; *.shtml;*.mht";

inline constexpr std::string_view kNoSuchFolderMessage = "Такой папки не существует!";
inline constexpr std::string_view kNoPagesInFolderMessage =
    "В указанной папке файлы HTML отсутствуют!";
inline constexpr std::string_view kLoadedCountText = "Загружено файлов: ";

// Where a command came from: only the menu writes the row count into the status bar.
enum class CommandOrigin { Menu, Toolbar };

class FileAdder {
 public:
  // LastFolder starts as `programFolder`, the executable's folder ending in a separator.
  FileAdder(FileList& list, ModalDialogs& dialogs, MainWindowOperations& window, FileSystem& files,
            std::string programFolder);

  void AddFilesFromDialog(CommandOrigin origin);
  void AddFilesFromFolder(bool withSubfolders, CommandOrigin origin);

  // The folder OpenFilesDialog opens in.
  const std::string& lastFolder() const { return lastFolder_; }

 private:
  void AddPickedFiles();
  void AddFolder(bool withSubfolders);
  void FinishAddition();
  void ReportRowCount(CommandOrigin origin);

  FileList& list_;
  ModalDialogs& dialogs_;
  MainWindowOperations& window_;
  FileSystem& files_;
  std::string lastFolder_;
};

}  // namespace carvemontrix
