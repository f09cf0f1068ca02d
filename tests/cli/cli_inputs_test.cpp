// What a run reads besides the pages, as a site owner gives it: the keep-list, lists of names
// and patterns of what to leave out, abbreviated options and a report read through a pipe.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/backup/sha256.h"
#include "tests/support/cli_program_test.h"
#include "tests/support/sample_pages.h"
#include "tests/support/tree_snapshot.h"

namespace carvemontrix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The lines of a report, sorted: a scan lists in the file system's order, a list in its own.
std::vector<std::string> SortedLines(const std::string& report) {
  std::vector<std::string> lines;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

class CliInputs : public CliProgramTest {};

const std::string kVideo = "<iframe src=\"https://www.youtube.com/embed/1#t=5\"></iframe>";
const std::string kEvil = "<script src=http://evil.example/x.js></script>";
const std::string kVideoPage = "<p>" + kVideo + kEvil + "</p>";
const std::string kVideoKept = "<p>" + kVideo + "</p><!--Carvemontrix-->";

// Blanks around a line, comments behind an entry and a "#" inside a quoted text: each of
// these lists keeps the video and lets the campaign go.
TEST_F(CliInputs, AKeepListLineIsReadAsItsOwnerMeantIt) {
  const std::string kVideoHash = Sha256Hex(kVideo);
  const struct {
    std::string keep;
  } cases[] = {
      {"  host:www.youtube.com\n"},
      {"\thost:youtube.com\t \r\n"},
      {"host: youtube.com   # our videos\n"},
      {kVideoHash + "   # our video\n"},
      {"# from the census\n\n   \n" + kVideoHash + "#no blank before the comment\n"},
      {kVideo + "  # its text, with a \"#\" in a quoted value\n"},
      {"<iframe src=\"https://www.youtube.com/embed/1\\x23t=5\"></iframe>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keep);
    folder_.Write("keep.txt", c.keep);
    folder_.Write("page.html", kVideoPage);
    const ProgramResult result = Run({"--keep-file", "keep.txt", "page.html"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(folder_.Read("page.html"), kVideoKept);
  }
}

// A line the list cannot read stops the run before it touches a file, and says which line.
TEST_F(CliInputs, AMalformedKeepListLineIsAnErrorNamingItsLine) {
  const std::string kBadEscape =
      "a backslash that is not \\a, \\b, \\t, \\n, \\v, \\f, \\r, \\\\, \\\" or \\xHH";
  const std::string kNoEntry =
      "' is no hash (64 hex digits), no host:NAME and no fragment's text (which begins with "
      "<iframe, <script or <noscript)";
  const struct {
    std::string keep;
    std::string error;
  } cases[] = {
      {"host:youtube.com\nyoutube.com\n", "line 2: 'youtube.com" + kNoEntry},
      {"# ok\nhots:youtube.com # typo\n", "line 2: 'hots:youtube.com" + kNoEntry},
      {std::string(63, 'a') + "\n", "line 1: '" + std::string(63, 'a') + kNoEntry},
      {"\n\nhost:\n", "line 3: 'host:' names no host"},
      {"host:you tube.com\n", "line 1: 'host:you tube.com' names no host"},
      {"<script>\\q</script>\n", "line 1: " + kBadEscape},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keep);
    folder_.Write("keep.txt", c.keep);
    folder_.Write("page.html", kInfected);
    for (const std::string dry : {"--recursive", "--dry-run"}) {
      const ProgramResult result = Run({dry, "--keep-file", "keep.txt", "page.html"});
      EXPECT_EQ(result.exitCode, 2);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.errors,
                "carvemontrix-cli: the keep-list keep.txt: " + c.error + "; no file was touched\n");
      EXPECT_EQ(folder_.Read("page.html"), kInfected);
    }
  }
}

// Like an unused suppression: a line that kept nothing in the whole run is named at its end,
// which is how a typo in a hash or a host shows; the run's outcome stays what it was.
TEST_F(CliInputs, EachKeepListLineThatKeptNothingIsNamedAtTheEnd) {
  const std::string typo = Sha256Hex(kVideo + " ");
  folder_.Write("keep.txt",
                "# ours\nhost:youtube.com\nhost:www.youtube.com\n  host:cdn.example  \n" + typo +
                    "  # the video, mistyped\n" + Sha256Hex(kVideo) + "\n");
  const std::string warnings =
      "carvemontrix-cli: warning: keep.txt: line 4 kept nothing in this run: host:cdn.example\n"
      "carvemontrix-cli: warning: keep.txt: line 5 kept nothing in this run: " +
      typo + "\n";
  const struct {
    std::vector<std::string> options;
    int exitCode;
  } cases[] = {
      {{"-n"}, 0},
      {{"--check"}, 3},
      {{"--json", "-j", "3"}, 0},
      {{"--quiet", "--backup"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.front());
    folder_.Write("site/a.html", kVideoPage);
    folder_.Write("site/b.html", kInfected);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"--keep-file", "keep.txt", "-r", "site"});
    const ProgramResult result = Run(arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.errors, warnings);
  }
  EXPECT_EQ(folder_.Read("site/a.html"), kVideoKept);
  // A run that looks into no file, each holding the marker, has no line to blame.
  const ProgramResult again = Run({"--keep-file", "keep.txt", "-r", "site"});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.errors, "");
}

// A long option may be cut short as long as it names one option; one that names several is
// an error that lists them, and touches nothing.
TEST_F(CliInputs, LongOptionsMayBeAbbreviatedWhileTheyNameOneOption) {
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
    std::string out;
    std::string errors;
  } cases[] = {
      {{"--dry", "--recur", "--no-summ", "site"},
       0,
       "would-clean  site/a.html  (108 -> 47 bytes, would remove: 1 iframe, 1 script, "
       "1 noscript, 1 http)\n",
       ""},
      {{"--no-s", "site"},
       2,
       "",
       "carvemontrix-cli: option '--no-s' is ambiguous: --no-sync, --no-summary\n"},
      {{"--jo=0", "site"},
       2,
       "",
       "carvemontrix-cli: option '--jobs': '0' is not a number of jobs from 1 to 1024\n"},
  };
  folder_.Write("site/a.html", kInfected);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const ProgramResult result = Run(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.errors.substr(0, result.errors.find('\n') + 1), c.errors);
    EXPECT_EQ(folder_.Read("site/a.html"), kInfected);
  }
}

// The paths a dry run's text report names, sorted.
std::vector<std::string> ReportedPaths(const std::string& report) {
  std::vector<std::string> paths;
  for (const std::string& line : SortedLines(report)) {
    const std::size_t start = line.find("  ") + 2;
    paths.push_back(line.substr(start, line.find("  ", start) - start));
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// --exclude and --include as a site owner leaves caches, uploads and vendor folders out, each
// matched on the path below the folder named.
TEST_F(CliInputs, PatternsLeaveOutWhatAScanFindsBelowTheNamedFolder) {
  for (const std::string name :
       {"site/index.html", "site/news/a.html", "site/news/b.htm", "site/cache/index.html",
        "site/cache/deep/x.html", "site/uploads/u.html", "site/vendor/lib/v.html",
        "site/news/cache/n.html", "site/old.bak.html", "site/a [1].html"})
    folder_.Write(name, kInfected);
  folder_.Write("outside/o.html", kInfected);
  fs::create_symlink("../outside", folder_.path() / "site/linked");
  using Paths = std::vector<std::string>;
  const struct {
    std::vector<std::string> options;
    Paths cleaned;
  } cases[] = {
      {{"--exclude", "cache"},
       {"site/a [1].html", "site/index.html", "site/news/a.html", "site/news/b.htm",
        "site/old.bak.html", "site/uploads/u.html", "site/vendor/lib/v.html"}},
      {{"--exclude=/cache", "--exclude", "uploads/", "--exclude", "*.bak.html", "--exclude",
        "vendor/**"},
       {"site/a [1].html", "site/index.html", "site/news/a.html", "site/news/b.htm",
        "site/news/cache/n.html"}},
      {{"--include", "news"}, {"site/news/a.html", "site/news/b.htm", "site/news/cache/n.html"}},
      {{"--include", "*.htm", "--include", "uploads/*"},
       {"site/news/b.htm", "site/uploads/u.html"}},
      {{"--include", "news/", "--exclude", "cache"}, {"site/news/a.html", "site/news/b.htm"}},
      {{"--include", "**/index.html"}, {"site/cache/index.html", "site/index.html"}},
      {{"--exclude", "a \\[1\\].html", "--exclude", "*/*"},
       {"site/index.html", "site/old.bak.html"}},
      // Through a followed link the path is the link's: "linked/o.html", not "outside/...".
      {{"--follow-links", "--include", "linked/"}, {"site/linked/o.html"}},
      {{"--follow-links", "--exclude", "linked"},
       {"site/a [1].html", "site/cache/deep/x.html", "site/cache/index.html", "site/index.html",
        "site/news/a.html", "site/news/b.htm", "site/news/cache/n.html", "site/old.bak.html",
        "site/uploads/u.html", "site/vendor/lib/v.html"}},
      // A file named is cleaned as named: patterns narrow only what a scan finds.
      {{"--exclude", "*.html", "site/news/a.html"}, {"site/news/a.html", "site/news/b.htm"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options[1]);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"-n", "-r", "site"});
    const ProgramResult result = Run(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(ReportedPaths(result.out), c.cleaned) << result.out;
  }
  const ProgramResult wrong = Run({"--exclude", "[abc", "-r", "site"});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_EQ(wrong.errors.substr(0, wrong.errors.find('\n')),
            "carvemontrix-cli: option '--exclude': '[abc' is not a pattern: a [ without its ]");
  EXPECT_EQ(folder_.Read("site/index.html"), kInfected);
}

// A tree whose names were chosen by someone hostile, and what `find site -type f -o -type l`
// would list of its pages, each name ended by a NUL byte.
class CliNameLists : public CliProgramTest {
 protected:
  std::string WriteHostileTree() {
    fs::remove_all(folder_.path() / "site");
    for (const std::string name :
         {"site/index.html", "site/-rf.htm", "site/with space.html", "site/new\nline.html",
          "site/esc\x1b[2J.html", "site/latin\xe9.shtml", "site/deep/er/page.htm",
          "site/deep/UPPER.HTML"})
      folder_.Write(name, kInfected);
    folder_.Write("site/done.html", kMarked);
    folder_.Write("site/style.css", kInfected);  // no page: neither listed nor scanned
    // A link to a page outside the tree, which the scan follows as the list does.
    folder_.Write("outside.html", kInfected);
    fs::create_symlink("../../outside.html", folder_.path() / "site/deep/link.html");
    EXPECT_EQ(::mkfifo((folder_.path() / "site/pipe.html").c_str(), 0600), 0);
    std::string list;
    for (const auto& entry : fs::recursive_directory_iterator(folder_.path() / "site")) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() && !entry.is_symlink()) continue;
      if (extension == ".css") continue;
      list += entry.path().lexically_relative(folder_.path()).string() + '\0';
    }
    return list;
  }
};

// `find ... -print0 | carvemontrix-cli --files-from - -0` does what a scan of the tree does:
// the same files, the same outcomes and bytes, whatever the names hold.
TEST_F(CliNameLists, AListOfATreesPagesAgreesWithAScanOfIt) {
  const struct {
    std::vector<std::string> options;
  } cases[] = {
      {{"-n"}},
      {{"--json", "-j", "4"}},
      {{"--backup"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.front());
    std::vector<std::string> scan = c.options, listed = c.options;
    scan.insert(scan.end(), {"-r", "site"});
    listed.insert(listed.end(), {"--files-from", "-", "-0"});
    WriteHostileTree();
    const ProgramResult scanned = Run(scan);
    const auto afterScan = TreeContents(folder_.path() / "site");
    Surroundings input;
    input.input = WriteHostileTree();
    const ProgramResult fromList = Run(listed, input);
    EXPECT_EQ(fromList.exitCode, scanned.exitCode);
    EXPECT_EQ(SortedLines(fromList.out), SortedLines(scanned.out));
    EXPECT_EQ(SortedLines(fromList.errors), SortedLines(scanned.errors));
    EXPECT_EQ(TreeContents(folder_.path() / "site"), afterScan);
    EXPECT_EQ(SortedLines(fromList.out).size(), 10u) << fromList.out;
  }
}

// Every list a user may give, and every mistake in one: each named or refused as it should be,
// and a list that cannot be read leaves every page as it was.
TEST_F(CliNameLists, EachListIsReadOrRefusedWithItsReason) {
  const std::string a =
      "cleaned  a.html  (108 -> 47 bytes, removed: 1 iframe, 1 script, "
      "1 noscript, 1 http)\n";
  const std::string b =
      "cleaned  sub/b.htm  (108 -> 47 bytes, removed: 1 iframe, 1 script, "
      "1 noscript, 1 http)\n";
  const struct {
    std::string what;
    std::vector<std::string> arguments;
    std::string input;  // on standard input
    int exitCode;
    std::string out;
    std::string errors;
  } cases[] = {
      {"lines, a blank one, no line break at the end",
       {"--files-from", "list.txt"},
       "",
       0,
       a + b,
       ""},
      {"the list through a link", {"--files-from", "link.txt"}, "", 0, a + b, ""},
      {"a folder named in it is scanned", {"--files-from", "-"}, "sub\n", 0, b, ""},
      {"with names on the command line too",
       {"a.html", "--files-from", "-"},
       "sub/b.htm\n",
       0,
       a + b,
       ""},
      {"two lists",
       {"--files-from", "-", "--files-from=list0.txt", "-0"},
       "a.html\0"s,
       0,
       a + b,
       ""},
      {"a name that leads nowhere, shown quoted",
       {"--files-from", "-"},
       "a.html\ngone\x1b[2J.html\n",
       1,
       a,
       "carvemontrix-cli: \"gone\\x1b[2J.html\": no such file\n"},
      {"an empty list",
       {"--files-from", "-"},
       "",
       0,
       "",
       "carvemontrix-cli: the --files-from lists name no file\n"},
      {"find -print0 read without -0",
       {"--files-from", "-"},
       "a.html\0sub/b.htm\0"s,
       2,
       "",
       "carvemontrix-cli: the list on standard input: line 1 holds a NUL byte; a list of names "
       "each ended by one is read with -0; no file was touched\n"},
      {"a FIFO",
       {"--files-from", "fifo"},
       "",
       1,
       "",
       "carvemontrix-cli: the list fifo: not a regular file; no file was touched\n"},
      {"a device",
       {"--files-from", "/dev/zero"},
       "",
       1,
       "",
       "carvemontrix-cli: the list /dev/zero: not a regular file; no file was touched\n"},
      {"a missing list",
       {"--files-from", "gone.txt"},
       "",
       1,
       "",
       "carvemontrix-cli: the list gone.txt: no such file; no file was touched\n"},
      {"a list beyond the memory of --max-size",
       {"--max-size", "8", "--files-from", "list.txt"},
       "",
       1,
       "",
       "carvemontrix-cli: the list list.txt: larger than the size limit of 8 bytes; left as "
       "it is; no file was touched\n"},
      {"standard input over the same limit",
       {"--max-size", "8", "--files-from", "-"},
       "a.html\nsub/b.htm\n",
       1,
       "",
       "carvemontrix-cli: the list on standard input: larger than the size limit of 8 bytes; "
       "left as it is; no file was touched\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_.path());
    fs::create_directory(folder_.path());
    folder_.Write("a.html", kInfected);
    folder_.Write("sub/b.htm", kInfected);
    folder_.Write("list.txt", "a.html\n\nsub/b.htm");
    folder_.Write("list0.txt", "sub/b.htm");
    fs::create_symlink("list.txt", folder_.path() / "link.txt");
    ASSERT_EQ(::mkfifo((folder_.path() / "fifo").c_str(), 0600), 0);
    Surroundings input;
    input.input = c.input;
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("--no-summary");
    const ProgramResult result = Run(arguments, input);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.errors, c.errors);
    if (c.out.empty()) {
      EXPECT_EQ(folder_.Read("a.html"), kInfected);
      EXPECT_EQ(folder_.Read("sub/b.htm"), kInfected);
    }
  }
}

// What a list says decides which files the run rewrites: one that someone else could have put
// in its place or changed is not obeyed, whether reached by its name or through a link.
TEST_F(CliNameLists, AListSomeoneElseMayHaveWrittenIsNotObeyed) {
  folder_.Write("a.html", kInfected);
  folder_.Write("list.txt", "a.html\n");
  fs::create_symlink("list.txt", folder_.path() / "link.txt");
  fs::permissions(folder_.path() / "list.txt", fs::perms::others_write, fs::perm_options::add);
  const struct {
    std::string list;
    std::string keepOrList;
    std::string error;
  } cases[] = {
      {"list.txt", "--files-from",
       "carvemontrix-cli: the list list.txt: anyone may write it; it is not trusted (chmod "
       "o-w); no file was touched\n"},
      {"link.txt", "--files-from",
       "carvemontrix-cli: the list link.txt: anyone may write it; it is not trusted (chmod "
       "o-w); no file was touched\n"},
      {"list.txt", "--keep-file",
       "carvemontrix-cli: the keep-list list.txt: anyone may write it; it is not trusted (chmod "
       "o-w); no file was touched\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keepOrList + " " + c.list);
    const ProgramResult result = Run({c.keepOrList, c.list, "a.html"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.errors, c.error);
    EXPECT_EQ(folder_.Read("a.html"), kInfected);
  }
  if (::geteuid() != 0) return;  // only root can give the list to another user
  fs::permissions(folder_.path() / "list.txt", fs::perms::others_write, fs::perm_options::remove);
  ASSERT_EQ(::lchown((folder_.path() / "list.txt").c_str(), 65534, 65534), 0);
  const ProgramResult planted = Run({"--files-from", "link.txt"});
  EXPECT_EQ(planted.exitCode, 1);
  EXPECT_EQ(planted.errors,
            "carvemontrix-cli: the list link.txt: it belongs to user 65534, neither to user 0 "
            "running this nor to root; it is not trusted; no file was touched\n");
  EXPECT_EQ(folder_.Read("a.html"), kInfected);
}

TEST_F(CliNameLists, ListOptionsThatCannotGoTogetherAreUsageErrors) {
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"-0", "a.html"},
       "-0 says how --files-from lists end their names; it goes with "
       "--files-from only"},
      {{"--files-from", "-", "--files-from=-"},
       "option '--files-from': standard input can be read once"},
      {{"--files-from", ""}, "option '--files-from': the list's name is empty"},
      {{"--restore", "bk", "--files-from", "list.txt"},
       "--files-from names files to clean; it cannot go with --restore"},
  };
  folder_.Write("a.html", kInfected);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const ProgramResult result = Run(c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.errors.substr(0, result.errors.find('\n')), "carvemontrix-cli: " + c.error);
    EXPECT_EQ(folder_.Read("a.html"), kInfected);
  }
}

}  // namespace
}  // namespace carvemontrix::test
