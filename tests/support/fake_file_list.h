// FakeFileList: the FileList rules over rows held in memory, in ascending order of the path as
// the list view keeps them, with a selection the test sets.
#pragma once

#include <string>
#include <vector>

#include "desktop/file_list.h"
#include "tests/support/fake_main_window.h"

namespace carvemontrix::test {

class FakeFileList final : public FileList {
 public:
  struct Row {
    std::string path;
    std::string sizeBefore;
    std::string sizeAfter;
    RowState state = RowState::ToProcess;
    bool processed = false;
    std::string reason;
    bool selected = false;
  };

  FakeFileList(FileSystem& files, MainWindowOperations& window, Shell& shell, CallLog& log);

  int RowCount() override;
  std::string PathOf(int row) override;
  RowState StateOf(int row) override;
  void SetState(int row, RowState state) override;
  void SetSizeAfter(int row, const std::string& text) override;
  bool IsProcessed(int row) override;
  void SetProcessed(int row, bool processed) override;
  std::string ReasonOf(int row) override;
  void SetReason(int row, const std::string& reason) override;
  void RemoveAllRows() override;
  void HoldRedraw() override;
  void ReleaseRedraw() override;

  void Select(int row, bool selected = true) { rows.at(row).selected = selected; }
  std::vector<std::string> Paths() const;
  std::vector<RowState> States() const;

  std::vector<Row> rows;
  bool redrawHeld = false;

 protected:
  int InsertRow(const std::string& path, const std::string& sizeBefore) override;
  int SelectedRowCount() override;
  int FirstSelectedRow() override;
  void DeleteRow(int row) override;

 private:
  bool Has(int row) const { return row >= 0 && row < static_cast<int>(rows.size()); }
  // Logs a change of a row, marked when it was made while redrawing was held.
  void LogChange(const std::string& what, int row, const std::string& value);

  CallLog& log_;
};

}  // namespace carvemontrix::test
