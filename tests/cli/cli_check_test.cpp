// carvemontrix-cli --check, as monitoring runs it: a dry run whose exit status says whether any
// file would be cleaned; and the nightly script the package runs it with.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/cli_program_test.h"

namespace carvemontrix::test {
namespace {

// An iframe and no marker: a check reports this page. The next two carry the marker, one with
// nothing to remove and one still holding a script, so together they tell "has the marker" apart
// from "holds nothing to clean".
const std::string kInfected = "<html><iframe src=http://x></iframe>a</html>";
const std::string kMarked = "<html>done</html><!--Carvemontrix-->";
const std::string kMarkedButHolding = "<html><script>s()</script></html><!--Carvemontrix-->";

// Adds nothing to the base, whose folder_, program_ and Run the tests use; it gives them a suite
// name of their own.
class CliCheck : public CliProgramTest {};

TEST_F(CliCheck, TheExitStatusSaysWhetherAnyFileWouldBeCleanedAndNothingIsWritten) {
  folder_.Write("clean/a.html", kMarked);
  folder_.Write("clean/b.html", "<p>nothing to remove</p>");  // would get only the marker
  folder_.Write("clean/c.html", "<!--Carvemontrix-->");       // a page that was an injection
  folder_.Write("infected/a.html", kMarked);
  folder_.Write("infected/sub/b.html", kInfected);
  folder_.Write("hiding/a.html", kMarkedButHolding);
  const auto clean = folder_.Snapshot();
  // Status 0 means no file would be cleaned, 3 that at least one would be, 1 that a path could not
  // be checked. The last two rows fix the precedence: a missing path turns 0 into 1 but leaves 3
  // as it is.
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
  } cases[] = {
      {{"--check", "-r", "clean/a.html"}, 0},
      {{"--check", "-r", "clean"}, 0},
      {{"--check", "--mark-clean", "-r", "clean"}, 0},
      {{"--check", "-r", "infected"}, 3},
      {{"--check", "-r", "hiding"}, 3},  // a marker written over an injection
      {{"--check", "-r", "clean/a.html", "missing.html"}, 1},
      {{"--check", "-r", "infected", "missing.html"}, 3},
  };
  for (const auto& c : cases) {
    const ProgramResult result = RunProgram(program_, c.arguments, folder_.path());
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.back() << ": " << result.errors;
  }
  // One comparison after the loop covers every row, since the snapshot was taken before the first
  // run and no row writes to the folder itself.
  EXPECT_EQ(folder_.Snapshot(), clean);

  const ProgramResult json =
      RunProgram(program_, {"--check", "-r", "--json", "infected", "hiding"}, folder_.path());
  EXPECT_EQ(json.exitCode, 3);
  // A dry run reports the outcome it would have had, so "cleaned" appears here although the file
  // is untouched.
  EXPECT_NE(json.out.find(R"({"path": "infected/sub/b.html", "outcome": "cleaned")"),
            std::string::npos)
      << json.out;
  // This is the marked page in hiding/: it holds one script and no iframe, hence the counts 1 and
  // 0.
  EXPECT_NE(json.out.find(R"("still_holds": {"iframe": 0, "script": 1)"), std::string::npos)
      << json.out;
  // Status 2 is the answer to options that cannot go together. No folder bk is ever made, so a 1
  // here would mean the restore had been tried.
  const ProgramResult restore =
      RunProgram(program_, {"--check", "--restore", "bk"}, folder_.path());
  EXPECT_EQ(restore.exitCode, 2);
}

TEST_F(CliCheck, TheNightlyScriptChecksTheListedRootsAndSaysOnlyWhatMatters) {
  folder_.Write("www/a/index.html", kMarked);
  folder_.Write("www/a/news.html", kInfected);
  folder_.Write("www/b/index.html", kMarked);
  // The marked stats.html and the unmarked about.html hold the same script, the one the keep-list
  // names. Neither may be reported, so keeping works with and without the marker.
  folder_.Write("www/b/stats.html", "<p><script>ours()</script></p><!--Carvemontrix-->");
  folder_.Write("www/b/about.html", "<p>About us: <script>ours()</script></p>");
  folder_.Write("keep", "<script>ours()</script>\n");
  // The list has a comment, a blank line, an indented comment and a last line without a newline.
  // The summary's 5 files, 2 in www/a and 3 in www/b, show that both roots were read, the
  // unterminated one too.
  folder_.Write("roots", "# the sites\n\nwww/a\n  # not a root\nwww/b");
  folder_.Write("none", "# nothing yet\n");
  const ProgramResult found =
      RunProgram(CARVEMONTRIX_CHECK_SCRIPT, {"roots", "keep"}, folder_.path());
  EXPECT_EQ(found.exitCode, 3) << found.errors;
  // rfind with position 0 is a starts-with test: the finding must be the very first thing printed,
  // with no heading before it.
  EXPECT_EQ(found.out.rfind("would-clean  www/a/news.html  (", 0), 0u) << found.out;
  EXPECT_EQ(found.out.find("index.html"), std::string::npos) << found.out;
  EXPECT_EQ(found.out.find("stats.html"), std::string::npos) << found.out;
  EXPECT_EQ(found.out.find("about.html"), std::string::npos) << found.out;
  EXPECT_NE(found.out.find("summary (dry run, nothing was written): 5 of 5 files"),
            std::string::npos)
      << found.out;
  EXPECT_EQ(folder_.Read("www/a/news.html"), kInfected);
  // Roots that overlap name a file twice: its second mention is no news either.
  folder_.Write("overlapping", "www\nwww/a\n");
  const ProgramResult overlapping =
      RunProgram(CARVEMONTRIX_CHECK_SCRIPT, {"overlapping", "keep"}, folder_.path());
  EXPECT_EQ(overlapping.exitCode, 3) << overlapping.errors;
  // The first and the last occurrence are the same position when the name is printed once. They
  // would also agree if it were absent, which the status 3 above rules out.
  EXPECT_EQ(overlapping.out.find("news.html"), overlapping.out.rfind("news.html"))
      << overlapping.out;
  EXPECT_EQ(overlapping.out.find("index.html"), std::string::npos) << overlapping.out;

  // A list that names nothing, or no list at all, is no quiet success: the unit fails, and the
  // journal says why in a line of the script's own.
  folder_.Write("empty", "");
  folder_.Write("unreadable", "www/a\n");
  ::chmod(folder_.File("unreadable").c_str(), 0);
  // Opening a FIFO to read blocks until a writer comes, so a script that opened its list before
  // looking at the file's type would hang here.
  ASSERT_EQ(::mkfifo(folder_.File("fifo").c_str(), 0644), 0);  // nobody ever writes it
  const std::string none =
      ", so nothing was checked; list each root to check on a line of its own\n";
  // Status 2 is for a list that was read but names no root, 1 for a list that could not be read at
  // all. The messages are compared whole, so an extra line from the shell or from the program
  // fails the row.
  const struct {
    std::string list;
    int exitCode;
    std::string said;
  } lists[] = {
      {"none", 2, "carvemontrix-check: none names no web root" + none},
      {"empty", 2, "carvemontrix-check: empty names no web root" + none},
      {"missing", 1,
       "carvemontrix-check: the list of web roots missing: there is no such file; nothing was "
       "checked\n"},
      {"unreadable", 1,
       "carvemontrix-check: the list of web roots unreadable: it cannot be read; nothing was "
       "checked\n"},
      {"fifo", 1,
       "carvemontrix-check: the list of web roots fifo: it is not a regular file; nothing was "
       "checked\n"},
      {"www", 1,
       "carvemontrix-check: the list of web roots www: it is not a regular file; nothing was "
       "checked\n"},
  };
  for (const auto& c : lists) {
    if (c.list == "unreadable" && ::geteuid() == 0) continue;  // root reads it all the same
    const ProgramResult result = RunProgram(CARVEMONTRIX_CHECK_SCRIPT, {c.list}, folder_.path());
    EXPECT_EQ(result.exitCode, c.exitCode) << c.list;
    EXPECT_EQ(result.errors, c.said) << c.list;
    EXPECT_EQ(result.out, "") << c.list;
  }
  // Without the keep-list the site's own script is a finding.
  folder_.Write("www/a/news.html", kMarked);
  // No file no-keep exists, and the run still goes on, with nothing kept. news.html has just been
  // marked, so the 3 comes from ours() in stats.html and about.html; the same roots with the real
  // keep-list then give 0.
  EXPECT_EQ(RunProgram(CARVEMONTRIX_CHECK_SCRIPT, {"roots", "no-keep"}, folder_.path()).exitCode,
            3);
  EXPECT_EQ(RunProgram(CARVEMONTRIX_CHECK_SCRIPT, {"roots", "keep"}, folder_.path()).exitCode, 0);
}

// The figures for node_exporter's textfile collector: per root as the command line named it,
// each root once, and the end and length of the check; readable by the collector whatever
// the umask, and put in place in one step whatever stands at the name.
TEST_F(CliCheck, TheMetricsOfACheckAreWrittenInOneStepForTheTextfileCollector) {
  folder_.Write("www/a/news.html", kInfected);
  folder_.Write("www/a/index.html", kMarked);
  folder_.Write("www/b/index.html", "<p>clean</p>");
  std::filesystem::create_directories(folder_.File("www/empty"));
  std::filesystem::create_directories(folder_.File("prom"));
  const auto seconds = [] {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  const double before = seconds();
  // The child inherits this umask, under which a file created with mode 0644 would end up 0600.
  // The 0644 expected below therefore shows that the mode is set explicitly. The old umask is put
  // back right after the run so that later files of the test are not affected.
  const mode_t umask = ::umask(077);
  const ProgramResult result = Run({"--check", "-r", "--metrics", "prom/check.prom", "www/a",
                                    "www/b", "www/empty", "gone", "www/a"});
  ::umask(umask);
  EXPECT_EQ(result.exitCode, 3) << result.errors;
  const std::string text = folder_.Read("prom/check.prom");
  // Builds one gauge with its four samples in the order the roots were first named. www/a is given
  // twice on the command line but has one sample here.
  const auto family = [](const std::string& name, const std::string& help, const std::string& a,
                         const std::string& b, const std::string& empty, const std::string& gone) {
    return "# HELP " + name + " " + help + "\n# TYPE " + name + " gauge\n" + name +
           "{root=\"www/a\"} " + a + "\n" + name + "{root=\"www/b\"} " + b + "\n" + name +
           "{root=\"www/empty\"} " + empty + "\n" + name + "{root=\"gone\"} " + gone + "\n";
  };
  // www/a has two files, one of them infected. The root gone does not exist and counts as one file
  // checked and one unreadable, while www/empty is listed with zeros rather than left out.
  const std::string perRoot =
      family("carvemontrix_files_with_fragments",
             "Files below the root holding fragments a cleaning would remove, marked or not.", "1",
             "0", "0", "0") +
      family("carvemontrix_files_checked", "Files below the root the check looked at.", "2", "1",
             "0", "1") +
      family("carvemontrix_files_unreadable", "Files below the root the check could not read.", "0",
             "0", "0", "1");
  // Stops the test on a mismatch because the substr below throws when the text is shorter than
  // perRoot.
  ASSERT_EQ(text.substr(0, perRoot.size()), perRoot) << text;
  std::smatch times;
  // Kept in a named string because the matches in times point into it and are read after the regex
  // call.
  const std::string whole = text.substr(perRoot.size());
  // regex_match must consume the whole rest, so nothing may follow the duration. The help wording
  // is left free.
  ASSERT_TRUE(
      std::regex_match(whole, times,
                       std::regex("# HELP carvemontrix_check_last_run_timestamp_seconds [^\n]+\n"
                                  "# TYPE carvemontrix_check_last_run_timestamp_seconds gauge\n"
                                  "carvemontrix_check_last_run_timestamp_seconds ([0-9.]+)\n"
                                  "# HELP carvemontrix_check_duration_seconds [^\n]+\n"
                                  "# TYPE carvemontrix_check_duration_seconds gauge\n"
                                  "carvemontrix_check_duration_seconds ([0-9.]+)\n")))
      << text;
  EXPECT_GE(std::stod(times[1]), before - 1);
  EXPECT_LE(std::stod(times[1]), seconds() + 1);
  EXPECT_LE(std::stod(times[2]), seconds() - before + 1);
  struct stat info {};
  ASSERT_EQ(::stat(folder_.File("prom/check.prom").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"prom", "www"}));  // nothing left over

  // Whatever stands at the name is replaced, never written through or waited on; what cannot
  // be replaced is said, and the old figures stay.
  folder_.Write("secret", "root's own");
  // Writing through the link would change secret, whose text is compared after the loop.
  std::filesystem::create_symlink(folder_.File("secret"), folder_.File("prom/link.prom"));
  // Opening a FIFO to write blocks while nobody reads it, so a run that opened this name instead
  // of replacing it would not end.
  ASSERT_EQ(::mkfifo(folder_.File("prom/fifo.prom").c_str(), 0644), 0);
  std::filesystem::create_directories(folder_.File("prom/folder.prom/inside"));
  // A failed metrics write turns 0 into 1 but never hides a finding: prom/folder.prom gives 1 for
  // the clean www/b and 3 for the infected www/a. Only the start of the errors is compared, as
  // some messages go on with the reason for the failure.
  const struct {
    std::string file;
    std::string root;
    int exitCode;
    std::string said;
  } cases[] = {
      {"prom/link.prom", "www/b", 0, ""},
      {"prom/fifo.prom", "www/b", 0, ""},
      {"prom/folder.prom", "www/b", 1,
       "carvemontrix-cli: cannot write the metrics prom/folder.prom: cannot replace: "},
      {"prom/folder.prom", "www/a", 3,
       "carvemontrix-cli: cannot write the metrics prom/folder.prom: cannot replace: "},
      {"prom/", "www/b", 1,
       "carvemontrix-cli: cannot write the metrics prom/: names a folder, not a file\n"},
      {"missing/check.prom", "www/b", 1,
       "carvemontrix-cli: cannot write the metrics missing/check.prom: cannot open its folder: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " " + c.root);
    const ProgramResult written = Run({"--check", "-r", "--quiet", "--metrics", c.file, c.root});
    EXPECT_EQ(written.exitCode, c.exitCode) << written.errors;
    EXPECT_EQ(written.errors.rfind(c.said, 0), 0u) << written.errors;
    if (c.exitCode == 0) {
      EXPECT_NE(folder_.Read(c.file).find("carvemontrix_files_checked{root=\"www/b\"} 1\n"),
                std::string::npos);
    }
  }
  EXPECT_EQ(folder_.Read("secret"), "root's own");
  EXPECT_TRUE(std::filesystem::is_directory(folder_.File("prom/folder.prom/inside")));
  // A folder on the way that another user turned into a link to a folder of root's is not
  // followed: root writes no figures where that user chose.
  if (::geteuid() == 0) {
    std::filesystem::create_directory_symlink(folder_.File("prom"), folder_.File("planted"));
    // lchown changes the owner of the link itself; chown would follow it and give prom to user
    // 1234.
    ASSERT_EQ(::lchown(folder_.File("planted").c_str(), 1234, 1234), 0);
    const ProgramResult planted =
        Run({"--check", "--quiet", "--metrics", "planted/x.prom", "www/b"});
    EXPECT_EQ(planted.exitCode, 1);
    EXPECT_NE(planted.errors.find("cannot write the metrics planted/x.prom: symbolic link owned "
                                  "by user 1234 leads to a folder of user 0; not followed\n"),
              std::string::npos)
        << planted.errors;
    // Looks in prom, the link's target, where the file would have landed had the link been
    // followed.
    EXPECT_FALSE(std::filesystem::exists(folder_.File("prom/x.prom")));
  }

  // The nightly script passes it when the unit's drop-in names a file.
  folder_.Write("roots", "www/a\nwww/b\n");
  const ProgramResult nightly =
      RunProgram("/usr/bin/env",
                 {"CARVEMONTRIX_CLI=" + program_, "CARVEMONTRIX_CHECK_METRICS=prom/nightly.prom",
                  CARVEMONTRIX_CHECK_SCRIPT, "roots"},
                 folder_.path());
  EXPECT_EQ(nightly.exitCode, 3) << nightly.errors;
  EXPECT_NE(folder_.Read("prom/nightly.prom")
                .find("carvemontrix_files_with_fragments{root=\"www/a\"} 1\n"),
            std::string::npos);
  EXPECT_EQ(Run({"--metrics", "prom/x.prom", "www/a"}).exitCode, 2);  // a check's figures only
}

// The units the README and the manual page show for alerts and figures, by the path each is to
// be saved at: "      # /etc/systemd/system/NAME" blocks of the README, ".nf" blocks of the page.
std::map<std::string, std::string> DocumentedUnits(const std::string& document, bool manual) {
  std::map<std::string, std::string> units;
  std::istringstream lines(document);
  const std::string heading = manual ? "# /etc/systemd/system/" : "      # /etc/systemd/system/";
  // Null while outside a block. The pointer stays good as units are added, since std::map does not
  // move its elements.
  std::string* unit = nullptr;
  for (std::string line; std::getline(lines, line);) {
    // Tested before the end of a block, so a heading met inside an open block starts the next
    // unit. The heading line itself is not part of the unit's text.
    if (line.rfind(heading, 0) == 0) {
      unit = &units[line.substr(heading.size())];
      continue;
    }
    if (!unit) continue;
    // The conditional binds looser than ||, so a manual block ends at ".fi" or at an empty line,
    // and a README block at the first line not indented by six spaces, an empty one included.
    if (manual ? line == ".fi" || line.empty() : line.rfind("      ", 0) != 0) {
      unit = nullptr;
      continue;
    }
    if (manual) {
      // Undoes the page's escaped hyphens: "a\-b" becomes "a-b". Only the backslash is erased, so
      // the search goes on from the hyphen now at that position.
      for (std::size_t at = line.find("\\-"); at != std::string::npos; at = line.find("\\-", at))
        line.erase(at, 1);
    } else {
      line.erase(0, 6);
    }
    *unit += line + "\n";
  }
  return units;
}

TEST_F(CliCheck, TheAlertAndMetricsUnitsTheDocumentsShowAreOneAndSystemdTakesThem) {
  const std::filesystem::path source =
      std::filesystem::path(CARVEMONTRIX_CHECK_SCRIPT).parent_path().parent_path();
  const auto readme = DocumentedUnits(ReadFile(source / "README.md"), false);
  const auto manual = DocumentedUnits(ReadFile(source / "cli/carvemontrix-cli.1"), true);
  // Compares names and texts together, so from here on checking the README's units checks the
  // manual's too.
  EXPECT_EQ(readme, manual);
  // These counts are asserted because at() below throws for a missing name.
  ASSERT_EQ(readme.count("carvemontrix-alert@.service"), 1u);
  ASSERT_EQ(readme.count("carvemontrix-check.service.d/alert.conf"), 1u);
  ASSERT_EQ(readme.count("carvemontrix-check.service.d/metrics.conf"), 1u);
  // systemd replaces %n with the full name of the failing unit, which becomes the instance name of
  // the alert template.
  EXPECT_NE(readme.at("carvemontrix-check.service.d/alert.conf")
                .find("OnFailure=carvemontrix-alert@%n.service\n"),
            std::string::npos);
  EXPECT_NE(readme.at("carvemontrix-check.service.d/metrics.conf")
                .find("Environment=CARVEMONTRIX_CHECK_METRICS="),
            std::string::npos);
  // The skip comes after the text comparisons so that they run on machines without systemd as
  // well.
  if (::access("/usr/bin/systemd-analyze", X_OK) != 0) GTEST_SKIP() << "needs systemd-analyze";
  folder_.Write("carvemontrix-alert@.service", readme.at("carvemontrix-alert@.service"));
  const ProgramResult verified =
      RunProgram("/usr/bin/systemd-analyze",
                 {"verify", folder_.File("carvemontrix-alert@.service")}, folder_.path());
  EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.errors;
}

// The packaged service beside the script.
std::string CheckService() {
  return std::filesystem::path(CARVEMONTRIX_CHECK_SCRIPT).replace_extension(".service").string();
}

// The nightly check runs as root with no right left but to read and search: it still reads a
// site its owner keeps from everyone else.
TEST_F(CliCheck, TheCheckServiceReadsEverySiteWithTheOneRightItKeeps) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the service runs as root";
  if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv (util-linux)";
  std::ifstream unit(CheckService());
  std::string capabilities;
  // 22 is the length of "CapabilityBoundingSet=", so what remains is the value alone. Without such
  // a line the string stays empty and the assertion fails.
  for (std::string line; std::getline(unit, line);)
    if (line.rfind("CapabilityBoundingSet=", 0) == 0) capabilities = line.substr(22);
  ASSERT_EQ(capabilities, "CAP_DAC_READ_SEARCH") << "the test grants what the unit grants";
  const std::string page = folder_.Write("www/private/news.html", kInfected);
  // With modes 0700 and 0600 and owner 1234, root can enter the folder and read the page only by a
  // capability that overrides file permissions.
  for (const char* path : {"www/private/news.html", "www/private"})
    ASSERT_EQ(::chown(folder_.File(path).c_str(), 1234, 1234), 0);
  ::chmod(page.c_str(), 0600);
  ::chmod(folder_.File("www/private").c_str(), 0700);
  folder_.Write("roots", "www\n");
  const struct {
    std::string bounding;
    int exitCode;
  } cases[] = {
      {"-all,+dac_read_search", 3}, {"-all", 1},  // the right is what reads the site
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bounding);
    // A program root executes gains its inheritable and its bounding capabilities, so the
    // inheritable ones are cleared and the bounding set alone decides what the script and the
    // cleaner can do.
    const ProgramResult result = RunProgram(
        "/usr/bin/setpriv",
        {"--inh-caps=-all", "--bounding-set=" + c.bounding, "--no-new-privs", "/usr/bin/env",
         "CARVEMONTRIX_CLI=" + program_, CARVEMONTRIX_CHECK_SCRIPT, "roots"},
        folder_.path());
    EXPECT_EQ(result.exitCode, c.exitCode) << result.errors;
    if (c.exitCode == 3) {
      EXPECT_EQ(result.out.rfind("would-clean  www/private/news.html  (", 0), 0u) << result.out;
    }
  }
  EXPECT_EQ(folder_.Read("www/private/news.html"), kInfected);
}

// systemd's own weighing of the unit's confinement.
TEST_F(CliCheck, TheCheckServiceIsConfinedAsSystemdWeighsIt) {
  if (::access("/usr/bin/systemd-analyze", X_OK) != 0) GTEST_SKIP() << "needs systemd-analyze";
  // Offline mode weighs the unit file given by its path, so the service need not be installed or
  // running.
  const ProgramResult analysed = RunProgram(
      "/usr/bin/systemd-analyze", {"security", "--offline=true", CheckService()}, folder_.path());
  const std::regex overall("Overall exposure level for [^:]+: ([0-9.]+) ([A-Z]+)");
  std::smatch level;
  ASSERT_TRUE(std::regex_search(analysed.out, level, overall)) << analysed.out << analysed.errors;
  // Judges by systemd's word for the level, not by the number, so a change in the score passes as
  // long as the word stays among these three.
  EXPECT_TRUE(level[2] == "OK" || level[2] == "SAFE" || level[2] == "PERFECT") << level[0];
}

}  // namespace
}  // namespace carvemontrix::test
