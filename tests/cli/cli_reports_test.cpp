// The lines a site owner reads: a dry run says what would be done, a file reached a second time
// says which it is and is never said to hold a marker only the first mention would write, and
// --diff heads only the parts of an archive that hold fragments.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cli_program_test.h"

namespace carvemontrix::test {
namespace {

namespace fs = std::filesystem;

// Runs the command-line program over small trees and compares its output with the expected report,
// in full or by its opening and chosen pieces. One test names a page, a symlink to it and a clean
// page given twice, then takes that same tree through a preview, a real cleaning and a second
// preview. The other previews an infected and a clean archive and checks which headings appear.
// Both write their files through folder_, start the program with Run and judge its exit code, out
// and errors.
const std::string kInfected = "<html><iframe src=http://x></iframe><p>a</p></html>";

class CliReports : public CliProgramTest {};

TEST_F(CliReports, AFileReachedTwiceNamesItsFirstMentionAndNoMarkerItDoesNotHold) {
  folder_.Write("site/index.html", kInfected);
  folder_.Write("site/plain.html", "<p>nothing</p>");
  // The link's target is relative to the link's own folder, so "index.html" here means
  // site/index.html.
  fs::create_symlink("index.html", folder_.File("site/link.html"));
  const std::vector<std::string> twice = {
      "-j", "1", "site/index.html", "site/link.html", "site/plain.html", "site/plain.html"};
  const auto withOptions = [&](std::vector<std::string> options) {
    options.insert(options.end(), twice.begin(), twice.end());
    return options;
  };
  // The cases share one tree and must keep their order: the first writes nothing, the second
  // cleans, the third needs the marker the second wrote. The sizes follow from kInfected: 51
  // bytes, less the 30 of the iframe element, plus the 19 of the marker, give 40. The http count
  // stays 0 because the address goes away with the iframe that holds it.
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> lines;
  } cases[] = {
      {withOptions({"-n"}),
       {"would-clean  site/index.html  (51 -> 40 bytes, would remove: 1 iframe, 0 script, 0 "
        "noscript, 0 http)",
        "already-cleaned  site/link.html  (40 bytes, the same file as site/index.html, which "
        "would be cleaned there first, left as it is)",
        "nothing-found  site/plain.html  (14 bytes, nothing to remove, left as it is)",
        "nothing-found  site/plain.html  (14 bytes, nothing to remove, named again, left as it "
        "is)"}},
      {withOptions({}),
       {"cleaned  site/index.html  (51 -> 40 bytes, removed: 1 iframe, 0 script, 0 noscript, 0 "
        "http)",
        "already-cleaned  site/link.html  (40 bytes, the same file as site/index.html, cleaned "
        "there first, left as it is)",
        "nothing-found  site/plain.html  (14 bytes, nothing to remove, left as it is)",
        "nothing-found  site/plain.html  (14 bytes, nothing to remove, named again, left as it "
        "is)"}},
      // Cleaned before: the marker is really there at each mention.
      {withOptions({"-n"}),
       {"already-cleaned  site/index.html  (40 bytes, holds the marker, left as it is)",
        "already-cleaned  site/link.html  (40 bytes, holds the marker, the same file as "
        "site/index.html, left as it is)",
        "nothing-found  site/plain.html  (14 bytes, nothing to remove, left as it is)",
        "nothing-found  site/plain.html  (14 bytes, nothing to remove, named again, left as it "
        "is)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    const ProgramResult result = Run(c.arguments);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    std::string expected;
    // The whole output is compared, so an extra line, such as a summary, would fail the case as
    // surely as a wrong one.
    for (const std::string& line : c.lines) expected += line + "\n";
    EXPECT_EQ(result.out, expected);
  }
  const ProgramResult json = Run({"-n", "--json", "site/index.html", "site/link.html"});
  EXPECT_NE(json.out.find(R"({"path": "site/link.html", "outcome": "already-cleaned")"),
            std::string::npos)
      << json.out;
  // The closing brace in the pattern pins same_file_as as the last field of its object.
  EXPECT_NE(json.out.find(R"(, "same_file_as": "site/index.html"})"), std::string::npos)
      << json.out;
}

// An archive of many parts, one of them infected: the preview shows that one alone.
TEST_F(CliReports, ADiffShowsOnlyThePartsThatHoldFragments) {
  const std::string part =
      "--b\r\nContent-Type: text/html\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
  std::string archive = "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=b\r\n\r\n";
  // Five clean parts come before the infected one and five after, so a heading for a clean
  // neighbour on either side would show up in the output.
  for (int i = 0; i < 5; ++i) archive += part + "<p>page " + std::to_string(i) + "</p>\r\n";
  // The "=" of src=x is no quoted-printable escape, since "x" is not a hex digit; the expected
  // diff shows it unchanged after decoding.
  archive += part + "<p>infected</p><iframe src=x></iframe>\r\n";
  for (int i = 5; i < 10; ++i) archive += part + "<p>page " + std::to_string(i) + "</p>\r\n";
  archive += "--b--\r\n";
  folder_.Write("a.mht", archive);
  folder_.Write("clean.mht",
                "MIME-Version: 1.0\r\nContent-Type: multipart/related; "
                "boundary=b\r\n\r\n" +
                    part + "<p>clean</p>\r\n--b--\r\n");
  const ProgramResult result = Run({"--diff", "a.mht", "clean.mht"});
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  // A search backwards from position 0 can match there alone, so this tests how the output begins.
  // The offset 15 is the length of "<p>infected</p>" (3 + 8 + 4), counted in the decoded part and
  // not in the archive. The sizes after the bracket are left open.
  EXPECT_EQ(
      result.out.rfind("--- a.mht\n"
                       "  in the HTML part of the archive (offsets within the part, decoded):\n"
                       "  15  iframe  <p>infected</p>[-<iframe src=x></iframe>-]\n"
                       "would-clean  a.mht  (",
                       0),
      0u)
      << result.out;
  // The first heading's words start at 12, after the 10 bytes of "--- a.mht\n" and two blanks.
  // Searching from 20 passes that one over and finds any second heading.
  EXPECT_EQ(result.out.find("in the HTML part", 20), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("--- clean.mht"), std::string::npos) << result.out;
  // A diff is a preview: the archive must still hold the bytes it was written with.
  EXPECT_EQ(folder_.Read("a.mht"), archive);
}

}  // namespace
}  // namespace carvemontrix::test
