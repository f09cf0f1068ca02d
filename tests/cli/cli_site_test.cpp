// carvemontrix-cli over whole site trees, as a site owner on a server runs it: folders scanned,
// links and names met twice, parallel jobs, dry runs and previews, signals, refused writes. The
// real program runs in a temporary folder; CTest names it in CARVEMONTRIX_CLI.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/cli_program_test.h"
#include "tests/support/sample_pages.h"
#include "tests/support/tree_snapshot.h"

namespace carvemontrix::test {
namespace {

namespace fs = std::filesystem;

// The outcome of each path in a text report, in report order.
std::vector<std::string> Outcomes(const std::string& report) {
  std::vector<std::string> lines;
  const std::regex line("^([a-z-]+)  (.*)  \\(.*$");
  std::istringstream in(report);
  for (std::string text; std::getline(in, text);) {
    std::smatch match;
    if (std::regex_match(text, match, line)) lines.push_back(match[1].str() + " " + match[2].str());
  }
  return lines;
}

class CliSite : public CliProgramTest {
 protected:
  using CliProgramTest::Run;
  ProgramResult Run(const std::vector<std::string>& arguments, const TempFolder& where) {
    return RunProgram(program_, arguments, where.path());
  }
};

TEST_F(CliSite, AFolderIsScannedForPagesAndANamedFileIsTakenWhateverItsName) {
  folder_.Write("site/index.html", kInfected);
  folder_.Write("site/INDEX.PHTML", kInfected);
  folder_.Write("site/old.shtm", kInfected);   // not an extension the scan takes
  folder_.Write("site/notes.txt", kInfected);  // nor this, unless named
  folder_.Write("site/sub/page.htm", kInfected);
  folder_.Write("site/www.example.com/a.htm", kInfected);  // a folder named like a domain
  const ProgramResult flat = Run({"-j", "1", "site", "site/notes.txt"});
  EXPECT_EQ(flat.exitCode, 0) << flat.errors;
  std::vector<std::string> found = Outcomes(flat.out);
  std::sort(found.begin(), found.end() - 1);  // the listing order is the file system's
  EXPECT_EQ(found, (std::vector<std::string>{"cleaned site/INDEX.PHTML", "cleaned site/index.html",
                                             "cleaned site/notes.txt"}));
  EXPECT_EQ(folder_.Read("site/sub/page.htm"), kInfected);

  const ProgramResult deep = Run({"--recursive", "site"});
  EXPECT_EQ(deep.exitCode, 0) << deep.errors;
  found = Outcomes(deep.out);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{
                       "already-cleaned site/INDEX.PHTML", "already-cleaned site/index.html",
                       "cleaned site/sub/page.htm", "cleaned site/www.example.com/a.htm"}));
  EXPECT_EQ(folder_.Read("site/old.shtm"), kInfected);
  EXPECT_EQ(folder_.Read("site/www.example.com/a.htm"), kCleaned);
}

TEST_F(CliSite, LinksToFilesAreCleanedThroughAndLinksToFoldersFollowedOnlyWhenAsked) {
  folder_.Write("shared/header.htm", kInfected);
  folder_.Write("shared/deep/page.htm", kInfected);
  folder_.Write("site/index.html", kInfected);
  fs::create_symlink("../shared/header.htm", folder_.File("site/header.htm"));
  fs::create_directory_symlink("../shared/deep", folder_.File("site/deep"));
  fs::create_directory_symlink("..", folder_.File("site/up"));  // a loop

  ProgramResult result = Run({"-r", "site"});
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_TRUE(fs::is_symlink(folder_.File("site/header.htm")));
  EXPECT_EQ(folder_.Read("shared/header.htm"), kCleaned);
  EXPECT_EQ(folder_.Read("shared/deep/page.htm"), kInfected);

  result = Run({"-r", "--follow-links", "site"});
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_EQ(folder_.Read("shared/deep/page.htm"), kCleaned);
  // The loop through "up" ends: every file is reported once at most per way of reaching it.
  EXPECT_LT(Outcomes(result.out).size(), 20u) << result.out;
}

TEST_F(CliSite, AFileNamedTwiceIsCleanedOnceAndFoundCleanedAfter) {
  folder_.Write("site/index.html", kInfected);
  fs::create_symlink("index.html", folder_.File("site/home.html"));
  fs::create_directory(folder_.File("other"));
  const std::vector<std::string> paths = {"site/index.html", "other/../site/index.html",
                                          "site/home.html", "site/index.html"};
  std::vector<std::string> arguments = {"-j", "4"};
  arguments.insert(arguments.end(), paths.begin(), paths.end());
  ProgramResult result = Run(arguments);
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_EQ(Outcomes(result.out),
            (std::vector<std::string>{
                "cleaned site/index.html", "already-cleaned other/../site/index.html",
                "already-cleaned site/home.html", "already-cleaned site/index.html"}));

  // With --repeat each mention cleans again, as the desktop run does with repeated rows; after
  // the first there is nothing left to remove.
  folder_.Write("site/index.html", kInfected + "<iframe></iframe>");
  arguments.insert(arguments.begin(), "--repeat");
  result = Run(arguments);
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_EQ(
      Outcomes(result.out),
      (std::vector<std::string>{"cleaned site/index.html", "nothing-found other/../site/index.html",
                                "nothing-found site/home.html", "nothing-found site/index.html"}));
}

// A site of many pages where backups collide (index.htm beside index.html) and names repeat.
void WriteBusySite(const TempFolder& folder) {
  for (int i = 0; i < 60; ++i) {
    const std::string dir = "site/d" + std::to_string(i % 7) + "/";
    folder.Write(dir + "p" + std::to_string(i) + ".htm", kInfected + std::to_string(i));
    folder.Write(dir + "p" + std::to_string(i) + ".html", "<p>" + std::to_string(i) + "</p>");
  }
  folder.Write("site/done.htm", kMarked);
  folder.Write("site/x.mht",
               "Content-Type: text/html; charset=x\r\nContent-Transfer-Encoding: "
               "quoted-printable\r\n\r\n<p>a<script>b</script></p>\r\n------=_NextPart_0\r\n");
}

TEST_F(CliSite, ManyJobsGiveTheSameBytesAndReportAsOne) {
  TempFolder one, eight;
  WriteBusySite(one);
  WriteBusySite(eight);
  const std::vector<std::string> arguments = {"-r", "--backup", "site", "site/d1", "site/done.htm"};
  std::vector<std::string> withOne = {"-j", "1"}, withEight = {"-j", "8"};
  withOne.insert(withOne.end(), arguments.begin(), arguments.end());
  withEight.insert(withEight.end(), arguments.begin(), arguments.end());
  const ProgramResult a = Run(withOne, one);
  const ProgramResult b = Run(withEight, eight);
  EXPECT_EQ(a.exitCode, 0) << a.errors;
  EXPECT_EQ(b.exitCode, 0) << b.errors;
  // Listing orders of two folders may differ; the report is the same set in the same order
  // when both folders list alike, and the bytes must match either way.
  EXPECT_EQ(TreeContents(one.path()), TreeContents(eight.path()));
  std::vector<std::string> ra = Outcomes(a.out), rb = Outcomes(b.out);
  EXPECT_EQ(ra.size(), 141u);  // 122 found in site, 18 in site/d1, and done.htm
  std::sort(ra.begin(), ra.end());
  std::sort(rb.begin(), rb.end());
  EXPECT_EQ(ra, rb);
}

TEST_F(CliSite, ADryRunWritesNothingAndReportsWhatARunWouldDo) {
  TempFolder dry, real;
  for (const TempFolder* f : {&dry, &real}) {
    WriteBusySite(*f);
    fs::create_symlink("p0.htm", f->File("site/d0/link.htm"));
  }
  const auto before = TreeContents(dry.path());
  const std::vector<std::string> arguments = {
      "-j", "1", "--backup", "--json", "site/d0", "site/d0/p0.htm", "site/x.mht"};
  std::vector<std::string> dryArguments = arguments;
  dryArguments.insert(dryArguments.begin(), "--dry-run");
  const ProgramResult preview = Run(dryArguments, dry);
  const ProgramResult done = Run(arguments, real);
  EXPECT_EQ(preview.exitCode, 0) << preview.errors;
  EXPECT_EQ(TreeContents(dry.path()), before);
  EXPECT_NE(TreeContents(real.path()), before);
  // The same lines, backup names and second mentions included (both folders list alike: they
  // were made in the same order on the same file system).
  EXPECT_EQ(preview.out, done.out);
  EXPECT_NE(preview.out.find("\"outcome\": \"already-cleaned\""), std::string::npos);
}

TEST_F(CliSite, ATemporaryFileAKilledRunLeftIsRemovedByTheNextRunOverItsFolder) {
  // Named as a killed run leaves one; nothing holds it any more.
  const std::string leftover = "site/.index.html.carvemontrix-Ab12Cd";
  const std::string lookalike = "site/.index.html.carvemontrix-old";
  folder_.Write("site/index.html", kInfected);
  folder_.Write(leftover, "<html>half");
  folder_.Write(lookalike, "kept");

  const ProgramResult dry = Run({"--dry-run", "site"});
  EXPECT_EQ(dry.exitCode, 0) << dry.errors;
  EXPECT_TRUE(fs::exists(folder_.File(leftover)));

  const ProgramResult run = Run({"site"});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_FALSE(fs::exists(folder_.File(leftover)));
  EXPECT_NE(run.errors.find("removed " + leftover +
                            ", a temporary file left by a run that was "
                            "killed"),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(folder_.Read(lookalike), "kept");
  EXPECT_EQ(folder_.Read("site/index.html"), kCleaned);
}

TEST_F(CliSite, DiffShowsEachFragmentWithItsOffsetAndWritesNothing) {
  folder_.Write("index.html", "<p>hello</p>\n<script>evil()</script>\n<a href=http://x>x</a>\n");
  folder_.Write("a.mht",
                "Content-Type: text/html;\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
                "<p>a</p><iframe></iframe>\r\n------=_NextPart_0\r\n"
                "Content-Location: http://site/\r\n");
  const auto before = TreeContents(folder_.path());
  const ProgramResult result = Run({"--diff", "index.html", "a.mht"});
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_EQ(TreeContents(folder_.path()), before);
  EXPECT_EQ(
      result.out,
      "--- index.html\n"
      "  13  script  <p>hello</p>\\n[-<script>evil()</script>-]\\n<a href=http://x>x</a>\\n\n"
      "  45  http  <p>hello</p>\\n\\n<a href=[-http://-]x>x</a>\\n\n"
      "would-clean  index.html  (60 -> 49 bytes, would remove: 0 iframe, 1 script, 0 noscript, 1 "
      "http)\n"
      "--- a.mht\n"
      "  in the HTML part of the archive (offsets within the part, decoded):\n"
      "  8  iframe  <p>a</p>[-<iframe></iframe>-]\n"
      "  in the whole archive as rewritten (offsets within it):\n"
      "  142  http  rt_0\\r\\nContent-Location: [-http://-]site/\\r\\n\n"
      "would-clean  a.mht  (152 -> 149 bytes, would remove: 1 iframe, 0 script, 0 noscript, 1 "
      "http)\n");
}

// Up to 2.2.0 an injection at a text's first character stayed and the file was marked; such a
// tree is checked once with -r -n, and --repeat cleans what that names.
TEST_F(CliSite, ADryRunNamesEachMarkedFileThatStillHoldsFragments) {
  const struct {
    std::string path;
    std::string text;  // as 2.2.0 left it, unless said otherwise
    std::string details;
    std::string stillHolds;
  } files[] = {
      {"site/index.html",
       "<iframe src=evil/></iframe><p>x</p><iframe src=evil2/></iframe><!--Carvemontrix-->",
       "but still holds 2 iframes; --repeat cleans it",
       R"({"iframe": 2, "script": 0, "noscript": 0, "http": 0})"},
      {"site/shop/pay.html", "<script>skim()</script><!--Carvemontrix-->",
       "but still holds 1 script; --repeat cleans it",
       R"({"iframe": 0, "script": 1, "noscript": 0, "http": 0})"},
      {"site/saved.mht",
       "Content-Type: text/html;\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
       "<script>s</script><p>x</p><!--Carvemontrix-->\r\n------=_NextPart_0--\r\n",
       "but still holds 1 script; --repeat cleans it",
       R"({"iframe": 0, "script": 1, "noscript": 0, "http": 0})"},
      // A marker an attacker wrote.
      {"site/forged.html",
       "<p>x</p><!--Carvemontrix--><iframe src=evil></iframe><script>a</script><script>b</script>",
       "but still holds 1 iframe, 2 scripts; --repeat cleans it",
       R"({"iframe": 1, "script": 2, "noscript": 0, "http": 0})"},
      {"site/done.html", kMarked, "left as it is", "null"},
  };
  auto lineOf = [](const auto& f) {
    return "already-cleaned  " + f.path + "  (" + std::to_string(f.text.size()) +
           " bytes, holds the marker, " + f.details + ")";
  };
  // The report's lines by path, its order being the listing's.
  auto byPath = [](const std::string& out, const std::regex& path) {
    std::map<std::string, std::string> found;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      std::smatch match;
      if (std::regex_search(line, match, path)) found[match[1].str()] = line;
    }
    return found;
  };
  for (const auto& f : files) folder_.Write(f.path, f.text);
  const auto before = TreeContents(folder_.path());

  const ProgramResult dry = Run({"-r", "-n", "site"});
  EXPECT_EQ(dry.exitCode, 0) << dry.errors;
  const auto text = byPath(dry.out, std::regex("^already-cleaned  (\\S+)  "));
  const ProgramResult json = Run({"-r", "-n", "--json", "site"});
  EXPECT_EQ(json.exitCode, 0) << json.errors;
  const auto objects =
      byPath(json.out, std::regex(R"re(^\{"path": "([^"]*)", "outcome": "already-cleaned")re"));
  EXPECT_EQ(text.size(), std::size(files)) << dry.out;
  EXPECT_EQ(objects.size(), std::size(files)) << json.out;
  for (const auto& f : files) {
    EXPECT_EQ(text.count(f.path) ? text.at(f.path) : "", lineOf(f));
    const std::string object = objects.count(f.path) ? objects.at(f.path) : "";
    const std::string end = "\"still_holds\": " + f.stillHolds + "}";
    EXPECT_TRUE(object.size() >= end.size() &&
                object.compare(object.size() - end.size(), end.size(), end) == 0)
        << object;
  }

  // --diff shows the fragments such a file still holds.
  const ProgramResult diff = Run({"--diff", "site/shop/pay.html"});
  EXPECT_EQ(diff.exitCode, 0) << diff.errors;
  EXPECT_EQ(diff.out,
            "--- site/shop/pay.html\n"
            "  0  script  [-<script>skim()</script>-]<!--Carvemontrix-->\n" +
                lineOf(files[1]) + "\n");
  EXPECT_EQ(TreeContents(folder_.path()), before);
  // A real run does not look inside.
  EXPECT_EQ(Run({"site/shop/pay.html"}).out,
            "already-cleaned  site/shop/pay.html  (42 bytes, holds the marker, left as it is)\n");

  const ProgramResult repeat = Run({"-r", "--repeat", "site"});
  EXPECT_EQ(repeat.exitCode, 0) << repeat.errors;
  EXPECT_EQ(folder_.Read("site/shop/pay.html"), "<!--Carvemontrix-->");
  EXPECT_EQ(folder_.Read("site/index.html"), "<p>x</p><!--Carvemontrix-->");
  const ProgramResult again = Run({"-r", "-n", "site"});
  EXPECT_EQ(again.out.find("still holds"), std::string::npos) << again.out;
}

// A web archive whose HTML part was marked by an earlier run while another part was added since:
// a cleaning cleans the new part and passes the marked one over, and a dry run names what that
// one still holds, whatever becomes of the rest.
TEST_F(CliSite, ADryRunNamesTheMarkedPartsOfAnArchiveItCleansOtherwise) {
  const std::string head =
      "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=b\r\n\r\n";
  const std::string part =
      "--b\r\nContent-Type: text/html\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
  const std::string marked = part + "<script>skim()</script><p>old</p><!--Carvemontrix-->\r\n";
  const std::string infected = head + marked + part + "<p>new</p><iframe></iframe>\r\n--b--\r\n";
  const std::string clean = head + marked + part + "<p>new</p>\r\n--b--\r\n";
  folder_.Write("site/infected.mht", infected);
  folder_.Write("site/clean.mht", clean);
  const std::string holds = ", but a marked HTML part still holds 1 script; --repeat cleans it)";
  const ProgramResult dry = Run({"-n", "site/clean.mht", "site/infected.mht"});
  EXPECT_EQ(dry.exitCode, 0) << dry.errors;
  EXPECT_EQ(dry.out, "nothing-found  site/clean.mht  (" + std::to_string(clean.size()) +
                         " bytes, nothing to remove, left as it is" + holds + "\n" +
                         "would-clean  site/infected.mht  (" + std::to_string(infected.size()) +
                         " -> " + std::to_string(infected.size() - 17 + 19 + 2) +
                         " bytes, would remove: 1 iframe, 0 script, 0 noscript, 0 http" + holds +
                         "\n");
  const ProgramResult json = Run({"--check", "--json", "site/clean.mht"});
  EXPECT_EQ(json.exitCode, 3);
  EXPECT_NE(json.out.find(R"("outcome": "nothing-found")"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find(R"("still_holds": {"iframe": 0, "script": 1, "noscript": 0, "http": 0})"),
            std::string::npos)
      << json.out;
  EXPECT_EQ(folder_.Read("site/infected.mht"), infected);

  // Cleaned, the archive is marked throughout and still named; --repeat takes the script.
  ASSERT_EQ(Run({"-r", "site"}).exitCode, 0);
  EXPECT_EQ(Run({"--check", "site/infected.mht"}).exitCode, 3);
  ASSERT_EQ(Run({"--repeat", "site/infected.mht"}).exitCode, 0);
  EXPECT_EQ(Run({"--check", "site/infected.mht"}).exitCode, 0);
  EXPECT_EQ(folder_.Read("site/infected.mht").find("skim"), std::string::npos);
}

TEST_F(CliSite, TheSummaryCountsEveryOutcome) {
  folder_.Write("a.htm", kInfected);
  folder_.Write("b.htm", kMarked);
  folder_.Write("c.htm", "<p>clean</p>");
  ProgramResult result = Run({"--summary", "--quiet", "a.htm", "b.htm", "c.htm", "gone.htm"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.errors, "carvemontrix-cli: gone.htm: no such file\n");
  EXPECT_TRUE(std::regex_match(
      result.out,
      std::regex("summary: 4 of 4 files: 1 cleaned, 1 nothing-found, 1 already-cleaned, "
                 "0 not-applicable, 1 missing, 0 failed\n"
                 "  bytes: 156 before, 95 after; removed: 1 iframe, 1 script, 1 noscript, 1 http\n"
                 "  time: [0-9.]+ s( \\([0-9]+ files/s\\))?\n")))
      << result.out;

  folder_.Write("a.htm", kInfected);
  result = Run({"--json", "--summary", "a.htm"});
  const std::string last = result.out.substr(result.out.rfind("{\"summary\""));
  EXPECT_TRUE(std::regex_match(
      last, std::regex("\\{\"summary\": \\{\"total\": 1, \"done\": 1, \"outcomes\": "
                       "\\{\"cleaned\": 1, \"nothing-found\": 0, \"already-cleaned\": 0, "
                       "\"not-applicable\": 0, "
                       "\"missing\": 0, \"failed\": 0\\}, \"bytes_before\": 108, \"bytes_after\": "
                       "47, \"removed\": \\{\"iframe\": 1, \"script\": 1, \"noscript\": 1, "
                       "\"http\": 1\\}, \"seconds\": [0-9.]+, \"dry_run\": false, "
                       "\"interrupted\": false\\}\\}\n")))
      << last;
  // Not on a terminal, no summary unless asked.
  folder_.Write("a.htm", kInfected);
  EXPECT_EQ(Run({"a.htm"}).out.find("summary"), std::string::npos);
}

TEST_F(CliSite, ASignalStopsTheRunBetweenFilesAndLeavesEveryFileWhole) {
  constexpr int kPages = 400;
  for (int i = 0; i < kPages; ++i) folder_.Write("site/p" + std::to_string(i) + ".htm", kInfected);
  for (const int signal : {SIGINT, SIGTERM}) {
    const ProgramResult result =
        RunProgramAndSignal(program_, {"-j", "2", "site"}, folder_.path(), signal, 1);
    EXPECT_EQ(result.exitCode, 128 + signal) << result.errors;
    const std::smatch match = [&] {
      std::smatch m;
      std::regex_search(result.errors, m, std::regex("interrupted: ([0-9]+) of ([0-9]+) files"));
      return m;
    }();
    ASSERT_EQ(match.size(), 3u) << result.errors;
    EXPECT_EQ(match[2].str(), std::to_string(kPages));
    EXPECT_EQ(std::stoul(match[1].str()), Outcomes(result.out).size());
    // Each page is old or new, and no temporary file is left.
    for (const auto& [name, bytes] : TreeContents(folder_.path())) {
      if (bytes == "/") continue;
      EXPECT_EQ(name.find(".carvemontrix-"), std::string::npos) << name;
      EXPECT_TRUE(bytes == kInfected || bytes == kCleaned) << name;
    }
    for (int i = 0; i < kPages; ++i)
      folder_.Write("site/p" + std::to_string(i) + ".htm", kInfected);
  }
}

TEST_F(CliSite, AFileWithHardLinksIsRefusedAndKeptWhole) {
  folder_.Write("a.htm", kInfected);
  fs::create_hard_link(folder_.File("a.htm"), folder_.File("b.htm"));
  const ProgramResult result = Run({"a.htm"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.errors.rfind("carvemontrix-cli: a.htm: has 2 hard links; ", 0), 0u)
      << result.errors;
  EXPECT_EQ(folder_.Read("b.htm"), kInfected);
  EXPECT_EQ(fs::hard_link_count(folder_.File("a.htm")), 2u);
}

TEST_F(CliSite, ASmallSoftLimitOfOpenFilesDoesNotFailTheRun) {
  // With a backup a job holds two new files open at once; a soft limit of four descriptors,
  // all others closed, leaves room for one beside standard input, output and error.
  folder_.Write("a.htm", kInfected);
  const std::string lowerTheLimit =
      "for fd in $(ls /proc/$$/fd); do [ \"$fd\" -gt 2 ] && eval \"exec $fd>&-\"; done; "
      "ulimit -Sn 4 && exec \"$0\" \"$@\"";
  const ProgramResult run =
      RunProgram("/bin/bash", {"-c", lowerTheLimit, program_, "--backup", "a.htm"}, folder_.path());
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(folder_.Read("a.htm"), kCleaned);
  EXPECT_EQ(folder_.Read("a.old"), kInfected);
}

TEST_F(CliSite, RewrittenFilesKeepTheirPermissionBitsAndUnderRootTheirOwner) {
  folder_.Write("a.htm", kInfected);
  fs::permissions(folder_.File("a.htm"), fs::perms(0640));
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(folder_.File("a.htm").c_str(), 65534, 65533), 0);
  }
  EXPECT_EQ(Run({"--backup", "a.htm"}).exitCode, 0);
  EXPECT_EQ(folder_.Read("a.htm"), kCleaned);
  for (const char* name : {"a.htm", "a.old"}) {
    EXPECT_EQ(fs::status(folder_.File(name)).permissions(), fs::perms(0640)) << name;
    if (!root) continue;
    struct stat info {};
    ASSERT_EQ(::stat(folder_.File(name).c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u) << name;
    EXPECT_EQ(info.st_gid, 65533u) << name;
  }
}

// A new file is made with the page's permission bits where nobody can open it yet; the umask
// takes some of them, and the run must give those back.
TEST_F(CliSite, ARewrittenPageKeepsItsPermissionBitsWhateverTheUmask) {
  const struct {
    mode_t umask;
    mode_t before;
    mode_t after;
  } cases[] = {
      {022, 0644, 0644}, {022, 0666, 0666}, {077, 0640, 0640},
      {0, 0755, 0755},   {027, 0604, 0604}, {022, 01644, 01644},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("umask " + std::to_string(c.umask) + ", bits " + std::to_string(c.before));
    folder_.Write("a.htm", kInfected);
    ASSERT_EQ(::chmod(folder_.File("a.htm").c_str(), c.before), 0);
    const mode_t earlier = ::umask(c.umask);
    const ProgramResult result = Run({"a.htm"});
    ::umask(earlier);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(folder_.Read("a.htm"), kCleaned);
    struct stat after {};
    ASSERT_EQ(::stat(folder_.File("a.htm").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, c.after);
    fs::remove(folder_.File("a.htm"));
  }
}

// Root may write every file and is not refused a read-only one; root without the right to
// override permission bits (in a container, say) may not write it and is refused, as any user.
TEST_F(CliSite, AReadOnlyFileIsReplacedOnlyByARunThatMayWriteIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs setpriv to drop a right";
  const struct {
    const char* what;
    std::vector<std::string> command;
    bool replaced;
  } cases[] = {
      {"root", {program_}, true},
      {"root without the override right",
       {"/usr/bin/setpriv", "--bounding-set=-dac_override", program_},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    folder_.Write("locked.htm", kInfected);
    fs::permissions(folder_.File("locked.htm"), fs::perms(0444));
    std::vector<std::string> arguments(c.command.begin() + 1, c.command.end());
    arguments.push_back("locked.htm");
    const ProgramResult result = RunProgram(c.command.front(), arguments, folder_.path());

    EXPECT_EQ(result.exitCode, c.replaced ? 0 : 1) << result.errors;
    EXPECT_EQ(result.errors.find("locked.htm: cannot replace: the file is read-only") !=
                  std::string::npos,
              !c.replaced)
        << result.errors;
    EXPECT_EQ(folder_.Read("locked.htm"), c.replaced ? kCleaned : kInfected);
    fs::remove(folder_.File("locked.htm"));
  }
}

// A site as a new user meets it: nested folders, a folder named like a domain, links, a web
// archive, a read-only file and a page whose name begins with a dash. Run as a user who owns
// the site but not the read-only file (as root through setpriv, when the tests run as root).
TEST_F(CliSite, ARealLookingSiteEndsAsItShould) {
  const bool root = ::geteuid() == 0;
  if (root && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs setpriv to drop root";
  const std::string mht =
      "Content-Type: text/html; charset=x\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
      "<p>a<script>b</script></p>\r\n------=_NextPart_0\r\n";
  folder_.Write("www/index.html", kInfected);
  folder_.Write("www/-x.htm", kInfected);
  folder_.Write("www/shop/cart.shtml", kInfected);
  folder_.Write("www/shop/archive.MHT", mht);
  folder_.Write("www/example.org/mirror.htm", kInfected);
  folder_.Write("www/locked.htm", kInfected);
  folder_.Write("www/name with spaces.htm", kInfected);
  folder_.Write("www/readme.txt", kInfected);
  folder_.Write("shared/footer.htm", kInfected);
  fs::create_symlink("../shared/footer.htm", folder_.File("www/footer.htm"));
  fs::create_directory_symlink("../shared", folder_.File("www/shared"));
  std::vector<std::string> command = {program_,   "-r", "-j",  "8",
                                      "--backup", "--", "www", "www/-x.htm"};
  if (root) {
    // The user owns the site's folders and files but for the read-only one, which stays root's.
    for (const auto& entry : fs::recursive_directory_iterator(folder_.path())) {
      if (entry.path().filename() != "locked.htm")
        (void)::lchown(entry.path().c_str(), 65534, 65534);
    }
    (void)::chown(folder_.path().c_str(), 65534, 65534);
    command.insert(command.begin(),
                   {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  fs::permissions(folder_.File("www/locked.htm"), fs::perms(0444));
  const std::vector<std::string> arguments(command.begin() + 1, command.end());
  const ProgramResult result = RunProgram(command.front(), arguments, folder_.path());

  EXPECT_EQ(result.exitCode, 1) << result.errors;
  EXPECT_NE(result.errors.find("www/locked.htm: cannot replace: the file is read-only"),
            std::string::npos)
      << result.errors;
  std::vector<std::string> found = Outcomes(result.out);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{
                       "already-cleaned www/-x.htm", "cleaned www/-x.htm",
                       "cleaned www/example.org/mirror.htm", "cleaned www/footer.htm",
                       "cleaned www/index.html", "cleaned www/name with spaces.htm",
                       "cleaned www/shop/archive.MHT", "cleaned www/shop/cart.shtml"}));
  EXPECT_EQ(folder_.Read("www/-x.htm"), kCleaned);
  EXPECT_EQ(folder_.Read("www/-x.old"), kInfected);
  EXPECT_EQ(folder_.Read("www/locked.htm"), kInfected);
  EXPECT_EQ(folder_.Read("www/readme.txt"), kInfected);
  EXPECT_EQ(folder_.Read("shared/footer.htm"), kCleaned);
  EXPECT_TRUE(fs::is_symlink(folder_.File("www/footer.htm")));
  EXPECT_EQ(folder_.Read("www/shop/archive.MHT"),
            "Content-Type: text/html; charset=x\r\nContent-Transfer-Encoding: "
            "quoted-printable\r\n\r\n<p>a</p><!--Carvemontrix-->\r\n\r\n------=_NextPart_0\r\n");
}

}  // namespace
}  // namespace carvemontrix::test
