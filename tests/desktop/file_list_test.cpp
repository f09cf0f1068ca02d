// The FileList rules: new rows, size text, toggling, opening, the delete button, deleting the
// selected rows and the column rule.
#include "desktop/file_list.h"

#include <gtest/gtest.h>

#include "engine/fs/forwarding_file_system.h"
#include "tests/desktop/desktop_fixture.h"

namespace carvemontrix::test {
namespace {

using Paths = std::vector<std::string>;

// Sizes are shown as signed 32-bit numbers: 2147483647 is the last one given in digits, and
// 2147483648, one more, already gives "-1". A missing path and a folder give "0", the folder even
// though its status carries 4096.
TEST(SizeText, DigitsZeroAndMinusOne) {
  const struct {
    FileStatus status;
    std::string text;
  } cases[] = {
      {{.exists = true, .isFile = true, .size = 0}, "0"},
      {{.exists = true, .isFile = true, .size = 1234}, "1234"},
      {{.exists = true, .isFile = true, .size = 2147483647}, "2147483647"},
      {{.exists = true, .isFile = true, .size = 2147483648}, "-1"},
      {{.exists = true, .isFile = true, .size = 3000000000}, "-1"},
      {{.exists = false}, "0"},
      {{.exists = true, .isFolder = true, .size = 4096}, "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(SizeText(c.status), c.text) << c.status.size;
}

// Fifteen rows keep the width of 356 and the sixteenth brings it to 340, so both sides of the
// boundary are checked.
TEST(ColumnRule, NarrowsFromTheSixteenthRow) {
  EXPECT_EQ(FirstColumnWidth(0), 356);
  EXPECT_EQ(FirstColumnWidth(15), 356);
  EXPECT_EQ(FirstColumnWidth(16), 340);
}

class FileListRules : public DesktopFixture {};

TEST_F(FileListRules, NewRowIsWhiteUnprocessedWithItsSizeNow) {
  const std::string page = folder_.Write("page.htm", "12345");
  // Each addition returns 0 because its path sorts before those already there: "missing.htm"
  // before "page.htm", and the folder's own path, a prefix of both, before them.
  EXPECT_EQ(list_.AddRow(page), 0);
  EXPECT_EQ(list_.AddRow(folder_.File("missing.htm")), 0);
  EXPECT_EQ(list_.AddRow(folder_.path().string()), 0);
  ASSERT_EQ(list_.RowCount(), 3);
  for (const auto& row : list_.rows) {
    EXPECT_EQ(row.state, RowState::ToProcess);
    EXPECT_FALSE(row.processed);
    EXPECT_EQ(row.sizeAfter, "");
    EXPECT_EQ(row.sizeBefore, row.path == page ? "5" : "0") << row.path;
  }
}

// Reports every file as 3,000,000,000 bytes long.
class HugeFiles final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  // Just the size is replaced; whether the path exists and is a file still comes from the real
  // file system, so a test must write a real file to see "-1".
  FileStatus Status(const std::string& path) override {
    FileStatus status = ForwardingFileSystem::Status(path);
    status.size = 3000000000;
    return status;
  }
};

TEST_F(FileListRules, FileOfThreeBillionBytesShowsMinusOne) {
  HugeFiles files(*system_);
  FakeFileList list(files, window_, shell_, log_);
  list.AddRow(folder_.Write("big.mht", "x"));
  EXPECT_EQ(list.rows[0].sizeBefore, "-1");
}

TEST_F(FileListRules, RowsStandInAscendingOrderAndDuplicatesStay) {
  EXPECT_EQ(list_.AddRow("c.htm"), 0);
  EXPECT_EQ(list_.AddRow("a.htm"), 0);
  EXPECT_EQ(list_.AddRow("b.htm"), 1);
  // An equal path goes after the one already there: with a.htm, b.htm and c.htm in the list, the
  // second a.htm lands at 1.
  EXPECT_EQ(list_.AddRow("a.htm"), 1);
  EXPECT_EQ(list_.Paths(), (Paths{"a.htm", "a.htm", "b.htm", "c.htm"}));
}

TEST_F(FileListRules, ToggleFollowsTheStateTable) {
  const struct {
    RowState from;
    bool processed;
    RowState to;
  } cases[] = {
      {RowState::ToProcess, false, RowState::Excluded},
      {RowState::Excluded, false, RowState::ToProcess},
      {RowState::Cleaned, true, RowState::ToProcess},
      {RowState::AlreadyCleaned, false, RowState::ToProcess},
      {RowState::NotProcessed, false, RowState::ToProcess},
  };
  for (const auto& c : cases) {
    // One list serves all the cases, so it is emptied first to keep the new row at index 0.
    list_.RemoveAllRows();
    list_.AddRow("a.htm");
    list_.rows[0].state = c.from;
    list_.rows[0].processed = c.processed;
    list_.ToggleRow(0);
    EXPECT_EQ(list_.rows[0].state, c.to) << static_cast<int>(c.from);
    // The flag has to go with the state, or a cleaned row set back to be processed would still
    // count as processed.
    EXPECT_FALSE(list_.rows[0].processed) << static_cast<int>(c.from);
  }
}

TEST_F(FileListRules, TwoTogglesGiveTheWhiteBoxBackAndAbsentRowsAreIgnored) {
  list_.AddRow("a.htm");
  list_.ToggleRow(0);
  list_.ToggleRow(0);
  EXPECT_EQ(list_.rows[0].state, RowState::ToProcess);
  // With one row in the list, 1 is just past the end and -1 just before the start.
  list_.ToggleRow(1);
  list_.ToggleRow(-1);
  EXPECT_EQ(list_.States(), (std::vector<RowState>{RowState::ToProcess}));
}

TEST_F(FileListRules, OpenHandsOnlyExistingFilesToTheShell) {
  const std::string page = folder_.Write("page.htm", "x");
  list_.AddRow(page);
  list_.AddRow(folder_.File("gone.htm"));
  list_.AddRow(folder_.path().string());
  // Row 3 is past the last of the three, so the loop covers an absent row as well as the missing
  // file and the folder.
  for (int row = 0; row < 4; ++row) list_.OpenRow(row);
  EXPECT_EQ(shell_.opened, (Paths{page}));
}

TEST_F(FileListRules, DeleteButtonFollowsTheSelection) {
  AddRows({"a.htm", "b.htm"});
  list_.Select(1);
  list_.UpdateDeleteButton();
  EXPECT_TRUE(window_.Enabled(ToolbarSlot::Delete));
  list_.Select(1, false);
  list_.UpdateDeleteButton();
  EXPECT_FALSE(window_.Enabled(ToolbarSlot::Delete));
}

TEST_F(FileListRules, DeletingEveryRowTurnsTheButtonsOff) {
  AddRows({"a.htm", "b.htm"});
  // The buttons are put on first, so that finding them off shows the deletion did it.
  for (ToolbarSlot slot : {ToolbarSlot::Delete, ToolbarSlot::Start, ToolbarSlot::Stop})
    window_.slots[slot] = true;
  list_.Select(0);
  list_.Select(1);
  list_.DeleteSelectedRows();
  EXPECT_EQ(list_.RowCount(), 0);
  EXPECT_TRUE(list_.pendingPaths().empty());
  for (ToolbarSlot slot : {ToolbarSlot::Delete, ToolbarSlot::Start, ToolbarSlot::Stop})
    EXPECT_FALSE(window_.Enabled(slot)) << static_cast<int>(slot);
}

TEST_F(FileListRules, DeletingSomeRowsLeavesTheButtonsAndFlagsFollowTheirRows) {
  AddRows({"a.htm", "b.htm", "c.htm", "d.htm"});
  window_.slots[ToolbarSlot::Start] = true;
  for (int row : {1, 3}) {
    list_.SetState(row, RowState::Cleaned);
    list_.SetProcessed(row, true);
  }
  // Removing row 0 moves c.htm from 2 to 1, so a deletion that went on with the old indices would
  // take d.htm instead. The rows left, b.htm and d.htm, end at 0 and 1 and keep their flags.
  list_.Select(0);
  list_.Select(2);
  list_.DeleteSelectedRows();
  EXPECT_EQ(list_.Paths(), (Paths{"b.htm", "d.htm"}));
  EXPECT_TRUE(list_.IsProcessed(0));
  EXPECT_TRUE(list_.IsProcessed(1));
  EXPECT_EQ(list_.pendingPaths(), (Paths{"b.htm", "d.htm"}));
  EXPECT_TRUE(window_.Enabled(ToolbarSlot::Start));
}

TEST_F(FileListRules, DeletingADuplicateTakesOneEntryOfItsPath) {
  AddRows({"a.htm", "b.htm", "a.htm"});
  // The rows are sorted (a, a, b) but the pending paths keep the order of addition (a, b, a). The
  // first matching entry goes, which leaves b, a.
  list_.Select(0);
  list_.DeleteSelectedRows();
  EXPECT_EQ(list_.Paths(), (Paths{"a.htm", "b.htm"}));
  EXPECT_EQ(list_.pendingPaths(), (Paths{"b.htm", "a.htm"}));
}

TEST_F(FileListRules, DeletingWithNothingSelectedOnlyAppliesTheColumnRule) {
  std::vector<std::string> paths;
  for (int i = 0; i < 16; ++i) paths.push_back(std::to_string(10 + i) + ".htm");
  AddRows(paths);
  // Zero is neither of the rule's widths, so 340 afterwards shows that the rule ran although no
  // row was deleted.
  window_.firstColumnWidth = 0;
  window_.slots[ToolbarSlot::Start] = true;
  list_.DeleteSelectedRows();
  EXPECT_EQ(list_.RowCount(), 16);
  EXPECT_EQ(window_.firstColumnWidth, 340);
  EXPECT_TRUE(window_.Enabled(ToolbarSlot::Start));
  list_.Select(15);
  list_.DeleteSelectedRows();
  EXPECT_EQ(window_.firstColumnWidth, 356);
}

TEST_F(FileListRules, DeletingEveryRowDuringARunLeavesStartAndStopToTheRun) {
  AddRows({"a.htm"});
  window_.slots[ToolbarSlot::Stop] = true;
  list_.SetRunInProgress(true);
  list_.Select(0);
  // The last row goes while a run is in progress: Delete turns off as usual, but Stop stays on so
  // that the run can still be stopped.
  list_.DeleteSelectedRows();
  EXPECT_EQ(list_.RowCount(), 0);
  EXPECT_TRUE(window_.Enabled(ToolbarSlot::Stop));
  EXPECT_FALSE(window_.Enabled(ToolbarSlot::Delete));
}

}  // namespace
}  // namespace carvemontrix::test
