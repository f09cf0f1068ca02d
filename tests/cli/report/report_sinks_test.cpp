// Report sinks: the readable line, the JSON line and the error line of each outcome.
#include "cli/report/report_sinks.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace carvemontrix {
namespace {

// Builds reports by hand and compares the exact output for them, so a changed word, comma or key
// order fails a test. This helper fills the result, sizes, backup and error, and the tests set the
// other fields on top. One test hands the same report to the text sink and the error sink, the
// next varies the dry run and the earlier mention of the same file, and the last checks
// JsonReportLine. A size after that is left empty stands for an outcome with no resulting size.
FileReport Report(FileResult result, std::uint64_t before, std::optional<std::uint64_t> after,
                  std::string backup = {}, std::string error = {}) {
  FileReport report;
  report.result = result;
  report.sizeBefore = before;
  report.sizeAfter = after;
  report.backupPath = std::move(backup);
  report.error = std::move(error);
  return report;
}

// Variants are copied from a base report and changed in one field, so the difference between two
// expected lines comes from that field. The copies must be made after the base is filled in.
TEST(ReportSinks, TextAndErrorLinesOfEachOutcome) {
  FileReport cleaned = Report(FileResult::Cleaned, 1234, 1100);
  // The noscript zero is deliberate input: the list of what was removed names all four kinds, so
  // the line must say "0 noscript". The lists of what was kept or is still held leave zeros out.
  cleaned.removed = {.iframe = 2, .script = 1, .noscript = 0, .http = 3};
  FileReport backedUp = cleaned;
  backedUp.backupPath = "site/index.old";
  FileReport partlyCleaned = cleaned;
  partlyCleaned.reason = "its HTML part has an encoding that is not cleaned";
  const auto refused = [](std::string reason) {
    FileReport report = Report(FileResult::NotApplicable, 70, 70);
    report.reason = std::move(reason);
    return report;
  };
  // Nothing to remove: left as it was, or written with the marker alone (--mark-clean).
  FileReport untouched = Report(FileResult::NothingFound, 80, 80);
  FileReport keptOnly = untouched;
  keptOnly.kept = FragmentCounts{.script = 1};
  FileReport markedOnly = Report(FileResult::NothingFound, 80, 99, "site/b.old");
  // This flag turns "left as it is" into "marked" in the line for a file with nothing to remove.
  // The line then gives both sizes, 80 -> 99, where the untouched file shows its single size.
  markedOnly.written = true;
  // An archive's marked HTML part a dry run looked inside.
  FileReport partHolds = cleaned;
  // Fragments still held can go with any of three results here: cleaned, nothing found and already
  // cleaned. The line ends with the hint about --repeat in each case.
  partHolds.stillHolds = {.script = 1};
  FileReport untouchedPartHolds = untouched;
  untouchedPartHolds.stillHolds = {.iframe = 2};
  // The counts passed in decide the wording: a kind at zero is left out, and a count above one
  // takes a plural, as in "1 iframe, 2 scripts, 3 noscripts". The http kind stays "http" at any
  // count, so 4 gives "4 http".
  const auto marked = [](FragmentCounts held) {
    FileReport report = Report(FileResult::AlreadyCleaned, 50, 50);
    report.stillHolds = held;
    return report;
  };
  // Each row states the output of both sinks. An empty string is a check too: the missing and
  // failed files must write nothing to the text sink, and the other outcomes nothing to the error
  // sink.
  const struct {
    FileReport report;
    std::string text;
    std::string error;
  } cases[] = {
      {cleaned,
       "cleaned  p  (1234 -> 1100 bytes, removed: 2 iframe, 1 script, 0 noscript, 3 http)\n", ""},
      {backedUp,
       "cleaned  p  (1234 -> 1100 bytes, removed: 2 iframe, 1 script, 0 noscript, 3 http, "
       "backup: site/index.old)\n",
       ""},
      {untouched, "nothing-found  p  (80 bytes, nothing to remove, left as it is)\n", ""},
      {keptOnly, "nothing-found  p  (80 bytes, nothing to remove, kept: 1 script, left as it is)\n",
       ""},
      {markedOnly,
       "nothing-found  p  (80 -> 99 bytes, nothing to remove, marked, backup: site/b.old)\n", ""},
      {partHolds,
       "cleaned  p  (1234 -> 1100 bytes, removed: 2 iframe, 1 script, 0 noscript, 3 http, but a "
       "marked HTML part still holds 1 script; --repeat cleans it)\n",
       ""},
      {untouchedPartHolds,
       "nothing-found  p  (80 bytes, nothing to remove, left as it is, but a marked HTML part "
       "still holds 2 iframes; --repeat cleans it)\n",
       ""},
      {Report(FileResult::AlreadyCleaned, 50, 50),
       "already-cleaned  p  (50 bytes, holds the marker, left as it is)\n", ""},
      // A marked file that still holds fragments names only the kinds it holds.
      {marked({.script = 1}),
       "already-cleaned  p  (50 bytes, holds the marker, but still holds 1 script; --repeat "
       "cleans it)\n",
       ""},
      {marked({.iframe = 2, .script = 1}),
       "already-cleaned  p  (50 bytes, holds the marker, but still holds 2 iframes, 1 script; "
       "--repeat cleans it)\n",
       ""},
      {marked({.iframe = 1, .script = 2, .noscript = 3, .http = 4}),
       "already-cleaned  p  (50 bytes, holds the marker, but still holds 1 iframe, 2 scripts, "
       "3 noscripts, 4 http; --repeat cleans it)\n",
       ""},
      {marked({.noscript = 1, .http = 1}),
       "already-cleaned  p  (50 bytes, holds the marker, but still holds 1 noscript, 1 http; "
       "--repeat cleans it)\n",
       ""},
      {partlyCleaned,
       "cleaned  p  (1234 -> 1100 bytes, removed: 2 iframe, 1 script, 0 noscript, 3 http, an "
       "HTML part left as it is: its HTML part has an encoding that is not cleaned)\n",
       ""},
      {refused("its HTML part has an encoding that is not cleaned"),
       "not-applicable  p  (70 bytes, its HTML part has an encoding that is not cleaned, left as "
       "it is)\n",
       ""},
      {refused("it holds no HTML part"),
       "not-applicable  p  (70 bytes, it holds no HTML part, left as it is)\n", ""},
      {Report(FileResult::Missing, 0, {}, {}, "no such file"), "",
       "carvemontrix-cli: p: no such file\n"},
      {Report(FileResult::Failed, 9, {}, {}, "cannot read: Permission denied"), "",
       "carvemontrix-cli: p: cannot read: Permission denied\n"},
  };
  for (const auto& c : cases) {
    // Fresh streams for each row, so a comparison sees the output of one report and not what
    // earlier rows wrote.
    std::ostringstream text, errors;
    TextReportSink textSink(text);
    ErrorReportSink errorSink(errors);
    textSink.FileDone("p", c.report);
    errorSink.FileDone("p", c.report);
    EXPECT_EQ(text.str(), c.text);
    EXPECT_EQ(errors.str(), c.error);
  }
}

// A dry run says what would be done; a file met again names its first mention, and one that
// mention rewrote is not said to hold a marker a dry run never wrote.
TEST(ReportSinks, DryRunLinesAndLaterMentionsSayWhatIsTrue) {
  FileReport cleaned = Report(FileResult::Cleaned, 1234, 1100, "site/index.old");
  cleaned.removed = {.iframe = 2, .script = 1, .noscript = 0, .http = 3};
  cleaned.written = true;
  FileReport markedOnly = Report(FileResult::NothingFound, 80, 99);
  markedOnly.written = true;
  const FileReport untouched = Report(FileResult::NothingFound, 80, 80);
  // Before and after are both 1100, the size the cleaned report ends with: a file met again is
  // reported at the size its first mention left, or would leave, it.
  const FileReport again = Report(FileResult::AlreadyCleaned, 1100, 1100);
  FileReport againHolding = again;
  againHolding.stillHolds = {.script = 1};
  // The flag says whether the first mention rewrote the file. With true, the line says the file
  // was, or would be, cleaned there first and does not speak of the marker. With false, the marker
  // was there before the run, so the line says the file holds it. Fragments still held override
  // the flag: againHolding with this mention is said to hold the marker all the same.
  const EarlierMention rewrote{"site/index.html", true};
  const EarlierMention leftAlone{"site/index.html", false};
  // The path holds a control byte. The line must show it quoted, with the byte spelled out as
  // \x1b, so that it does not reach the terminal raw; the plain paths in the other rows stay
  // unquoted.
  const EarlierMention quoted{"site/\x1b.html", true};
  const struct {
    FileReport report;
    bool dryRun;
    // Null for a file met for the first time. Otherwise it points at one of the mentions above,
    // which therefore have to outlive the table.
    const EarlierMention* earlier;
    std::string text;
  } cases[] = {
      {cleaned, true, nullptr,
       "would-clean  p  (1234 -> 1100 bytes, would remove: 2 iframe, 1 script, 0 noscript, 3 "
       "http, backup: site/index.old)\n"},
      {markedOnly, true, nullptr,
       "nothing-found  p  (80 -> 99 bytes, nothing to remove, would be marked)\n"},
      {markedOnly, false, nullptr,
       "nothing-found  p  (80 -> 99 bytes, nothing to remove, marked)\n"},
      {again, true, &rewrote,
       "already-cleaned  p  (1100 bytes, the same file as site/index.html, which would be cleaned "
       "there first, left as it is)\n"},
      {again, false, &rewrote,
       "already-cleaned  p  (1100 bytes, the same file as site/index.html, cleaned there first, "
       "left as it is)\n"},
      // Marked before this run: it does hold the marker.
      {again, true, &leftAlone,
       "already-cleaned  p  (1100 bytes, holds the marker, the same file as site/index.html, "
       "left as it is)\n"},
      {againHolding, true, &rewrote,
       "already-cleaned  p  (1100 bytes, holds the marker, the same file as site/index.html, but "
       "still holds 1 script; --repeat cleans it)\n"},
      {untouched, true, &leftAlone,
       "nothing-found  p  (80 bytes, nothing to remove, the same file as site/index.html, left "
       "as it is)\n"},
      {cleaned, false, &quoted,
       "cleaned  p  (1234 -> 1100 bytes, removed: 2 iframe, 1 script, 0 noscript, 3 http, backup: "
       "site/index.old, the same file as \"site/\\x1b.html\")\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream text;
    // Whether this is a dry run is given to the sink, not to the report: markedOnly gives "would
    // be marked" with true and "marked" with false from the same report.
    TextReportSink(text, c.dryRun).FileDone("p", c.report, c.earlier);
    EXPECT_EQ(text.str(), c.text);
  }
  // The key same_file_as comes last and is added for a file met again. Without an earlier mention
  // the line ends after still_holds, as the whole lines in the next test show.
  EXPECT_TRUE(JsonReportLine("p", again, &rewrote)
                  .ends_with(R"(, "still_holds": null, "same_file_as": "site/index.html"})"));
}

TEST(ReportSinks, JsonLineWithAndWithoutValues) {
  FileReport cleaned;
  cleaned.result = FileResult::Cleaned;
  cleaned.sizeBefore = 1234;
  cleaned.sizeAfter = 1100;
  cleaned.backupPath = "site/index.old";
  cleaned.removed = {.iframe = 2, .script = 1, .noscript = 0, .http = 3};
  // The whole line is compared, so the order of the keys is fixed as well. A value that was never
  // set is written as null rather than left out, so the keys stay the same from one outcome to
  // another.
  EXPECT_EQ(JsonReportLine("site/index.html", cleaned),
            R"({"path": "site/index.html", "outcome": "cleaned", "size_before": 1234, )"
            R"("size_after": 1100, "backup": "site/index.old", "error": null, "warning": null, )"
            R"("reason": null, "removed": {"iframe": 2, "script": 1, "noscript": 0, "http": 3}, )"
            R"("still_holds": null})");

  FileReport marked;
  marked.result = FileResult::AlreadyCleaned;
  marked.sizeBefore = 50;
  marked.sizeAfter = 50;
  // Unlike the readable line, JSON gives all four kinds once anything is held, so noscript appears
  // with 0. What was removed is a separate object and stays at zeros for a file that was not
  // cleaned.
  marked.stillHolds = {.iframe = 2, .script = 1, .noscript = 0, .http = 3};
  EXPECT_EQ(JsonReportLine("a.html", marked),
            R"({"path": "a.html", "outcome": "already-cleaned", "size_before": 50, )"
            R"("size_after": 50, "backup": null, "error": null, "warning": null, )"
            R"("reason": null, "removed": {"iframe": 0, "script": 0, "noscript": 0, "http": 0}, )"
            R"("still_holds": {"iframe": 2, "script": 1, "noscript": 0, "http": 3}})");

  // Nothing held and nothing removed look different: still_holds is null, while removed is an
  // object of zeros.
  FileReport untouched;
  untouched.result = FileResult::NothingFound;
  untouched.sizeBefore = 80;
  untouched.sizeAfter = 80;
  EXPECT_EQ(JsonReportLine("b.html", untouched),
            R"({"path": "b.html", "outcome": "nothing-found", "size_before": 80, )"
            R"("size_after": 80, "backup": null, "error": null, "warning": null, )"
            R"("reason": null, "removed": {"iframe": 0, "script": 0, "noscript": 0, "http": 0}, )"
            R"("still_holds": null})");

  // The size after is left unset, which must come out as null and not as 0, since 0 would read as
  // an emptied file.
  FileReport failed;
  failed.result = FileResult::Failed;
  failed.sizeBefore = 7;
  failed.error = "cannot read: \"Permission\" denied";
  // The path holds a real tab and the error real quotes. The expected text is a raw string, so its
  // \t and \" are a backslash and a character each: the escapes JSON needs to keep the report on
  // one valid line.
  EXPECT_EQ(JsonReportLine("a\tb", failed),
            R"({"path": "a\tb", "outcome": "failed", "size_before": 7, "size_after": null, )"
            R"("backup": null, "error": "cannot read: \"Permission\" denied", "warning": null, )"
            R"("reason": null, "removed": {"iframe": 0, "script": 0, "noscript": 0, "http": 0}, )"
            R"("still_holds": null})");
}

}  // namespace
}  // namespace carvemontrix
