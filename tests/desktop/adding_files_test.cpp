// Adding files through the open-files dialog and a folder scan: path lists, rebuilt rows,
// LastFolder, messages, toolbar and status text.
#include "desktop/adding_files.h"

#include <gtest/gtest.h>

#include "batch/path_rules.h"
#include "tests/desktop/desktop_fixture.h"

namespace carvemontrix::test {
namespace {

using Paths = std::vector<std::string>;

// These tests drive FileAdder with scripted dialog answers and read the result from the fake list
// and window. A file answer is either one path or a folder and names separated by carriage
// returns; a folder answer is scanned. Both ways add to the pending paths, but the dialog rebuilds
// all rows from them, while the folder scan only appends its finds. Queue the answers before the
// call that uses them.
class AddingFiles : public DesktopFixture {
 protected:
  std::string Root() const { return folder_.path().string(); }
  std::string InRoot(const std::string& name) const { return JoinPath(Root(), name); }

  // Declared before adder_, because members are initialized in order and adder_ takes this value.
  // Joining with an empty name leaves a separator at the end.
  const std::string programFolder_ = JoinPath("program", "");
  FileAdder adder_{list_, dialogs_, window_, *system_, programFolder_};
};

TEST_F(AddingFiles, SeveralPickedFilesComeAsFolderAndNames) {
  for (const char* name : {"c.htm", "a.htm", "b.htm"}) folder_.Write(name, "abc");
  // The first part is the folder and the rest are names in it. The order c, a, b is unsorted on
  // purpose: the pending paths keep it, while the rows come out as a, b, c.
  dialogs_.fileAnswers.push_back(Root() + "\rc.htm\ra.htm\rb.htm");
  adder_.AddFilesFromDialog(CommandOrigin::Toolbar);

  EXPECT_EQ(dialogs_.initialFolders, (Paths{programFolder_}));
  EXPECT_EQ(dialogs_.filters,
            (Paths{"HTML files and Web-Archives|*.htm; *.html; *.dhtm; *.dhtml; *.shtm; "
                   "*.shtml;*.mht"}));
  EXPECT_EQ(list_.pendingPaths(), (Paths{InRoot("c.htm"), InRoot("a.htm"), InRoot("b.htm")}));
  EXPECT_EQ(list_.Paths(), (Paths{InRoot("a.htm"), InRoot("b.htm"), InRoot("c.htm")}));
  EXPECT_EQ(list_.rows[0].sizeBefore, "3");
  EXPECT_EQ(adder_.lastFolder(), JoinPath(Root(), ""));
  EXPECT_TRUE(window_.Enabled(ToolbarSlot::Start));
  EXPECT_FALSE(window_.Enabled(ToolbarSlot::Stop));
  EXPECT_EQ(window_.statusText, "");
  // The log shows order, which the final state can't: the rows are removed before the buttons and
  // the column width are set.
  EXPECT_TRUE(log_.HoldsInOrder({"remove all rows", "slot 6 on", "slot 7 off", "column 356"}))
      << log_;
}

TEST_F(AddingFiles, SinglePickedFileLeavesLastFolderAndTheNextDialogOpensThere) {
  // This answer has a folder part, so it moves lastFolder to Root(). The next answer is a lone
  // path without a carriage return, so it is taken as it stands and lastFolder remains at Root().
  dialogs_.fileAnswers.push_back(Root() + "\ra.htm\rb.htm");
  dialogs_.fileAnswers.push_back("elsewhere.htm");
  adder_.AddFilesFromDialog(CommandOrigin::Menu);
  adder_.AddFilesFromDialog(CommandOrigin::Menu);
  EXPECT_EQ(dialogs_.initialFolders, (Paths{programFolder_, JoinPath(Root(), "")}));
  EXPECT_EQ(adder_.lastFolder(), JoinPath(Root(), ""));
  EXPECT_EQ(list_.pendingPaths(), (Paths{InRoot("a.htm"), InRoot("b.htm"), "elsewhere.htm"}));
  // Two pending paths from the first answer and one from the second make 3.
  EXPECT_EQ(window_.statusText, "Загружено файлов: 3");
}

TEST_F(AddingFiles, LastFolderGetsItsSeparator) {
  // The folder is given without a separator, and the single-file answer brings no folder of its
  // own, so the value checked comes from this argument.
  FileAdder adder(list_, dialogs_, window_, *system_, "program");
  dialogs_.fileAnswers.push_back("one.htm");
  adder.AddFilesFromDialog(CommandOrigin::Toolbar);
  EXPECT_EQ(adder.lastFolder(), JoinPath("program", ""));
}

// No answer is scripted, which stands for a cancelled dialog. The toolbar leaves the status text
// empty, while the menu still writes the count. The row stays Cleaned because nothing is rebuilt.
TEST_F(AddingFiles, CancelledDialogChangesNothingButTheMenuStillCounts) {
  AddRows({"a.htm"});
  list_.rows[0].state = RowState::Cleaned;
  adder_.AddFilesFromDialog(CommandOrigin::Toolbar);
  EXPECT_EQ(window_.statusText, "");
  adder_.AddFilesFromDialog(CommandOrigin::Menu);
  EXPECT_EQ(window_.statusText, "Загружено файлов: 1");
  EXPECT_EQ(list_.rows[0].state, RowState::Cleaned);
  EXPECT_EQ(adder_.lastFolder(), programFolder_);
  EXPECT_EQ(log_.Count("remove all rows"), 0);
}

TEST_F(AddingFiles, DialogRebuildTurnsEveryRowWhiteAndForgetsDeletedRows) {
  const std::string a = folder_.Write("a.htm", "a");
  const std::string b = folder_.Write("b.htm", "bb");
  dialogs_.fileAnswers.push_back(Root() + "\ra.htm\rb.htm");
  adder_.AddFilesFromDialog(CommandOrigin::Toolbar);
  for (int row = 0; row < 2; ++row) {
    // Give both rows a finished run's state, size and flag, so that the rebuild has something to
    // reset.
    list_.SetState(row, RowState::Cleaned);
    list_.SetSizeAfter(row, "1");
    list_.SetProcessed(row, true);
  }
  list_.Select(0);
  // Deleting a.htm also drops its pending entry. Otherwise, picking it again below would give two
  // rows for it.
  list_.DeleteSelectedRows();
  // The file grows from 2 bytes to 5, so the size checked at the end must have been read anew
  // during the rebuild.
  folder_.Write("b.htm", "grown");

  dialogs_.fileAnswers.push_back(a);
  adder_.AddFilesFromDialog(CommandOrigin::Toolbar);
  EXPECT_EQ(list_.Paths(), (Paths{a, b}));
  for (const auto& row : list_.rows) {
    EXPECT_EQ(row.state, RowState::ToProcess);
    EXPECT_EQ(row.sizeAfter, "");
    EXPECT_FALSE(row.processed);
  }
  EXPECT_EQ(list_.rows[1].sizeBefore, "5");
}

TEST_F(AddingFiles, AnswerWithoutNamesLeavesAnEmptyListWithTheButtonsOff) {
  // Both buttons start on, so finding them off proves that the call switched them off.
  window_.slots[ToolbarSlot::Delete] = true;
  window_.slots[ToolbarSlot::Start] = true;
  // A folder followed by no names: nothing becomes pending and the rebuilt list is empty.
  dialogs_.fileAnswers.push_back(Root() + "\r");
  adder_.AddFilesFromDialog(CommandOrigin::Toolbar);
  EXPECT_EQ(list_.RowCount(), 0);
  EXPECT_FALSE(window_.Enabled(ToolbarSlot::Delete));
  EXPECT_FALSE(window_.Enabled(ToolbarSlot::Start));
}

TEST_F(AddingFiles, FolderAdditionKeepsEarlierRowsAndAppendsItsFinds) {
  folder_.Write("site/index.html", "x");
  folder_.Write("site/www.example.com/page.htm", "x");
  folder_.Write("site/notes.txt", "x");
  // "z.htm" sorts after the absolute paths of the finds, so it remains the last row. Its Cleaned
  // state and its flag would be lost if the folder way rebuilt the rows as the dialog does.
  AddRows({"z.htm"});
  list_.rows[0].state = RowState::Cleaned;
  list_.rows[0].processed = true;

  dialogs_.folderAnswers.push_back(InRoot("site"));
  adder_.AddFilesFromFolder(true, CommandOrigin::Menu);
  ASSERT_EQ(list_.RowCount(), 3);
  EXPECT_EQ(list_.rows.back().path, "z.htm");
  EXPECT_EQ(list_.rows.back().state, RowState::Cleaned);
  EXPECT_TRUE(list_.rows.back().processed);
  // One earlier path and two pages found; notes.txt is not taken. The earlier path stays first
  // because the finds are appended.
  EXPECT_EQ(list_.pendingPaths().size(), 3u);
  EXPECT_EQ(list_.pendingPaths()[0], "z.htm");
  EXPECT_EQ(window_.statusText, "Загружено файлов: 3");
  EXPECT_TRUE(window_.Enabled(ToolbarSlot::Start));
  EXPECT_FALSE(window_.Enabled(ToolbarSlot::Stop));
  EXPECT_TRUE(window_.informations.empty());
}

TEST_F(AddingFiles, FolderMessages) {
  folder_.Write("others/notes.txt", "x");
  // This page lies only in the subfolder. Without subfolders the scan of "others" finds no page,
  // yet the folder isn't empty, so it gets the other message.
  folder_.Write("others/sub/page.htm", "x");
  std::filesystem::create_directories(folder_.File("empty"));
  folder_.Write("file.htm", "x");
  const struct {
    std::string answer;
    bool withSubfolders;
    std::string message;
  } cases[] = {
      {"", true, "Такой папки не существует!"},  // cancelled
      {InRoot("gone"), true, "Такой папки не существует!"},
      {InRoot("empty"), true, "Такой папки не существует!"},
      {InRoot("file.htm"), true, "Такой папки не существует!"},
      {InRoot("others"), false, "В указанной папке файлы HTML отсутствуют!"},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so the comparison below also proves that exactly one message was
    // shown.
    window_.informations.clear();
    dialogs_.folderAnswers.push_back(c.answer);
    adder_.AddFilesFromFolder(c.withSubfolders, CommandOrigin::Menu);
    EXPECT_EQ(window_.informations, (Paths{c.message})) << c.answer;
    // The menu writes the count after a failed addition too, here 0.
    EXPECT_EQ(window_.statusText, "Загружено файлов: 0") << c.answer;
  }
  EXPECT_EQ(list_.RowCount(), 0);
  EXPECT_TRUE(list_.pendingPaths().empty());
  EXPECT_FALSE(window_.Enabled(ToolbarSlot::Start));
}

TEST_F(AddingFiles, SameFileTwiceByEitherWayGivesTwoRows) {
  folder_.Write("site/page.htm", "x");
  const std::string page = JoinPath(InRoot("site"), "page.htm");  // as the scan spells it
  dialogs_.fileAnswers.push_back(page);
  adder_.AddFilesFromDialog(CommandOrigin::Toolbar);
  dialogs_.folderAnswers.push_back(InRoot("site"));
  adder_.AddFilesFromFolder(false, CommandOrigin::Toolbar);
  // Nothing merges equal paths: the list and the pending paths each hold the page twice.
  EXPECT_EQ(list_.Paths(), (Paths{page, page}));
  EXPECT_EQ(list_.pendingPaths(), (Paths{page, page}));
}

TEST_F(AddingFiles, AdditionDuringARunLeavesStartAndStopToTheRun) {
  folder_.Write("site/page.htm", "x");
  // With a run marked as in progress, additions must leave both buttons alone: Start stays off
  // although there are rows to process, and Stop stays on. This holds for the folder way and for
  // the dialog's rebuild.
  list_.SetRunInProgress(true);
  window_.slots[ToolbarSlot::Stop] = true;
  dialogs_.folderAnswers.push_back(InRoot("site"));
  adder_.AddFilesFromFolder(false, CommandOrigin::Menu);
  dialogs_.fileAnswers.push_back(InRoot("site/page.htm"));
  adder_.AddFilesFromDialog(CommandOrigin::Menu);
  // The folder scan gives one row, and the dialog rebuilds two from the two pending entries.
  EXPECT_EQ(list_.RowCount(), 2);
  EXPECT_FALSE(window_.Enabled(ToolbarSlot::Start));
  EXPECT_TRUE(window_.Enabled(ToolbarSlot::Stop));
}

}  // namespace
}  // namespace carvemontrix::test
