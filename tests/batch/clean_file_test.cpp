// The per-file step: each outcome, the backup rules, and that no failure loses a file.
#include "batch/clean_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "batch/folder_scan.h"
#include "batch/path_rules.h"
#include "engine/fs/forwarding_file_system.h"
#include "engine/text/memory_edit_buffer.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/recorded_progress.h"
#include "tests/support/temp_folder.h"

namespace carvemontrix::test {
namespace {

namespace fs = std::filesystem;

const std::string kInfected =
    "<html><iframe src=http://x></iframe><script>go()</script><noscript>n</noscript>"
    "<a href=http://a>a</a> <a href=http://b>b</a></html>";
// The marker follows the last byte directly, with no line break before it, which is how a page
// differs from an archive.
const std::string kCleaned = "<html><a href=a>a</a> <a href=b>b</a></html><!--Carvemontrix-->";
// Ends in the marker and holds no fragment, so a step with default options reports AlreadyCleaned
// and writes nothing.
const std::string kAlreadyCleaned = "<html><a href=a>a</a></html><!--Carvemontrix-->";

// The members are built anew for each test. A test that loops over cases still shares them between
// its rounds, so faults, call counts and claimed backup names carry over unless the round makes
// its own objects.
class CleanFileTest : public ::testing::Test {
 protected:
  // Calls within one test share backups_ and so count as one run: a name claimed by the first call
  // is taken for the second.
  FileReport Clean(const std::string& path) {
    return CleanFileAtPath(files_, path, options_, buffer_, progress_, backups_, settings_);
  }
  // A new run: backup names are handed out afresh.
  FileReport CleanInNewRun(const std::string& path) {
    // An empty BackupNames knows no earlier claims, so the page gets its first candidate again,
    // such as "index.old", even when a file of that name already stands on disk.
    BackupNames backups;
    return CleanFileAtPath(files_, path, options_, buffer_, progress_, backups, settings_);
  }

  TempFolder folder_;
  std::unique_ptr<FileSystem> system_ = MakeSystemFileSystem();
  // Its initializer dereferences system_, so it must stay declared after system_: members are
  // initialized in the order of declaration.
  FaultyFileSystem files_{*system_};
  MemoryEditBuffer buffer_;
  // By default no backup is kept and a marked page is not cleaned again; tests that need either
  // switch it on before they call Clean.
  CleaningOptions options_;
  RecordedProgress progress_;
  BackupNames backups_;
  // By default a file in which nothing was found still gets its marker, which the test of dispatch
  // by extension relies on.
  CleanFileSettings settings_;
};

TEST_F(CleanFileTest, CleansAPageAndReportsWhatItDid) {
  const std::string path = folder_.Write("index.html", kInfected);
  const FileReport report = Clean(path);
  EXPECT_EQ(report.result, FileResult::Cleaned);
  EXPECT_EQ(folder_.Read("index.html"), kCleaned);
  EXPECT_EQ(report.sizeBefore, kInfected.size());
  EXPECT_EQ(report.sizeAfter, kCleaned.size());
  EXPECT_EQ(report.removed.iframe, 1u);
  EXPECT_EQ(report.removed.script, 1u);
  EXPECT_EQ(report.removed.noscript, 1u);
  EXPECT_EQ(report.removed.http, 2u);
  EXPECT_TRUE(report.backupPath.empty());
  EXPECT_TRUE(report.error.empty());
  // An exact listing, so it would show a leftover temporary file as well as a backup nobody asked
  // for.
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"index.html"});
  // Calling back() on an empty vector is undefined, so the test has to stop here if no progress
  // came.
  ASSERT_FALSE(progress_.values.empty());
  // The last value reported is 0, so a progress display ends up empty again once the file is done.
  EXPECT_EQ(progress_.values.back(), 0);
}

TEST_F(CleanFileTest, LeavesAnAlreadyCleanedPageUnwritten) {
  const std::string path = folder_.Write("index.html", kAlreadyCleaned);
  const FileReport report = Clean(path);
  EXPECT_EQ(report.result, FileResult::AlreadyCleaned);
  // sizeAfter is also filled in for a file that was not written; it is then the size the file has.
  EXPECT_EQ(report.sizeAfter, kAlreadyCleaned.size());
  EXPECT_EQ(folder_.Read("index.html"), kAlreadyCleaned);
  // Looking for calls to the file layer catches even a rewrite with the same bytes, which
  // comparing the contents would miss.
  EXPECT_FALSE(files_.Called(FileOperation::CreateTempBeside));
  EXPECT_FALSE(files_.Called(FileOperation::WriteFile));
}

TEST_F(CleanFileTest, RepeatedProcessingCleansAMarkedPageAgain) {
  options_.allowRepeatedProcessing = true;
  // The iframe stands after the marker. Once it is removed the text ends in the old marker again,
  // and the expected result shows that no second one is added.
  const std::string path = folder_.Write("index.html", kAlreadyCleaned + "<iframe></iframe>");
  EXPECT_EQ(Clean(path).result, FileResult::Cleaned);
  EXPECT_EQ(folder_.Read("index.html"), kAlreadyCleaned);
}

// A file in which the cleaner finds nothing to remove keeps every byte, its time and an earlier
// ".old", and gets no backup, unless the settings ask for its marker: then it is written as
// the desktop program writes it. An archive's empty lines are no reason to write it.
TEST_F(CleanFileTest, AFileWithNothingToRemoveIsWrittenOnlyWhenItsMarkerIsAskedFor) {
  // With backups on, the unmarked rounds show that an unwritten file gets none, and the marked
  // rounds that a written one does.
  options_.keepOldFile = true;
  const std::string archiveHead =
      "Content-Type: text/html;\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
  const std::string archiveTail = "\r\n------=_NextPart_0--\r\n";
  const struct {
    std::string name;
    std::string text;
    // The bytes expected when the marker is asked for. In the archive the marker goes to the end
    // of the HTML part, before the boundary line and not at the end of the file, and the empty
    // line between the two paragraphs goes.
    std::string marked;
  } cases[] = {
      {"about.html", "<p>About us</p>\r\n", "<p>About us</p>\r\n<!--Carvemontrix-->"},
      {"saved.mht", archiveHead + "<p>a</p>\r\n\r\n<p>b</p>" + archiveTail,
       archiveHead + "<p>a</p>\r\n<p>b</p><!--Carvemontrix-->\r\n" + archiveTail},
  };
  for (const bool mark : {false, true}) {
    settings_.markNothingFound = mark;
    for (const auto& c : cases) {
      const std::string label = c.name + (mark ? " marked" : "");
      const std::string path = folder_.Write(c.name, c.text);
      // Candidate 0 is the name a new run claims first, here "about.old" or "saved.old". Planting
      // "earlier" under it shows whether the step touched it. FileNameOf is needed because the
      // folder's Write takes a name, not a full path.
      const std::string old = folder_.Write(FileNameOf(BackupNameCandidate(path, 0)), "earlier");
      // Set an hour back so that a rewrite shows as a different time, however coarse the file
      // system's clock is.
      const auto time = fs::last_write_time(path) - std::chrono::hours(1);
      fs::last_write_time(path, time);
      // files_ counts calls over the whole test, so the count from before the step is subtracted
      // to get the commits of this step alone.
      const std::size_t commits = files_.CallCount(FileOperation::CommitTemp);
      // Each round has to be a new run, or a name claimed in an earlier round could push the
      // backup off the planted ".old".
      const FileReport report = CleanInNewRun(path);
      EXPECT_EQ(report.result, FileResult::NothingFound) << label;
      EXPECT_EQ(report.removed.Total(), 0u) << label;
      EXPECT_EQ(report.written, mark) << label;
      const std::string& now = mark ? c.marked : c.text;
      EXPECT_EQ(folder_.Read(c.name), now) << label;
      EXPECT_EQ(report.sizeAfter, now.size()) << label;
      EXPECT_EQ(report.backupPath, mark ? old : "") << label;
      EXPECT_EQ(folder_.Read(FileNameOf(old)), mark ? c.text : "earlier") << label;
      // Two commits when marked: one puts the backup in place and one the page. An unwritten file
      // needs none.
      EXPECT_EQ(files_.CallCount(FileOperation::CommitTemp) - commits, mark ? 2u : 0u) << label;
      if (!mark) {
        EXPECT_EQ(fs::last_write_time(path), time) << label;
      }
    }
  }
}

// A marked file may still hold fragments: an earlier version marked pages whose injection stood
// at the first character, and an attacker can write the marker.
TEST_F(CleanFileTest, LookingInsideAMarkedFileCountsWhatItStillHoldsAndWritesNothing) {
  const struct {
    std::string name;
    std::string text;
    FragmentCounts held;
  } cases[] = {
      {"skimmed.html", "<script>skim()</script><p>http://x</p><!--Carvemontrix-->", {0, 1, 0, 1}},
      {"framed.htm", "<iframe a></iframe><iframe b></iframe>" + kAlreadyCleaned, {2, 0, 0, 0}},
      {"clean.html", kAlreadyCleaned, {0, 0, 0, 0}},
      {"saved.mht",
       "Content-Type: text/html;\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
       "<iframe src=x></iframe><noscript>n</noscript><p>x</p><!--Carvemontrix-->\r\n"
       "------=_NextPart_0--\r\n",
       {1, 0, 1, 0}},
  };
  // The same files go through with the setting off and on, so the two rounds may differ in
  // stillHolds and in nothing else.
  for (const bool lookInside : {false, true}) {
    settings_.lookInsideMarked = lookInside;
    for (const auto& c : cases) {
      const std::string path = folder_.Write(c.name, c.text);
      const FileReport report = Clean(path);
      EXPECT_EQ(report.result, FileResult::AlreadyCleaned) << c.name;
      // What a marked file holds is told in stillHolds alone; removed stays zero because nothing
      // was taken out.
      EXPECT_EQ(report.removed.Total(), 0u) << c.name;
      // With the setting off the counts stay zero even for files that do hold fragments, so zeros
      // there do not mean that a marked file was looked through.
      const FragmentCounts held = lookInside ? c.held : FragmentCounts{};
      EXPECT_EQ(report.stillHolds.iframe, held.iframe) << c.name;
      EXPECT_EQ(report.stillHolds.script, held.script) << c.name;
      EXPECT_EQ(report.stillHolds.noscript, held.noscript) << c.name;
      EXPECT_EQ(report.stillHolds.http, held.http) << c.name;
      EXPECT_EQ(report.sizeAfter, c.text.size()) << c.name;
      EXPECT_EQ(folder_.Read(c.name), c.text) << c.name;
      EXPECT_EQ(progress_.values.back(), 0) << c.name;
    }
  }
  // Checked once after the loops, which covers all eight steps, since files_ keeps its record
  // between them.
  EXPECT_FALSE(files_.Called(FileOperation::CreateTempBeside));
  EXPECT_FALSE(files_.Called(FileOperation::WriteFile));
}

// An archive's marked HTML part is passed over while its other parts are cleaned; looked
// inside, the archive as the step leaves it says what that part still holds, and what is
// written stays the same.
TEST_F(CleanFileTest, LookingInsideAnArchiveCountsWhatItsMarkedPartsStillHold) {
  // The empty line ends the archive's own headers; the boundary "b" declared here is what the
  // "--b" and "--b--" lines below refer to.
  const std::string head =
      "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=b\r\n\r\n";
  const std::string part =
      "--b\r\nContent-Type: text/html\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
  // This part comes first and carries its own marker, so its script stays in place whatever
  // happens to the part after it.
  const std::string marked = part + "<script>s()</script><p>old</p><!--Carvemontrix-->\r\n";
  const std::string end = "--b--\r\n";
  const struct {
    std::string fresh;  // the other part's body
    FileResult result;
    // In the cleaned case the marker and a line break are added to this part alone. In the other
    // case the body stays as it was, because markNothingFound is off and the archive is not
    // written.
    std::string written;  // what becomes of that body
  } cases[] = {
      {"<p>new</p><iframe></iframe>", FileResult::Cleaned, "<p>new</p><!--Carvemontrix-->\r\n"},
      {"<p>new</p>", FileResult::NothingFound, "<p>new</p>"},
  };
  for (const auto& c : cases) {
    for (const bool lookInside : {false, true}) {
      settings_.lookInsideMarked = lookInside;
      settings_.markNothingFound = false;
      // Written afresh each round, since the step before may have cleaned the archive and would
      // leave nothing to find.
      const std::string path =
          folder_.Write("saved.mht", head + marked + part + c.fresh + "\r\n" + end);
      const FileReport report = Clean(path);
      EXPECT_EQ(report.result, c.result) << c.fresh;
      // The one script of the marked part. The iframe of the fresh part is not counted here: it
      // has been removed by the time the archive is looked through.
      EXPECT_EQ(report.stillHolds.script, lookInside ? 1u : 0u) << c.fresh;
      // The total equals the script count, so the other three counts are zero.
      EXPECT_EQ(report.stillHolds.Total(), report.stillHolds.script) << c.fresh;
      // The expected bytes do not depend on lookInside: looking inside adds to the report and
      // changes nothing that is written.
      EXPECT_EQ(folder_.Read("saved.mht"), head + marked + part + c.written + "\r\n" + end)
          << c.fresh;
    }
  }
}

TEST_F(CleanFileTest, MissingWhenThePathNamesNoFile) {
  // A folder whose name looks like a page's, so the name alone cannot decide what is cleaned.
  fs::create_directories(folder_.path() / "pages.htm");
  const struct {
    std::string name;
    std::string error;
  } cases[] = {
      {"gone.html", "no such file"},
      {"pages.htm", "is a folder"},
  };
  for (const auto& c : cases) {
    const FileReport report = Clean(folder_.File(c.name));
    EXPECT_EQ(report.result, FileResult::Missing) << c.name;
    EXPECT_EQ(report.error, c.error) << c.name;
    // sizeAfter is optional and stays unset when there is no file to give a size for, which keeps
    // this apart from an empty file of size 0.
    EXPECT_FALSE(report.sizeAfter) << c.name;
  }
  // Both paths are turned down on what the system says of them, before any read is tried.
  EXPECT_FALSE(files_.Called(FileOperation::ReadFile));
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"pages.htm"});
}

TEST_F(CleanFileTest, AnUnreadableFileIsNeverWritten) {
  options_.keepOldFile = true;
  const std::string path = folder_.Write("index.html", kInfected);
  files_.Fail(FileOperation::ReadFile, "index.html", "Permission denied");
  const FileReport report = Clean(path);
  EXPECT_EQ(report.result, FileResult::Failed);
  EXPECT_EQ(report.error, "cannot read: Permission denied");
  // The size is known although the read failed, so it does not depend on having the contents.
  EXPECT_EQ(report.sizeBefore, kInfected.size());
  EXPECT_FALSE(report.sizeAfter);
  EXPECT_EQ(folder_.Read("index.html"), kInfected);
  // With keepOldFile on, these checks also cover the backup: a text that could not be read must
  // not end up in a ".old" either.
  EXPECT_FALSE(files_.Called(FileOperation::CreateTempBeside));
  EXPECT_FALSE(files_.Called(FileOperation::WriteFile));
  EXPECT_FALSE(files_.Called(FileOperation::CommitTemp));
}

TEST_F(CleanFileTest, AFileLongerThanTheBufferHoldsIsNotWritten) {
  // The page has 131 bytes, so a limit of 10 makes the load into the buffer fail although the file
  // itself reads well.
  buffer_.SetTextLimit(10);
  const std::string path = folder_.Write("index.html", kInfected);
  const FileReport report = Clean(path);
  EXPECT_EQ(report.result, FileResult::Failed);
  // rfind with position 0 matches at the start only, so this checks the prefix and leaves the
  // buffer's own reason open.
  EXPECT_EQ(report.error.rfind("cannot read: ", 0), 0u) << report.error;
  EXPECT_EQ(folder_.Read("index.html"), kInfected);
}

// Every way the write can fail leaves the old file whole, leaves no temporary file behind and
// says why.
TEST_F(CleanFileTest, AFailedWriteLeavesTheOldFileWhole) {
  // One case for each stage of a replacement: making the temporary file, filling it, and renaming
  // it over the page. The first two are reported as "cannot write", the last as "cannot replace".
  const struct {
    FileOperation operation;
    const char* reason;
    const char* error;
  } cases[] = {
      {FileOperation::CreateTempBeside, "Permission denied",
       "cannot write: cannot create a temporary file in its folder: Permission denied"},
      {FileOperation::WriteFile, "No space left on device",
       "cannot write: No space left on device"},
      {FileOperation::CommitTemp, "Input/output error", "cannot replace: Input/output error"},
  };
  for (const auto& c : cases) {
    // A new folder, file layer and buffer for each case, so that a failure set for one stage does
    // not reach the next case.
    TempFolder folder;
    FaultyFileSystem files(*system_);
    MemoryEditBuffer buffer;
    // The failure is keyed to the page's name, although the operation works on a temporary file
    // that stands in for it.
    files.Fail(c.operation, "index.html", c.reason);
    const std::string path = folder.Write("index.html", kInfected);
    const FileReport report =
        CleanFileAtPath(files, path, options_, buffer, progress_, backups_, settings_);
    EXPECT_EQ(report.result, FileResult::Failed) << c.error;
    EXPECT_EQ(report.error, c.error);
    EXPECT_FALSE(report.sizeAfter);
    EXPECT_EQ(folder.Read("index.html"), kInfected) << c.error;
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"index.html"}) << c.error;
  }
}

TEST_F(CleanFileTest, ABackupHoldsTheTextAsLoaded) {
  options_.keepOldFile = true;
  const std::string path = folder_.Write("index.html", kInfected);
  const FileReport report = Clean(path);
  EXPECT_EQ(report.result, FileResult::Cleaned);
  EXPECT_EQ(report.backupPath, folder_.File("index.old"));
  EXPECT_EQ(folder_.Read("index.old"), kInfected);
  EXPECT_EQ(folder_.Read("index.html"), kCleaned);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"index.html", "index.old"}));
}

// A second run over a cleaned page must not replace its ".old", which holds the original.
TEST_F(CleanFileTest, ALaterRunKeepsTheBackupOfTheOriginal) {
  options_.keepOldFile = true;
  const std::string path = folder_.Write("index.html", kInfected);
  // ASSERT, because the second run proves nothing unless the first one has made the backup.
  ASSERT_EQ(CleanInNewRun(path).result, FileResult::Cleaned);
  // The new run could claim "index.old" again. The original survives because the marker ends the
  // step before a backup is written.
  const FileReport second = CleanInNewRun(path);
  EXPECT_EQ(second.result, FileResult::AlreadyCleaned);
  EXPECT_TRUE(second.backupPath.empty());
  EXPECT_EQ(folder_.Read("index.old"), kInfected);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"index.html", "index.old"}));
}

TEST_F(CleanFileTest, NoBackupIsLeftForAFileThatIsNotRewritten) {
  options_.keepOldFile = true;
  folder_.Write("index.html", kAlreadyCleaned);
  // Asking for backups is not enough to get one: it is made for a file that is about to be
  // replaced.
  EXPECT_EQ(Clean(folder_.File("index.html")).result, FileResult::AlreadyCleaned);
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"index.html"});
}

TEST_F(CleanFileTest, AFailedBackupStopsTheStepBeforeTheFileIsTouched) {
  options_.keepOldFile = true;
  const struct {
    FileOperation operation;
    // The part of the message after the backup's path. Creating the temporary file adds its own
    // words in front of the system's reason, the other two stages pass the reason on bare.
    std::string reason;
  } cases[] = {
      {FileOperation::CreateTempBeside,
       "cannot create a temporary file in its folder: Permission denied"},
      {FileOperation::WriteFile, "Permission denied"},
      {FileOperation::CommitTemp, "Permission denied"},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    FaultyFileSystem files(*system_);
    MemoryEditBuffer buffer;
    // Keyed to the backup's name, so the page's own write would succeed. Had the step gone on
    // after the failed backup, the page would be cleaned and the check of its bytes would fail.
    files.Fail(c.operation, "index.old", "Permission denied");
    const std::string path = folder.Write("index.html", kInfected);
    BackupNames backups;
    const FileReport report =
        CleanFileAtPath(files, path, options_, buffer, progress_, backups, settings_);
    const std::string error =
        "cannot write the backup " + folder.File("index.old") + ": " + c.reason;
    EXPECT_EQ(report.result, FileResult::Failed);
    EXPECT_EQ(report.error, error);
    // backupPath names a backup that exists, so it stays empty when writing it failed; the
    // intended path appears in the error text instead.
    EXPECT_TRUE(report.backupPath.empty());
    EXPECT_EQ(folder.Read("index.html"), kInfected) << error;
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"index.html"}) << error;
  }
}

// A ".old" from an earlier run is replaced before the file is, as a successful step would have
// replaced it; when the file's replacement then fails, the report says where the copy is.
TEST_F(CleanFileTest, AFailedReplaceOverAnEarlierBackupSaysWhereTheCopyIs) {
  options_.keepOldFile = true;
  // This fails the page's rename alone; the backup's commit before it goes through and has already
  // replaced the earlier ".old".
  files_.Fail(FileOperation::CommitTemp, "index.html", "Input/output error");
  const std::string path = folder_.Write("index.html", kInfected);
  folder_.Write("index.old", "<p>an earlier original</p>");
  const FileReport report = Clean(path);
  EXPECT_EQ(report.result, FileResult::Failed);
  EXPECT_EQ(report.error, "cannot replace: Input/output error (the file is unchanged; " +
                              folder_.File("index.old") + " holds a copy of it)");
  // Set although the step failed: the earlier ".old" cannot be brought back, so the copy stays and
  // is reported. Without an earlier ".old" the new backup is taken away again and the path stays
  // empty.
  EXPECT_EQ(report.backupPath, folder_.File("index.old"));
  EXPECT_EQ(folder_.Read("index.html"), kInfected);
  EXPECT_EQ(folder_.Read("index.old"), kInfected);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"index.html", "index.old"}));
}

// What a step run by `clean` reported: its result and its error.
struct StepOutcome {
  // The result and the error are all that is carried over from the child process; the other fields
  // of the report are lost there.
  FileResult result;
  std::string error;
};

// Runs `clean` as a user who may not write a read-only file: root may write any file, so when the
// tests run as root the step runs in a child as nobody, who is given `folder` and what is in it.
StepOutcome CleanAsOrdinaryUser([[maybe_unused]] const TempFolder& folder,
                                const std::function<FileReport()>& clean) {
#ifndef _WIN32
  if (::geteuid() == 0) {
    constexpr uid_t kNobody = 65534;
    // The child has to own the folder to create and rename files in it. The iterator does not
    // yield the folder itself, hence the separate chown after the loop; lchown changes a link and
    // not its target.
    for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
      EXPECT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
    EXPECT_EQ(::chown(folder.path().c_str(), kNobody, kNobody), 0);
    // The child works on its own copy of memory, so its report has to come back through a pipe:
    // end 0 is read by the parent, end 1 written by the child.
    int channel[2];
    if (::pipe(channel) != 0) return {FileResult::Failed, "no pipe"};
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(channel[0]);
      // The order matters: after setuid the process no longer has the right to change its groups.
      // _exit ends the child at once, so it does not go on to run the rest of the tests or their
      // cleanup.
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
        ::_exit(2);
      const FileReport report = clean();
      // Sent as the number of the result, one space, and the error, which may be empty or hold
      // spaces of its own.
      const std::string said = std::to_string(static_cast<int>(report.result)) + " " + report.error;
      const bool sent =
          ::write(channel[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
      ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    std::string said;
    char piece[256];
    // Reads until the end of the stream, which comes when no write end is open any more. That is
    // why the parent closes its own write end first; with it open this loop would wait forever.
    for (ssize_t got; (got = ::read(channel[0], piece, sizeof piece)) > 0;) said.append(piece, got);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Status 0 means that the report was sent whole, 1 that it was not, and 2 that the child could
    // not give up its rights.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Splitting at the first space leaves the spaces inside the error alone.
    const std::size_t space = said.find(' ');
    if (space == std::string::npos) return {FileResult::Failed, "the child said nothing"};
    return {static_cast<FileResult>(std::stoi(said.substr(0, space))), said.substr(space + 1)};
  }
#endif
  // Reached by a user who is not root, and on Windows, where the step runs in this process.
  const FileReport report = clean();
  return {report.result, report.error};
}

// A read-only file is refused before anything is written, whatever the system's rename allows:
// an earlier writable ".old" keeps its bytes and its mode, and no new one is left.
TEST_F(CleanFileTest, AReadOnlyFileIsRefusedBeforeItsBackupIsWritten) {
  const std::string earlier = "<p>an earlier original</p>";
  for (const bool earlierBackup : {false, true}) {
    SCOPED_TRACE(earlierBackup ? "with an earlier .old" : "without a .old");
    options_.keepOldFile = true;
    TempFolder folder;
    const std::string path = folder.Write("index.html", kInfected);
    if (earlierBackup) folder.Write("index.old", earlier);
    // All three write bits go, so neither the owner, the group nor anyone else may write the page.
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const std::map<std::string, std::string> before = folder.Snapshot();
    const fs::perms pageMode = fs::status(path).permissions();
    // Without an earlier ".old" this does not throw: status gives "not found" for a missing path.
    // The value is compared below only when the file was there.
    const fs::perms backupMode = fs::status(folder.File("index.old")).permissions();

    const StepOutcome outcome = CleanAsOrdinaryUser(folder, [&] {
      BackupNames backups;
      return CleanFileAtPath(files_, path, options_, buffer_, progress_, backups, settings_);
    });
    EXPECT_EQ(outcome.result, FileResult::Failed);
    EXPECT_EQ(outcome.error.rfind("cannot replace: the file is read-only: ", 0), 0u)
        << outcome.error;
    // The error must not point to a copy, because the refusal comes before any backup is made.
    EXPECT_EQ(outcome.error.find("holds a copy"), std::string::npos) << outcome.error;
    EXPECT_EQ(folder.Snapshot(), before);
    EXPECT_EQ(fs::status(path).permissions(), pageMode);
    if (earlierBackup) {
      EXPECT_EQ(fs::status(folder.File("index.old")).permissions(), backupMode);
    }
    // Made writable again before the folder is removed, since Windows can refuse to delete a
    // read-only file.
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
  }
}

TEST_F(CleanFileTest, TheBackupStaysInTheFileOwnFolder) {
  options_.keepOldFile = true;
  const std::string path = folder_.Write("www.example.com/readme", kInfected);
  const FileReport report = Clean(path);
  EXPECT_EQ(report.result, FileResult::Cleaned);
  EXPECT_EQ(report.backupPath, folder_.File("www.example.com/readme.old"));
  EXPECT_EQ(folder_.Read("www.example.com/readme.old"), kInfected);
  // Names lists the top level, so this shows that nothing was put beside the folder.
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"www.example.com"});
}

TEST_F(CleanFileTest, PagesSharingAStemKeepSeparateBackups) {
  options_.keepOldFile = true;
  // The different endings let the checks below tell which page each backup came from.
  const std::string htm = folder_.Write("index.htm", kInfected + "htm");
  const std::string html = folder_.Write("index.html", kInfected + "html");
  EXPECT_EQ(Clean(htm).backupPath, folder_.File("index.old"));
  // The second page of the run finds "index.old" taken and keeps its full name before ".old".
  // Cleaned in the other order, the two pages would swap kinds of name.
  EXPECT_EQ(Clean(html).backupPath, folder_.File("index.html.old"));
  EXPECT_EQ(folder_.Read("index.old"), kInfected + "htm");
  EXPECT_EQ(folder_.Read("index.html.old"), kInfected + "html");
}

TEST_F(CleanFileTest, DispatchesByTheExtensionOfTheFileOwnName) {
  // Only the archive cleaner collapses empty lines and closes the text with a line break. The
  // text holds nothing to remove, and the step marks it as the desktop program does.
  const std::string text = "a\r\n\r\nb";
  const std::string asPage = text + "<!--Carvemontrix-->";
  // The empty line is gone, the marker stands after the "b", and a line break closes the text.
  const std::string asArchive = "a\r\nb<!--Carvemontrix-->\r\n";
  // The extension is matched without regard to case and taken from the file's own name:
  // "old.mht/readme" is a page although its folder ends in ".mht", and "mht" has no dot and so no
  // extension.
  const struct {
    std::string name;
    std::string cleaned;
  } cases[] = {
      {"report.MHT", asArchive}, {"saved.mht", asArchive},  {"Saved.mHt", asArchive},
      {"notes.txt", asPage},     {"page.shtml", asPage},    {"index.htm", asPage},
      {"page.mhtml", asArchive}, {"Page.MHTML", asArchive}, {"old.mht/readme", asPage},
      {"mht", asPage},
  };
  for (const auto& c : cases) {
    const std::string path = folder_.Write(c.name, text);
    // Both cleaners report the same result for this text, so the bytes written are what tells
    // which one ran.
    EXPECT_EQ(Clean(path).result, FileResult::NothingFound) << c.name;
    EXPECT_EQ(folder_.Read(c.name), c.cleaned) << c.name;
  }
}

TEST_F(CleanFileTest, AnArchiveInAnEncodingWeDoNotCleanIsLeftAlone) {
  options_.keepOldFile = true;
  // The HTML part is declared as 8bit, and it does hold an iframe, so a step that cleaned it
  // anyway would change the bytes.
  const std::string archive =
      "MIME-Version: 1.0\r\n\r\n------=_NextPart_000\r\n"
      "Content-Type: text/html; charset=\"utf-8\"\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
      "<html><iframe src=x></iframe></html>\r\n------=_NextPart_000--\r\n";
  const std::string path = folder_.Write("saved.mht", archive);
  const FileReport report = Clean(path);
  // A verdict of its own: the archive is neither cleaned nor failed, so the error stays empty and
  // sizeAfter gives the unchanged size.
  EXPECT_EQ(report.result, FileResult::NotApplicable);
  EXPECT_EQ(report.sizeAfter, archive.size());
  EXPECT_TRUE(report.error.empty());
  EXPECT_EQ(folder_.Read("saved.mht"), archive);
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"saved.mht"});
}

// File kinds and permission bits that only POSIX systems have.
#ifndef _WIN32
TEST_F(CleanFileTest, APipeIsNotAFileToClean) {
  // Reading it would wait for a writer forever.
  ASSERT_EQ(::mkfifo(folder_.File("pipe.html").c_str(), 0600), 0);
  const FileReport report = Clean(folder_.File("pipe.html"));
  EXPECT_EQ(report.result, FileResult::Missing);
  EXPECT_EQ(report.error, "not a regular file");
  // A read would block, so the kind of file has to be settled before it.
  EXPECT_FALSE(files_.Called(FileOperation::ReadFile));
}

TEST_F(CleanFileTest, ReplacingKeepsThePermissionBits) {
  for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0755)}) {
    options_.keepOldFile = true;
    TempFolder folder;
    const std::string path = folder.Write("page.shtml", kInfected);
    fs::permissions(path, mode);
    BackupNames backups;
    const FileReport report =
        CleanFileAtPath(files_, path, options_, buffer_, progress_, backups, settings_);
    ASSERT_EQ(report.result, FileResult::Cleaned);
    // The page is replaced by a new file renamed over it, which has the old mode only because the
    // step carries it over.
    EXPECT_EQ(fs::status(path).permissions(), mode);
    // The backup holds the same text as the page did, so a page with mode 0600 must not become
    // readable to others through its ".old".
    EXPECT_EQ(fs::status(report.backupPath).permissions(), mode);
  }
}

TEST_F(CleanFileTest, ASymbolicLinkIsCleanedThroughAndStaysALink) {
  options_.keepOldFile = true;
  const std::string target = folder_.Write("data/shared.html", kInfected);
  fs::create_directory(folder_.File("site"));
  // The link's text is relative to the folder "site" that holds it, not to the folder the test
  // runs in.
  fs::create_symlink("../data/shared.html", folder_.File("site/index.html"));
  const FileReport report = Clean(folder_.File("site/index.html"));
  ASSERT_EQ(report.result, FileResult::Cleaned) << report.error;
  EXPECT_TRUE(fs::is_symlink(folder_.File("site/index.html")));
  // The text of the link is compared too, since a link made anew could lead to the same file by
  // another path.
  EXPECT_EQ(fs::read_symlink(folder_.File("site/index.html")), "../data/shared.html");
  EXPECT_EQ(folder_.Read("data/shared.html"), kCleaned);
  // The backup belongs to the file that was rewritten, beside it.
  EXPECT_EQ(report.backupPath, folder_.File("site/../data/shared.old"));
  EXPECT_EQ(folder_.Read("data/shared.old"), kInfected);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"data", "site"}));
}

// A scan's listing says a page is a regular file, and the step opens it without looking again:
// whatever took the page's place since is never read, holds nothing up and is reported for
// what it is, and a link there is followed only under the link rule.
TEST_F(CleanFileTest, WhatTookAListedPagesPlaceIsNeverReadAndIsReportedForWhatItIs) {
  constexpr uid_t kOtherUser = 65534;
  struct SwapCase {
    const char* what;
    // Called once the listed page has been removed, and puts something else under the same name.
    std::function<void(const std::string& page)> swap;
    FileResult result;
    std::string error;  // empty: none
  };
  std::vector<SwapCase> cases = {
      {"a FIFO with a writer",
       [](const std::string& page) { ASSERT_EQ(::mkfifo(page.c_str(), 0600), 0); },
       FileResult::Missing, "not a regular file"},
      {"a folder", [](const std::string& page) { fs::create_directory(page); }, FileResult::Missing,
       "is a folder"},
      {"a socket",
       [](const std::string& page) {
         const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // The path must be shorter than sun_path so that a zero byte is left to end it; copy adds
         // none, and the zeroed address provides it.
         ASSERT_LT(page.size(), sizeof address.sun_path);
         page.copy(address.sun_path, page.size());
         // Binding creates the socket's file at the path. Closing the listener afterwards does not
         // remove that file, so it is still there when the step runs.
         ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         ::close(listener);
       },
       FileResult::Missing, "not a regular file"},
      {"our own link to another page",
       [](const std::string& page) { fs::create_symlink("other.html", page); }, FileResult::Cleaned,
       ""},
  };
  // Giving a link to another user and making a device both need root, so these cases are added
  // only then.
  if (::geteuid() == 0) {
    cases.push_back({"another user's link to our page",
                     [](const std::string& page) {
                       fs::create_symlink("other.html", page);
                       // lchown changes the owner of the link itself. The page it leads to still
                       // belongs to user 0, who runs the test, and that difference in owner is
                       // what the step refuses.
                       ASSERT_EQ(::lchown(page.c_str(), kOtherUser, kOtherUser), 0);
                     },
                     FileResult::Failed,
                     "symbolic link owned by user 65534 leads to a file of user 0; not followed"});
    cases.push_back({"a device",
                     [](const std::string& page) {
                       ASSERT_EQ(::mknod(page.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
                     },
                     FileResult::Missing, "not a regular file"});
  }
  for (const SwapCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    FaultyFileSystem files(*system_);
    const std::string page = folder.Write("page.html", kInfected);
    ScanResults found;
    // The scan has to run while the page is still an ordinary file, so that its listing is out of
    // date by the time the step uses it.
    ScanFolder(files, folder.path().string(), {}, found);
    ASSERT_EQ(found.files.size(), 1u);
    ASSERT_EQ(found.files[0].listed, ListedAs::RegularFile);
    // Removed first, because making a FIFO, link, socket, folder or device fails when the name is
    // taken.
    fs::remove(page);
    // Added after the scan, which is expected to find exactly one file.
    folder.Write("other.html", kInfected);
    c.swap(page);
    // A writer's bytes wait in the FIFO; reading them would be cleaning what the writer sends.
    const int writer = fs::is_fifo(page) ? ::open(page.c_str(), O_RDWR | O_NONBLOCK) : -1;
    if (writer >= 0) {
      ASSERT_EQ(::write(writer, kInfected.data(), kInfected.size()),
                static_cast<ssize_t>(kInfected.size()));
    }
    // Taken after the swap, so it shows the folder as the step finds it.
    const std::map<std::string, std::string> before = folder.Snapshot();
    std::shared_ptr<Folder> opened;
    ASSERT_TRUE(found.files[0].folder->Open(opened));
    BackupNames backups;
    // Goes through the opened folder with the name and kind from the scan, as a run over a folder
    // does, and not through CleanFileAtPath, which starts from a path alone.
    const FileReport report = CleanFile(*opened, found.files[0].name, found.files[0].listed, page,
                                        options_, buffer_, progress_, backups, settings_);
    EXPECT_EQ(report.result, c.result) << report.error;
    EXPECT_EQ(report.error, c.error);
    if (c.result == FileResult::Cleaned) {
      // The link leads to "other.html", so that is the file rewritten, and the name of the page is
      // still a link.
      EXPECT_EQ(folder.Read("other.html"), kCleaned);
      EXPECT_TRUE(fs::is_symlink(page));
    } else {
      EXPECT_EQ(folder.Snapshot(), before);
      EXPECT_FALSE(files.Called(FileOperation::ReadFile));
      EXPECT_FALSE(files.Called(FileOperation::CreateTempBeside));
    }
    if (writer >= 0) {
      // One byte larger than what was put in, so a count of exactly 131 shows that the step
      // neither took bytes from the FIFO nor added any.
      std::string waiting(kInfected.size() + 1, '\0');
      EXPECT_EQ(::read(writer, waiting.data(), waiting.size()),
                static_cast<ssize_t>(kInfected.size()));
      ::close(writer);
    }
  }
}

TEST_F(CleanFileTest, AFileWithSeveralHardLinksIsRefusedAndKeptWhole) {
  const std::string path = folder_.Write("index.html", kInfected);
  // Renaming a new file over one name would part the two: "index.html" would be cleaned while
  // "copy.html" kept the old bytes.
  fs::create_hard_link(path, folder_.File("copy.html"));
  const FileReport report = Clean(path);
  EXPECT_EQ(report.result, FileResult::Failed);
  EXPECT_EQ(report.error.rfind("has 2 hard links; ", 0), 0u) << report.error;
  EXPECT_EQ(folder_.Read("index.html"), kInfected);
  // The count shows that both names still lead to the same file.
  EXPECT_EQ(fs::hard_link_count(path), 2u);
  EXPECT_FALSE(files_.Called(FileOperation::CreateTempBeside));
}

// Changes the page while its cleaned text is being written, as another program might.
class ChangesThePageMeanwhile final : public ForwardingFileSystem {
 public:
  // The change is given the full path of the page and runs when a temporary file is made for it.
  ChangesThePageMeanwhile(FileSystem& inner, std::function<void(const std::string&)> change)
      : ForwardingFileSystem(inner), change_(std::move(change)) {}

 protected:
  std::unique_ptr<TempFile> WrapTemp(std::unique_ptr<TempFile> temp, Folder& in,
                                     const std::string& name) override {
    // The name is that of the file to be replaced, not of the temporary one, so the extension
    // tells the page from its ".old".
    if (ExtensionOf(name) == ".html") change_(JoinPath(in.path(), name));  // not for the backup
    return ForwardingFileSystem::WrapTemp(std::move(temp), in, name);
  }

 private:
  std::function<void(const std::string&)> change_;
};

TEST_F(CleanFileTest, AFileChangedWhileBeingCleanedIsLeftAsItIs) {
  const struct {
    const char* what;
    std::function<void(const std::string&)> change;
    // What the page must hold afterwards: the other program's bytes, which for the last two cases
    // equal the old ones.
    std::string after;
  } cases[] = {
      {"appended to", [](const std::string& path) { std::ofstream(path, std::ios::app) << "!"; },
       kInfected + "!"},
      {"replaced by another file",
       [](const std::string& path) {
         // The new file has the same bytes, so comparing contents would not notice it; the step
         // has to see that another file stands under the name.
         std::ofstream(path + ".new") << kInfected;
         fs::rename(path + ".new", path);
       },
       kInfected},
      {"touched",
       [](const std::string& path) {
         // Neither the bytes nor the file differ here. The later time alone is enough for the step
         // to give up.
         fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
       },
       kInfected},
  };
  for (const auto& c : cases) {
    options_.keepOldFile = true;
    TempFolder folder;
    const std::string path = folder.Write("index.html", kInfected);
    ChangesThePageMeanwhile files(*system_, c.change);
    MemoryEditBuffer buffer;
    BackupNames backups;
    const FileReport report =
        CleanFileAtPath(files, path, options_, buffer, progress_, backups, settings_);
    EXPECT_EQ(report.result, FileResult::Failed) << c.what;
    EXPECT_EQ(report.error, kChangedWhileCleaning) << c.what;
    EXPECT_EQ(folder.Read("index.html"), c.after) << c.what;
    // Neither the temporary file nor a backup is left.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"index.html"}) << c.what;
  }
}

// Notes every removal the cleaner reports, with the text the buffer holds there.
class RemovalLog final : public FragmentObserver {
 public:
  void TextBegins(CleanedText, EditBuffer&) override { entries.push_back("begin"); }
  void FragmentRemoved(const Fragment& fragment) override {
    // Called before the fragment leaves the buffer, so its text can still be read. The start is
    // its place in the text as it stands then, with the earlier removals already done.
    entries.push_back(std::to_string(fragment.start) + ":" + fragment.Text());
  }
  std::vector<std::string> entries;
};

TEST_F(CleanFileTest, AnObserverHearsOfEveryRemoval) {
  const std::string path = folder_.Write("index.html", kInfected);
  RemovalLog log;
  // Both the log and this array have to live until Clean has returned, since the step calls the
  // observer through them.
  FragmentObserver* const observers[] = {&log};
  settings_.listeners.observers = observers;
  ASSERT_EQ(Clean(path).result, FileResult::Cleaned);
  EXPECT_EQ(log.entries, (std::vector<std::string>{
                             "begin", "6:<iframe src=http://x></iframe>", "6:<script>go()</script>",
                             "6:<noscript>n</noscript>", "14:http://", "30:http://"}));
}
#endif

// A file whose bytes someone changes while the step has them: it tells so through its watch
// (a writer came) or, unwatched, reads differently the next time.
class WrittenWhileRead final : public ForwardingFileSystem {
 public:
  WrittenWhileRead(FileSystem& inner, bool watched)
      : ForwardingFileSystem(inner), watched_(watched) {}

 protected:
  std::unique_ptr<OpenedFile> WrapFile(std::unique_ptr<OpenedFile> file, Folder&,
                                       const std::string&) override {
    return std::make_unique<File>(std::move(file), watched_);
  }

 private:
  class File final : public ForwardingOpenedFile {
   public:
    File(std::unique_ptr<OpenedFile> inner, bool watched)
        : ForwardingOpenedFile(std::move(inner)), watched_(watched) {}
    // Says whether a watch was set up through the parameter and returns Ok either way, so a file
    // that cannot be watched is not an error and the step turns to a second reading.
    IoStatus WatchForWriters(bool& watched) override {
      watched = watched_;
      return IoStatus::Ok();
    }
    // With a watch a writer has come from the start; without one this says nothing, and the later
    // readings have to tell.
    bool WriterCame() const override { return watched_; }
    IoStatus ReadAll(std::string& contents) override {
      const IoStatus read = ForwardingOpenedFile::ReadAll(contents);
      // The first reading gives the true bytes and each later one has the extra paragraph. The
      // file on disk does not change, so its size and times give no hint.
      if (reads_++ > 0) contents += "<p>edited</p>";
      return read;
    }
    // Offers no mapping, so the step has to get the bytes through ReadAll, where the change is
    // played.
    std::unique_ptr<FileMapping> Map() override { return nullptr; }

   private:
    bool watched_;
    // Counted for each opened file, so the second reading has to go through the same opened file
    // to differ.
    int reads_ = 0;
  };

  bool watched_;
};

// Every verdict is about the bytes the file holds: one changed meanwhile is neither replaced
// nor said to be cleaned already or to be left alone, whether a lease or a second reading told.
TEST_F(CleanFileTest, AFileChangedWhileItWasReadGetsNoVerdict) {
  // Left undisturbed, these pages would end as Cleaned, AlreadyCleaned and NotApplicable, so each
  // kind of verdict is tried, including the two that write nothing.
  const struct {
    const char* name;
    std::string bytes;
  } pages[] = {
      {"infected.html", kInfected},
      {"marked.html", kAlreadyCleaned},
      {"saved.mht",
       "MIME-Version: 1.0\r\n\r\n------=_NextPart_000\r\nContent-Type: text/html; "
       "charset=\"utf-8\"\r\nContent-Transfer-Encoding: 8bit\r\n\r\n<html><iframe "
       "src=x></iframe></html>\r\n------=_NextPart_000--\r\n"},
  };
  for (const bool watched : {true, false}) {
    for (const auto& page : pages) {
      SCOPED_TRACE(std::string(page.name) + (watched ? ", watched" : ", read again"));
      TempFolder folder;
      const std::string path = folder.Write(page.name, page.bytes);
      WrittenWhileRead files(*system_, watched);
      BackupNames backups;
      const FileReport report =
          CleanFileAtPath(files, path, options_, buffer_, progress_, backups, settings_);
      EXPECT_EQ(report.result, FileResult::Failed);
      EXPECT_EQ(report.error, kChangedWhileCleaning);
      // The change was only played to the reader, so the bytes on disk must still be the ones the
      // test wrote.
      EXPECT_EQ(folder.Read(page.name), page.bytes);
      EXPECT_EQ(folder.Names(), std::vector<std::string>{page.name});
    }
  }
}

}  // namespace
}  // namespace carvemontrix::test
