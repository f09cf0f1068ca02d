// The processing run against fakes of the window and the list over real files: the steps in
// order, every outcome, excluded and missing rows, the stop question, options read per file,
// and the run's guards (no nested run, a close request kept until the run ends, failures never
// shown as cleaned).
#include "desktop/processing_run.h"

#include <gtest/gtest.h>

#include "batch/path_rules.h"
#include "desktop/adding_files.h"
#include "engine/text/memory_edit_buffer.h"
#include "tests/desktop/desktop_fixture.h"
#include "tests/support/faulty_file_system.h"

namespace carvemontrix::test {
namespace {

using Paths = std::vector<std::string>;
using States = std::vector<RowState>;

const std::string kInfected = "<html><script>go()</script><a href=http://a>a</a></html>";
// Serves both as the expected result and as the input of a page cleaned before, since the marker
// at its end is what makes a later run report AlreadyCleaned.
const std::string kCleaned = "<html><a href=a>a</a></html><!--Carvemontrix-->";
// An archive whose HTML part is in a transfer encoding the archive cleaner leaves alone.
const std::string kUnhandledArchive =
    "MIME-Version: 1.0\r\nContent-Type: multipart/related;\r\n\tboundary=\"----=_NextPart_0\"\r\n"
    "\r\n------=_NextPart_0\r\nContent-Type: text/html;\r\n"
    "Content-Transfer-Encoding: 8bit\r\n\r\n<html><script>go()</script></html>\r\n"
    "------=_NextPart_0--\r\n";
// What kInfected becomes with RemoveHttp unchecked: the script is still removed and the marker
// added, but the link keeps its address.
const std::string kWithoutHttpRemoval = "<html><a href=http://a>a</a></html><!--Carvemontrix-->";

// Fixture whose run works on real files in a temporary folder, while the window and the list are
// fakes writing to one shared log. Tests act in the middle of a run through
// window_.onPendingMessages, which receives the number of the call: call 1 comes once the buttons
// are set, and one more follows each row that is not excluded, so call 2 comes after the first
// such row.
class Run : public DesktopFixture {
 protected:
  // Rows for pages written into the temporary folder, in the order given.
  void Pages(const std::vector<std::pair<std::string, std::string>>& pages) {
    for (const auto& [name, text] : pages) AddRows({folder_.Write(name, text)});
  }
  // Clears the log first, so that counts and order checks see this run alone and not the setup or
  // an earlier run.
  void Start() {
    log_.lines.clear();
    run_.Start();
  }

  // Declared before run_, which is constructed from it and from buffer_; members are constructed
  // in the order of declaration.
  FaultyFileSystem files_{*system_};
  MemoryEditBuffer buffer_;
  // Not flushed to disk: the tests create and drop many small files.
  ProcessingRun run_{list_, window_, buffer_, files_, CleanFileSettings{.sync = false}};
};

TEST_F(Run, StepsInOrderForOneCleanedPage) {
  const std::string page = folder_.Write("page.htm", kInfected);
  AddRows({page});
  window_.slots[ToolbarSlot::Start] = true;
  Start();

  EXPECT_EQ(folder_.Read("page.htm"), kCleaned);
  // The size column shows the length of the file after cleaning, here 47, so the expected log line
  // is "after 0 47 (held)".
  const std::string size = std::to_string(kCleaned.size());
  // Slot 6 is Start, 7 is Stop and 4 is Delete. The three changes to the row fall between "hold
  // redraw" and "redraw", hence their "(held)". Both Start and Stop are off while the final
  // message shows, and Start comes back only after it. Slot 4 ends off because Delete was not
  // enabled before this run.
  EXPECT_TRUE(log_.HoldsInOrder({"cursor wait",
                                 "slot 6 off",
                                 "slot 7 on",
                                 "slot 0 off",
                                 "slot 1 off",
                                 "slot 2 off",
                                 "slot 4 off",
                                 "pending",  // the new buttons painted
                                 "status " + page,
                                 "progress 25",
                                 "progress 100",
                                 "progress 0",  // the file
                                 "status  ",
                                 "hold redraw",
                                 "state 0 3 (held)",
                                 "after 0 " + size + " (held)",
                                 "processed 0 1 (held)",
                                 "redraw",
                                 "repaint",
                                 "pending",  // the row and the window
                                 "slot 6 off",
                                 "slot 7 off",
                                 "info Конец обработки",  // the end
                                 "slot 6 on",
                                 "slot 0 on",
                                 "slot 1 on",
                                 "slot 2 on",
                                 "slot 4 off",
                                 "cursor arrow"}))
      << log_;
  EXPECT_TRUE(window_.questions.empty());
  EXPECT_EQ(window_.cursor, WindowCursor::Arrow);
  EXPECT_FALSE(window_.Enabled(ToolbarSlot::Stop));
  EXPECT_FALSE(run_.inProgress());
}

// Each case gets its own folder and a list of one row, so the names found afterwards show exactly
// which files the run created, a leftover temporary file included.
TEST_F(Run, OutcomeTable) {
  const struct {
    std::string name;
    std::string text;
    // Sets the KeepOldFile menu item. It matters only when the file is rewritten: of the cases
    // that set it, "b.html" gains "b.old", while "d.html" and "e.MHT" gain nothing.
    bool keepOld;
    std::string textAfter;
    RowState state;
    // "earlier" here means that the run must leave the column as it was; just the Cleaned rows get
    // a new size.
    std::string sizeAfter;
    bool processed;
    Paths names;  // in the folder afterwards

  } cases[] = {
      {"a.html",
       kInfected,
       false,
       kCleaned,
       RowState::Cleaned,
       std::to_string(kCleaned.size()),
       true,
       {"a.html"}},
      {"b.html",
       kInfected,
       true,
       kCleaned,
       RowState::Cleaned,
       std::to_string(kCleaned.size()),
       true,
       {"b.html", "b.old"}},
      {"c.html", kCleaned, false, kCleaned, RowState::AlreadyCleaned, "earlier", false, {"c.html"}},
      {"d.html", kCleaned, true, kCleaned, RowState::AlreadyCleaned, "earlier", false, {"d.html"}},
      {"e.MHT",
       kUnhandledArchive,
       true,
       kUnhandledArchive,
       RowState::NotProcessed,
       "earlier",
       false,
       {"e.MHT"}},
      // An archive under another name is taken by its text, not mangled as a page.
      {"f.txt",
       kUnhandledArchive,
       false,
       kUnhandledArchive,
       RowState::NotProcessed,
       "earlier",
       false,
       {"f.txt"}},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    list_.RemoveAllRows();
    list_.AddRow(folder.Write(c.name, c.text));
    // Seeds the column with a text no run would write, so an unwanted update of a row that was not
    // cleaned shows up.
    list_.SetSizeAfter(0, "earlier");
    // Set for every case, false included, because window_ is shared and the choice of the case
    // before would otherwise carry over.
    window_.SetChecked(MenuItem::KeepOldFile, c.keepOld);
    Start();
    EXPECT_EQ(folder.Read(c.name), c.textAfter) << c.name;
    EXPECT_EQ(list_.rows[0].state, c.state) << c.name;
    EXPECT_EQ(list_.rows[0].sizeAfter, c.sizeAfter) << c.name;
    EXPECT_EQ(list_.rows[0].processed, c.processed) << c.name;
    EXPECT_EQ(folder.Names(), c.names) << c.name;
    // The old file must hold the bytes from before cleaning, not a copy of the result.
    if (c.keepOld && c.state == RowState::Cleaned) {
      EXPECT_EQ(folder.Read("b.old"), kInfected);
    }
  }
}

TEST_F(Run, ExcludedRowsAreLeftWithNothingElse) {
  Pages({{"a.htm", kInfected}, {"b.htm", kInfected}});
  list_.SetState(0, RowState::Excluded);
  list_.SetState(1, RowState::Excluded);
  // Asks for a stop at every chance. The one chance is call 1, before the first row, and no
  // question follows, because excluded rows are skipped without reaching the point where a stop is
  // considered.
  window_.onPendingMessages = [this](int) { run_.RequestStop(); };
  Start();
  EXPECT_EQ(folder_.Read("a.htm"), kInfected);
  EXPECT_FALSE(files_.Called(FileOperation::ReadFile));
  EXPECT_EQ(window_.pendingMessageCalls, 1);  // only to paint the buttons
  EXPECT_EQ(log_.Count("repaint"), 0);
  EXPECT_TRUE(window_.questions.empty());
  EXPECT_EQ(window_.informations, (Paths{"Конец обработки"}));
}

TEST_F(Run, EmptyListStillSetsAndRestoresTheButtons) {
  window_.slots[ToolbarSlot::Delete] = true;
  Start();
  EXPECT_TRUE(log_.HoldsInOrder({"slot 6 off", "slot 7 on", "slot 4 off", "pending",
                                 "info Конец обработки", "slot 6 on", "slot 4 on"}))
      << log_;
  EXPECT_TRUE(window_.Enabled(ToolbarSlot::Delete));
}

// The shown state does not decide whether a file is cleaned again; the text on disk does. The row
// marked AlreadyCleaned holds an infected page here, so it ends as Cleaned.
TEST_F(Run, EarlierOutcomesAreProcessedAgainAndOnlyExcludedRowsSkipped) {
  Pages({{"a.htm", kInfected},
         {"b.htm", kInfected},
         {"c.htm", kInfected},
         {"d.htm", kInfected},
         {"e.htm", kInfected}});
  const States before = {RowState::ToProcess, RowState::Excluded, RowState::Cleaned,
                         RowState::AlreadyCleaned, RowState::NotProcessed};
  for (int row = 0; row < 5; ++row) list_.SetState(row, before[row]);
  Start();
  EXPECT_EQ(list_.States(), (States{RowState::Cleaned, RowState::Excluded, RowState::Cleaned,
                                    RowState::Cleaned, RowState::Cleaned}));
  EXPECT_EQ(folder_.Read("b.htm"), kInfected);
}

// A row whose path is not a file keeps its state and size, yet it is repainted and followed by a
// message call like any other, so a long stretch of missing files can still be interrupted.
TEST_F(Run, MissingFileIsPassedOverButStillAllowsAStop) {
  Pages({{"a.htm", kInfected}, {"b.htm", kInfected}});
  AddRows({folder_.path().string()});  // a folder: no file either
  std::filesystem::remove(folder_.File("a.htm"));
  list_.SetState(1, RowState::AlreadyCleaned);
  list_.SetSizeAfter(1, "12");
  // The folder's row sorts first, then a.htm, then b.htm.
  ASSERT_EQ(list_.PathOf(1), folder_.File("a.htm"));
  // Call 1 paints the buttons, call 2 follows the folder's row and call 3 the missing a.htm, so
  // the stop takes effect before b.htm.
  window_.onPendingMessages = [this](int call) {
    if (call == 3) run_.RequestStop();  // after the second row, the missing file
  };
  window_.answers = {true};
  Start();
  EXPECT_EQ(list_.rows[1].state, RowState::AlreadyCleaned);
  EXPECT_EQ(list_.rows[1].sizeAfter, "12");
  EXPECT_EQ(log_.Count("repaint"), 2);
  EXPECT_EQ(window_.questions, (Paths{"Вы хотите прервать обработку?"}));
  EXPECT_EQ(list_.rows[2].state, RowState::ToProcess);  // stopped before it
  EXPECT_EQ(folder_.Read("b.htm"), kInfected);
  // Neither of the two rows passed was read, and the run stopped ahead of the third.
  EXPECT_FALSE(files_.Called(FileOperation::ReadFile));
}

TEST_F(Run, StopQuestion) {
  const struct {
    bool yes;
    States after;
    int questions;
  } cases[] = {
      {true, {RowState::Cleaned, RowState::ToProcess, RowState::ToProcess}, 1},
      // No goes on, and withdraws the request: the question is not asked again.
      {false, {RowState::Cleaned, RowState::Cleaned, RowState::Cleaned}, 1},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    list_.RemoveAllRows();
    for (const char* name : {"a.htm", "b.htm", "c.htm"})
      list_.AddRow(folder.Write(name, kInfected));
    window_.questions.clear();
    window_.answers = {c.yes};
    // The callback below counts calls from the start of the run, so the counter must go back to
    // zero for each case; otherwise call 2 would not come again.
    window_.pendingMessageCalls = 0;
    window_.onPendingMessages = [this](int call) {
      if (call == 2) run_.RequestStop();
    };
    Start();
    EXPECT_EQ(list_.States(), c.after) << c.yes;
    EXPECT_EQ(static_cast<int>(window_.questions.size()), c.questions) << c.yes;
  }
}

// Start drops a request left over from before it; otherwise this run would ask its question after
// the first row.
TEST_F(Run, StopPressedBeforeTheRunIsForgotten) {
  Pages({{"a.htm", kInfected}});
  run_.RequestStop();
  Start();
  EXPECT_TRUE(window_.questions.empty());
  EXPECT_EQ(list_.rows[0].state, RowState::Cleaned);
}

TEST_F(Run, OptionsAreReadAfreshForEveryFile) {
  Pages({{"a.htm", kInfected}, {"b.htm", kInfected}});
  // Call 2 falls between the two files, so a.htm is cleaned with the option on and b.htm with it
  // off.
  window_.onPendingMessages = [this](int call) {
    if (call == 2) window_.SetChecked(MenuItem::RemoveHttp, false);
  };
  Start();
  EXPECT_EQ(folder_.Read("a.htm"), kCleaned);
  EXPECT_EQ(folder_.Read("b.htm"), kWithoutHttpRemoval);
}

// The second row finds the marker the first one has just written. With AllowRepeatedProcessing
// checked the marker no longer stops the cleaning, so both rows end as Cleaned.
TEST_F(Run, SamePathTwiceIsCleanedOnceThenFoundCleaned) {
  const std::string page = folder_.Write("page.htm", kInfected);
  AddRows({page, page});
  Start();
  EXPECT_EQ(list_.States(), (States{RowState::Cleaned, RowState::AlreadyCleaned}));
  EXPECT_EQ(folder_.Read("page.htm"), kCleaned);
  window_.SetChecked(MenuItem::AllowRepeatedProcessing, true);
  Start();
  EXPECT_EQ(list_.States(), (States{RowState::Cleaned, RowState::Cleaned}));
}

// A red row keeps the reason its file was left alone, until a later run cleans the file.
TEST_F(Run, FileThatCannotBeReadOrWrittenIsNeverShownCleaned) {
  // The three cases fail at successive stages: reading the page, creating the temporary file, and
  // putting that file in place of the page.
  const struct {
    FileOperation failing;
    const char* reason;
  } cases[] = {{FileOperation::ReadFile, "cannot read: "},
               {FileOperation::CreateTempBeside, "cannot write: cannot create a temporary file"},
               {FileOperation::CommitTemp, "cannot replace: "}};
  for (const auto& c : cases) {
    TempFolder folder;
    // A fresh file system for each case, so that a failure set for one operation does not carry
    // over to the next case.
    FaultyFileSystem files(*system_);
    MemoryEditBuffer buffer;
    ProcessingRun run(list_, window_, buffer, files, CleanFileSettings{.sync = false});
    files.Fail(c.failing, "page.htm");
    list_.RemoveAllRows();
    list_.AddRow(folder.Write("page.htm", kInfected));
    // Starts from a row that looks cleaned, so the failure has to overturn both the state and the
    // processed flag rather than just leave them unset.
    list_.SetState(0, RowState::Cleaned);
    list_.SetProcessed(0, true);
    run.Start();
    EXPECT_EQ(folder.Read("page.htm"), kInfected) << static_cast<int>(c.failing);
    // No temporary file may stay behind, which matters most for CommitTemp, where one has already
    // been created.
    EXPECT_EQ(folder.Names(), (Paths{"page.htm"})) << static_cast<int>(c.failing);
    EXPECT_EQ(list_.rows[0].state, RowState::NotProcessed) << static_cast<int>(c.failing);
    EXPECT_FALSE(list_.rows[0].processed) << static_cast<int>(c.failing);
    // Searching backwards from position 0 can match only at the start, so this checks a prefix;
    // the next check requires some detail after it.
    EXPECT_EQ(list_.rows[0].reason.rfind(c.reason, 0), 0u) << list_.rows[0].reason;
    EXPECT_GT(list_.rows[0].reason.size(), std::string(c.reason).size()) << list_.rows[0].reason;

    // Uses the plain file system, where nothing is made to fail, on the same row; success must
    // also clear the old reason.
    ProcessingRun later(list_, window_, buffer, *system_, CleanFileSettings{.sync = false});
    later.Start();
    EXPECT_EQ(list_.rows[0].state, RowState::Cleaned) << static_cast<int>(c.failing);
    EXPECT_EQ(list_.rows[0].reason, "") << static_cast<int>(c.failing);
  }
}

// Rows are added in the middle of the run because adding could switch the buttons on again; Start
// must stay off and Stop on until the run ends.
TEST_F(Run, NoRunStartsInsideARun) {
  Pages({{"a.htm", kInfected}, {"b.htm", kInfected}});
  folder_.Write("more/c.htm", kInfected);
  FileAdder adder(list_, dialogs_, window_, *system_, folder_.path().string());
  dialogs_.folderAnswers.push_back(folder_.File("more"));
  window_.onPendingMessages = [&](int call) {
    if (call != 2) return;
    adder.AddFilesFromFolder(false, CommandOrigin::Menu);
    EXPECT_FALSE(window_.Enabled(ToolbarSlot::Start));
    EXPECT_TRUE(window_.Enabled(ToolbarSlot::Stop));
    // Goes to run_ directly: the fixture's Start would clear the log, and the counts below could
    // then miss a second run.
    run_.Start();  // a click that reached the start handler all the same
  };
  Start();
  EXPECT_EQ(log_.Count("cursor wait"), 1);
  EXPECT_EQ(log_.Count("info Конец обработки"), 1);
  EXPECT_TRUE(window_.Enabled(ToolbarSlot::Start));
  // The run's bound was taken at its start: the added row waits for the next run.
  EXPECT_EQ(list_.PathOf(2), JoinPath(folder_.File("more"), "c.htm"));
  EXPECT_EQ(list_.rows[2].state, RowState::ToProcess);
}

// RequestClose answers whether the window may close now. During a run it says no and remembers the
// request without cutting the run short: both files are cleaned and the final message still
// appears. After the run it says yes.
TEST_F(Run, CloseRequestDuringARunWaitsForItsEnd) {
  Pages({{"a.htm", kInfected}, {"b.htm", kInfected}});
  bool mayClose = true;
  window_.onPendingMessages = [&](int call) {
    if (call == 2) mayClose = run_.RequestClose();
  };
  EXPECT_FALSE(run_.closeRequested());
  Start();
  EXPECT_FALSE(mayClose);
  EXPECT_TRUE(run_.closeRequested());
  EXPECT_EQ(list_.States(), (States{RowState::Cleaned, RowState::Cleaned}));
  EXPECT_EQ(window_.informations, (Paths{"Конец обработки"}));
  EXPECT_TRUE(run_.RequestClose());
}

TEST_F(Run, RowsDeletedDuringTheRunArePassedOver) {
  Pages({{"a.htm", kInfected}, {"b.htm", kInfected}, {"c.htm", kInfected}});
  window_.onPendingMessages = [this](int call) {
    // Deletes once, after the first row; at later calls rows 1 and 2 no longer exist to be
    // selected.
    if (call != 2) return;
    list_.Select(1);
    list_.Select(2);
    list_.DeleteSelectedRows();
  };
  Start();
  EXPECT_EQ(list_.States(), (States{RowState::Cleaned}));
  EXPECT_EQ(folder_.Read("b.htm"), kInfected);
  EXPECT_EQ(log_.Count("repaint"), 3);  // positions 1 and 2 hold no row and are passed over
}

TEST_F(Run, DeleteButtonComesBackAsItWas) {
  Pages({{"a.htm", kInfected}});
  // Both values are needed: a run that simply switched Delete on, or off, at its end would pass
  // with one of them.
  for (bool enabled : {true, false}) {
    window_.slots[ToolbarSlot::Delete] = enabled;
    Start();
    EXPECT_EQ(window_.Enabled(ToolbarSlot::Delete), enabled);
  }
}

}  // namespace
}  // namespace carvemontrix::test
