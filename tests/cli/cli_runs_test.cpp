// Runs as a site owner names them: a cleaning with --backup-dir says its id, where the
// originals went and the command that undoes it; --list-runs lists the runs of a backup folder;
// a restore counts files, refuses a run the manifest does not hold and, when asked, puts an
// original back over a page changed since, keeping the page so that the restore can be undone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "cli/backup/manifest.h"
#include "cli/report/shown_name.h"
#include "tests/support/cli_program_test.h"
#include "tests/support/tree_snapshot.h"

namespace carvemontrix::test {
namespace {

namespace fs = std::filesystem;

// Takes backup runs through their whole life: a cleaning with a backup folder writes a manifest,
// the tests read run ids and backup paths from it, and those go back to the program in --list-runs
// and --restore. Later runs add their entries after earlier ones, so the first entry belongs to
// the first run and the last to the newest. Pages are compared with constants or with tree
// snapshots taken before a step, to show that a restore gives back the exact bytes and that a
// refusal changes nothing. Shell is used where a printed command or a quoted word must survive a
// real shell.
const std::string kInfected = "<html><iframe src=http://x></iframe><p>a</p></html>";
// What kInfected becomes: the iframe element is gone and the marker stands at the end.
const std::string kCleaned = "<html><p>a</p></html><!--Carvemontrix-->";
// Cleaned in two runs: one that keeps its scripts, then one that takes them too.
const std::string kTwoKinds =
    "<html><iframe src=http://x></iframe><script>s()</script><p>a</p></html>";

class CliRuns : public CliProgramTest {
 protected:
  // Reads the file afresh at each call, so a result kept from before a run does not show that
  // run's entries; call it again after each run whose id is needed.
  ManifestContents Manifest(const std::string& dir = "bk") const {
    return ReadManifest(ReadFile(folder_.path() / dir / std::string(kManifestName)));
  }
  // Gives the form in which the program prints backup folders and roots. The normalising works on
  // the text of the path and does not resolve links.
  std::string Absolute(const std::string& name) const {
    return fs::absolute(folder_.path() / name).lexically_normal().string();
  }
  // Runs a command line as a shell reads it, in the test's folder.
  ProgramResult Shell(const std::string& command) {
    // The command is passed as one argument after -c, so bash does all the splitting and
    // expanding. It has to be bash because ShellWord may write $'...' words, which some plain sh
    // shells do not understand.
    return RunProgram("/bin/bash", {"-c", command}, folder_.path());
  }
};

// The words a shell reads back from what ShellWord wrote are the bytes it was given: a name with
// quotes, blanks, dollars, control bytes or bytes that are not UTF-8 runs as itself.
TEST_F(CliRuns, AShellReadsBackEveryWordAsItsBytes) {
  // The table shows when each form is chosen: a plain path stays bare, blanks, quotes and dollars
  // bring single quotes, and control bytes or bytes that are not UTF-8 bring $'...'. The expected
  // words in raw strings hold backslashes as text, so \x1b there is four characters for the shell
  // to decode. Valid UTF-8, as in the last row, needs no escapes.
  const struct {
    std::string bytes;
    std::string word;
  } cases[] = {
      {"/var/backups/site", "/var/backups/site"},
      {"a b", "'a b'"},
      {"it's", R"('it'\''s')"},
      {"$(touch owned)`touch owned`", "'$(touch owned)`touch owned`'"},
      {"", "''"},
      {"a\nb", R"($'a\nb')"},
      {"\x1b[2J'x\"\\", R"($'\x1b[2J\'x\"\\')"},
      {"caf\xe9", R"($'caf\xe9')"},
      {"caf\xc3\xa9 b", "'caf\xc3\xa9 b'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShellWord(c.bytes), c.word) << c.word;
    // With the format %s printf adds no newline, so the output can be compared byte for byte with
    // what was given.
    const ProgramResult read = Shell("printf %s " + ShellWord(c.bytes));
    EXPECT_EQ(read.out, c.bytes) << c.word;
  }
  // Had the substitution in the fourth row been expanded, touch would have made this file in the
  // folder where Shell runs.
  EXPECT_FALSE(fs::exists(folder_.File("owned")));
}

TEST_F(CliRuns, ACleaningWithABackupFolderEndsWithItsRunAndTheCommandThatUndoesIt) {
  folder_.Write("site/a.html", kInfected);
  folder_.Write("site/b.html", kInfected);
  folder_.Write("site/c.html", "<p>nothing to remove</p>");
  // Taken before the cleaning, so that the undo further down can be compared with the untouched
  // tree.
  const auto original = SnapshotTree(folder_.path() / "site");
  // A backup folder whose name a shell would read otherwise than it stands.
  const std::string dir = "b k'$(touch owned)";
  const ProgramResult cleaned = Run({"-r", "--backup-dir", dir, "site"});
  ASSERT_EQ(cleaned.exitCode, 0) << cleaned.errors;
  // Both entries of this manifest come from the one run, so the first is enough to learn its id.
  // The third page had nothing to remove, which is why the report counts 2 files.
  const std::string run = Manifest(dir).entries.at(0).run;
  // The folder is expected in absolute form, since a relative one would no longer lead to the
  // backups once the command is run from elsewhere.
  const std::string undo =
      "carvemontrix-cli --restore " + ShellWord(Absolute(dir)) + " --run " + run;
  EXPECT_TRUE(cleaned.out.ends_with("run " + run + ": 2 files rewritten, the originals in " +
                                    Absolute(dir) + "/" + run + "\n  undo with: " + undo + "\n"))
      << cleaned.out;

  // The command as it stands, run from another folder, gives the site back.
  fs::create_directory(folder_.File("elsewhere"));
  // The printed command starts with the bare program name, which need not be on the PATH here. The
  // path of the program under test takes its place and the rest is run exactly as printed.
  const std::string program = ShellWord(program_);
  const ProgramResult undone =
      Shell("cd elsewhere && " + program + undo.substr(std::string("carvemontrix-cli").size()));
  EXPECT_EQ(undone.exitCode, 0) << undone.errors;
  EXPECT_EQ(SnapshotTree(folder_.path() / "site"), original);
  EXPECT_FALSE(fs::exists(folder_.File("owned")));
  // The undo command ran after cd, so an expansion of the folder's name there would have left its
  // file here and not in the folder above.
  EXPECT_FALSE(fs::exists(folder_.File("elsewhere/owned")));

  // Each form of the report, and a run that rewrote nothing.
  const struct {
    // The order of the cases matters. The undo has just made two pages infected again, and the
    // first case rewrites them into bk2; the later ones find them marked, hence "rewritten": 0, a
    // null undo and "nothing to undo". With --no-summary the run is a JSON line of its own, with
    // --summary it sits inside the summary object, and a dry run reports no run at all.
    std::vector<std::string> arguments;
    std::string pattern;  // what the whole output is
  } cases[] = {
      {{"-r", "--json", "--no-summary", "--backup-dir", "bk2", "site"},
       R"((\{"path": [^\n]*\n){3}\{"run": \{"id": "[0-9A-Za-z-]+", "backup_dir": ")" +
           Absolute("bk2") +
           R"(", "rewritten": 2, "undo": "carvemontrix-cli --restore [^"]+ --run [0-9A-Za-z-]+"\}\}
)"},
      {{"-r", "--quiet", "--backup-dir", "bk", "site"}, ""},
      {{"-r", "--json", "--summary", "--backup-dir", "bk", "site"},
       R"((\{"path": [^\n]*\n){3}\{"summary": \{[^\n]*"interrupted": false, "run": \{"id": "[0-9A-Za-z-]+", "backup_dir": "[^"]+", "rewritten": 0, "undo": null\}\}\}
)"},
      {{"-r", "--backup-dir", "bk", "site"},
       "(already-cleaned  [^\n]*\n|nothing-found  [^\n]*\n){3}"
       "run [0-9A-Za-z-]+: no file was rewritten, nothing to undo\n"},
      {{"-r", "-n", "--backup-dir", "bk", "site"},
       "(already-cleaned  [^\n]*\n|nothing-found  [^\n]*\n){3}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[1] + " " + c.arguments[2] + " " + c.arguments[3]);
    const ProgramResult result = Run(c.arguments);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    // regex_match must cover the whole output, so the empty pattern of the --quiet case demands
    // that nothing is printed.
    EXPECT_TRUE(std::regex_match(result.out, std::regex(c.pattern))) << result.out;
  }
}

TEST_F(CliRuns, TheListOfRunsSaysWhatEachRunDidAndWhatWasRestoredSince) {
  folder_.Write("site/a.html", kTwoKinds);
  folder_.Write("site/b.html", kTwoKinds);
  folder_.Write("other/c.html", kTwoKinds);
  // Rewrites three pages, taking the iframes and leaving the scripts, so that a later run still
  // has something to remove.
  ASSERT_EQ(Run({"-r", "--keep-scripts", "--backup-dir", "bk", "site", "other"}).exitCode, 0);
  // Without --repeat the marker from the first run would make the program pass the page over. The
  // second mention finds nothing left to remove and adds no entry, so the manifest grows from 3
  // entries to 4.
  ASSERT_EQ(Run({"--repeat", "--backup-dir", "bk", "site/a.html", "site/a.html"}).exitCode, 0);
  ASSERT_EQ(Manifest().entries.size(), 4u);
  ASSERT_EQ(Run({"--restore", "bk", "other"}).exitCode, 0);
  const ManifestContents manifest = Manifest();
  const std::string first = manifest.entries.at(0).run;
  // Entries 0 to 2 are the first run's three pages, so index 3 is the single page of the second
  // run. The restore's entry comes after it, at the back.
  const std::string second = manifest.entries.at(3).run;
  const std::string restore = manifest.entries.back().run;

  const ProgramResult text = Run({"--list-runs", "bk"});
  EXPECT_EQ(text.exitCode, 0) << text.errors;
  const std::string started = R"(  started [0-9-]+T[0-9:.]+Z  )";
  // The ids are known but the start times are not, so the times are matched by shape alone. The
  // roots come sorted, "other" before "site" although the command named them the other way round,
  // and the root of a page named directly is its folder. The options list what the run removed, so
  // "scripts" is absent from the first run.
  EXPECT_TRUE(std::regex_match(text.out, std::regex("run " + first + "  clean" + started +
                                                    "3 files rewritten, 1 restored since\n"
                                                    "  roots: " +
                                                    Absolute("other") + ", " + Absolute("site") +
                                                    "\n"
                                                    "  options: iframes, http, recursive\n"
                                                    "run " +
                                                    second + "  clean" + started +
                                                    "1 file rewritten, 0 restored since\n"
                                                    "  roots: " +
                                                    Absolute("site") +
                                                    "\n"
                                                    "  options: iframes, scripts, http, repeat\n"
                                                    "run " +
                                                    restore + "  restore" + started +
                                                    "1 file rewritten, 0 restored since\n"
                                                    "  roots: " +
                                                    Absolute("other") +
                                                    "\n"
                                                    "  options: restore=bk\n")))
      << text.out;

  const ProgramResult json = Run({"--list-runs", "bk", "--json"});
  EXPECT_EQ(json.exitCode, 0) << json.errors;
  // The four groups capture the id, the action, the files rewritten and the files restored since,
  // which the loop below joins into one short line for each run.
  const std::regex line(
      R"re(\{"run": "([^"]+)", "action": "(clean|restore)", "started": "[^"]+", )re"
      R"re("roots": \[[^\]]+\], "options": \{[^}]*\}, "files_rewritten": (\d+), )re"
      R"re("files_restored_since": (\d+)\})re");
  std::vector<std::string> seen;
  for (std::sregex_iterator it(json.out.begin(), json.out.end(), line), end; it != end; ++it)
    seen.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str() + " " +
                   (*it)[4].str());
  EXPECT_EQ(seen, (std::vector<std::string>{first + " clean 3 1", second + " clean 1 0",
                                            restore + " restore 1 0"}))
      << json.out;

  // Undoing the first run's other files counts them too.
  ASSERT_EQ(Run({"--restore", "bk", "--run", first}).exitCode, 1);  // a.html changed since
  // The restore above ends with 1 because the second run changed site/a.html after the first. It
  // still puts site/b.html back, and with other/c.html restored earlier the count goes from 1 to
  // 2.
  EXPECT_NE(Run({"--list-runs", "bk"}).out.find("3 files rewritten, 2 restored since"),
            std::string::npos);

  // Exit code 1 stands for a backup folder whose manifest cannot be read, 2 for a command line
  // that does not make sense.
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
    std::string said;
  } refused[] = {
      {{"--list-runs", "missing"}, 1, "carvemontrix-cli: cannot read the manifest of missing: "},
      {{"--list-runs", "bk", "site"}, 2, "carvemontrix-cli: --list-runs lists a backup folder"},
      {{"--list-runs", "bk", "--run", first}, 2, "carvemontrix-cli: --list-runs only lists"},
      {{"--list-runs", "bk", "--restore", "bk"}, 2, "carvemontrix-cli: option '--restore': "},
  };
  for (const auto& c : refused) {
    const ProgramResult result = Run(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments[2];
    // Tests the beginning of the message, so the reason that follows the colon is left open.
    EXPECT_EQ(result.errors.rfind(c.said, 0), 0u) << result.errors;
  }
}

TEST_F(CliRuns, AListOfRunsQuotesTheNamesAHostileTreeChose) {
  // An escape sequence that would clear a terminal, then a newline and text that would pass for a
  // line of the list if printed raw.
  const std::string name = "s\x1b[2J\nrun forged";
  folder_.Write(name + "/a.html", kInfected);
  ASSERT_EQ(Run({"-r", "--backup-dir", "bk", name}).exitCode, 0);
  const ProgramResult listed = Run({"--list-runs", "bk"});
  EXPECT_EQ(listed.exitCode, 0) << listed.errors;
  // ShownName returns such a name within quotes. The text before it already ends with the opening
  // quote, so substr(1) drops the one ShownName wrote.
  EXPECT_NE(listed.out.find(R"(  roots: ")" + ShownName(Absolute(name)).substr(1)),
            std::string::npos)
      << listed.out;
  EXPECT_EQ(listed.out.find('\x1b'), std::string::npos) << listed.out;
  // The words may appear inside the quoted name, but not at the start of a line, where they would
  // read as another run.
  EXPECT_EQ(listed.out.find("\nrun forged"), std::string::npos) << listed.out;
}

TEST_F(CliRuns, ARestoreCountsFilesAndRefusesARunTheManifestDoesNotHold) {
  folder_.Write("site/a.html", kTwoKinds);
  folder_.Write("site/b.html", kTwoKinds);
  ASSERT_EQ(Run({"-r", "--keep-scripts", "--backup-dir", "bk", "site"}).exitCode, 0);
  ASSERT_EQ(Run({"--repeat", "--backup-dir", "bk", "site/a.html", "site/a.html"}).exitCode, 0);
  ASSERT_EQ(Manifest().entries.size(), 3u);  // a.html twice: two runs
  // The state after both runs, against which the refused restore is checked.
  const auto cleaned = SnapshotTree(folder_.path() / "site");

  const ProgramResult unknown = Run({"--restore", "bk", "--run", "20270101T000000Z-mistyped"});
  EXPECT_EQ(unknown.exitCode, 2);
  // The whole message is compared, including the advice to list the runs and the promise, checked
  // next, that no file was touched.
  EXPECT_EQ(unknown.errors,
            "carvemontrix-cli: the manifest of bk holds no run '20270101T000000Z-mistyped' "
            "(--list-runs bk lists its runs); no file was touched\n");
  EXPECT_EQ(SnapshotTree(folder_.path() / "site"), cleaned);

  // Each file once, however many lines: gone back step by step to before the first run.
  const ProgramResult restored = Run({"--restore", "bk", "--summary"});
  EXPECT_EQ(restored.exitCode, 0) << restored.errors;
  // The manifest has 3 entries but 2 distinct files, and the summary counts the files.
  EXPECT_NE(restored.out.find("summary: 2 of 2 files: 2 restored, 0 already-restored"),
            std::string::npos)
      << restored.out;
  // The first entry's run is the older one. The report must name its folder for site/a.html,
  // because the second run's backup holds the page already without its iframe.
  const std::string run = Manifest().entries.at(0).run;
  EXPECT_NE(restored.out.find("restored  site/a.html  (put back from bk/" + run + "/"),
            std::string::npos)
      << restored.out;
  EXPECT_EQ(folder_.Read("site/a.html"), kTwoKinds);
  EXPECT_EQ(folder_.Read("site/b.html"), kTwoKinds);
}

TEST_F(CliRuns, AChangedPageIsNamedWithItsOriginalAndPutBackOverOnlyWhenAsked) {
  folder_.Write("site/edited.html", kInfected);
  folder_.Write("site/other.html", kInfected);
  ASSERT_EQ(Run({"-r", "--backup-dir", "bk", "site"}).exitCode, 0);
  // Text added to the cleaned page makes it match neither what the cleaning wrote nor the
  // original, which is what counts as changed since.
  const std::string edit = kCleaned + "<p>the owner's news</p>";
  folder_.Write("site/edited.html", edit);
  const ManifestContents manifest = Manifest();
  // The order in which a folder's files are listed is the file system's, so the edited page may be
  // either of the two entries.
  const ManifestEntry line =
      manifest.entries.at(manifest.entries.at(0).path == "site/edited.html" ? 0 : 1);
  // The manifest keeps the backup's path relative to the backup folder, so "bk/" in front gives
  // the path the messages show.
  const std::string backup = "bk/" + line.backup;

  // Left as it is, and the line says where the original is: that file holds it.
  const ProgramResult left = Run({"--restore", "bk", "site/edited.html"});
  EXPECT_EQ(left.exitCode, 1);
  EXPECT_EQ(left.errors,
            "carvemontrix-cli: site/edited.html: changed since it was cleaned; left "
            "as it is; its original is " +
                backup + " (--overwrite-changed puts it back, keeping what it holds)\n");
  // Reads the very path the message named, to prove that the owner would find the original there.
  EXPECT_EQ(folder_.Read(backup), kInfected);
  EXPECT_EQ(folder_.Read("site/edited.html"), edit);

  // The preview has to come first: it reports the page as restored and overwritten, yet the page
  // must still hold the edit, which the real restore in the second case then replaces.
  const struct {
    std::vector<std::string> arguments;
    std::string page;  // what the edited page holds after
    std::string said;  // a line of the report
  } cases[] = {
      {{"--restore", "bk", "--overwrite-changed", "-n", "--json"},
       edit,
       R"({"path": "site/edited.html", "outcome": "restored", "run": ")" + line.run +
           R"(", "from": ")" + backup +
           R"(", "recreated": false, "overwritten": true, "error": null})"},
      {{"--restore", "bk", "--overwrite-changed"},
       kInfected,
       "restored  site/edited.html  (put back from " + backup +
           ", over what it held since, which this restore's run keeps)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const ProgramResult result = Run(c.arguments);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_NE(result.out.find(c.said), std::string::npos) << result.out;
    EXPECT_EQ(folder_.Read("site/edited.html"), c.page);
  }
  // The restore named no path, so it took in the whole manifest and put this unchanged page back
  // as well.
  EXPECT_EQ(folder_.Read("site/other.html"), kInfected);

  // The edit was kept under the restore's run, which gives it back.
  const std::string restore = Manifest().entries.back().run;
  // Undoing the restore needs no --overwrite-changed, since neither page was touched after it. The
  // edited page gets its edit back and the other one returns to its cleaned form, not to its
  // original.
  const ProgramResult undone = Run({"--restore", "bk", "--run", restore});
  EXPECT_EQ(undone.exitCode, 0) << undone.errors;
  EXPECT_EQ(folder_.Read("site/edited.html"), edit);
  EXPECT_EQ(folder_.Read("site/other.html"), kCleaned);

  // Given without --restore the option is a command-line error, so the exit code is 2 and not the
  // 1 of a page left as it is.
  const ProgramResult alone = Run({"--overwrite-changed", "site"});
  EXPECT_EQ(alone.exitCode, 2);
  EXPECT_NE(alone.errors.find("--overwrite-changed goes with --restore only"), std::string::npos)
      << alone.errors;
}

}  // namespace
}  // namespace carvemontrix::test
