// The keep-list: its lines, which fragments it keeps, and a cleaning that keeps them byte for
// byte with everything inside them, in pages and in web archives.
#include "cli/keep_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/backup/sha256.h"
#include "engine/archive/web_archive_cleaner.h"
#include "engine/html_page_cleaner.h"
#include "engine/text/memory_edit_buffer.h"

namespace carvemontrix {
namespace {

// A keep-list is followed from its text to its effect: Parse turns lines into rules or an error,
// Keeps judges one fragment, and ListKeeper applies the list while a cleaner edits a buffer. A
// rule is a host, the SHA-256 of a fragment's exact bytes, or the fragment itself with escapes.
// The cleaning tests check the resulting text together with the removed and kept counts, since a
// fragment can stay or go for the wrong reason.
KeepList List(const std::string& text) {
  std::string error;
  std::optional<KeepList> list = KeepList::Parse(text, error);
  EXPECT_TRUE(list) << error;
  // The fallback is evaluated even when the list parsed, and is dereferenced unchecked, so empty
  // text must always parse. After a failure the test goes on with a list without rules.
  return list.value_or(*KeepList::Parse("", error));
}

TEST(KeepList, AWrongLineIsNamed) {
  const std::string kBadEscape =
      "line 1: a backslash that is not \\a, \\b, \\t, \\n, \\v, \\f, \\r, \\\\, \\\" or \\xHH";
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"# ok\n\nhost:\n", "line 3: 'host:' names no host"},
      {"host:a b\n", "line 1: 'host:a b' names no host"},
      {"<script>\\q</script>", kBadEscape},
      {"x\\x4", kBadEscape},
      {"<iframe>\n  youtube.com # the host: forgotten\n",
       "line 2: 'youtube.com' is no hash (64 hex digits), no host:NAME and no fragment's text "
       "(which begins with <iframe, <script or <noscript)"},
      {"\"<script>a()</script>\"",
       "line 1: '\"<script>a()</script>\"' is no hash (64 hex digits), no host:NAME and no "
       "fragment's text (which begins with <iframe, <script or <noscript)"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(KeepList::Parse(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST(KeepList, KeepsByHashByTextAndByHost) {
  const std::string video = "<iframe src=\"https://www.youtube.com/embed/1\"></iframe>";
  const std::string stats = "<script>\n  track('UA-1');\n</script>";
  const KeepList list = List("# from the census\r\nhost:YouTube.com\nhost:cdn.example.org\n" +
                             Sha256Hex(stats) + "\n<noscript>\\tn\\x01\\\\</noscript>\n");
  const struct {
    FragmentKind kind;
    std::string text;
    bool kept;
  } cases[] = {
      {FragmentKind::Iframe, video, true},
      {FragmentKind::Iframe, "<IFRAME width=1 SRC='//youtube.com/x'></iframe>", true},
      {FragmentKind::Iframe, "<iframe src=http://youtube.com.evil.net/x></iframe>", false},
      {FragmentKind::Iframe, "<iframe src=http://notyoutube.com/x></iframe>", false},
      {FragmentKind::Iframe, "<iframe data-src=http://youtube.com/x></iframe>", false},
      {FragmentKind::Iframe, "<iframe src=/local/youtube.com></iframe>", false},
      {FragmentKind::Iframe, "<iframe>src=http://youtube.com</iframe>", false},
      {FragmentKind::Script, "<script src=\"http://cdn.example.org/a.js\"></script>", true},
      {FragmentKind::Script, "<script src=\"http://example.org/a.js\"></script>", false},
      {FragmentKind::Script, stats, true},
      {FragmentKind::Script, stats + " ", false},
      {FragmentKind::Noscript, "<noscript>\tn\x01\\</noscript>", true},
      {FragmentKind::Http, "www.youtube.com/watch", true},
      {FragmentKind::Http, "cdn.example.org:8080/", true},
      {FragmentKind::Http, "evil.net/?youtube.com", false},
      // A user's name before the host leads nowhere: the host behind it is the one reached.
      {FragmentKind::Http, "www.youtube.com@evil.net/", false},
      {FragmentKind::Http, "evil.net@www.youtube.com/", true},
      {FragmentKind::Http, "www.youtube.com:80@evil.net/", false},
      {FragmentKind::Script, "<script src=\"http://www.youtube.com@evil.net/x.js\"></script>",
       false},
      {FragmentKind::Iframe, "<iframe src=//cdn.example.org%2eevil.net/></iframe>", false},
      {FragmentKind::Http, "/evil.net/", false},
      {FragmentKind::Http, "\\/cdn.example.org/", true},
      {FragmentKind::Http, "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(list.Keeps(c.kind, c.text), c.kept) << c.text;
}

// Each line that keeps what is asked is noted, the nearest host and those above it alike, and
// a hash line with it; what none keeps leaves its lines to be named.
TEST(KeepList, NamesTheLinesThatKeptNothing) {
  const std::string video = "<iframe src=\"https://www.youtube.com/embed/1\"></iframe>";
  const std::string stats = "<script>track('#1')</script>";
  const KeepList list =
      List("host:www.youtube.com\n# ours\nhost:youtube.com\n" + Sha256Hex(video) + "\n  " + stats +
           " # by its text\n" + "host:unused.example\n" + Sha256Hex(stats + " ") + "\n" + stats);
  const struct {
    FragmentKind kind;
    std::string text;
    std::vector<std::size_t> unusedAfter;
  } steps[] = {
      {FragmentKind::Script, "<script>other()</script>", {1, 3, 4, 5, 6, 7, 8}},
      {FragmentKind::Http, "youtube.com/x", {1, 4, 5, 6, 7, 8}},
      {FragmentKind::Iframe, video, {5, 6, 7, 8}},
      {FragmentKind::Script, stats, {6, 7}},
  };
  for (const auto& step : steps) {
    list.Keeps(step.kind, step.text);
    std::vector<std::size_t> unused;
    for (const KeepList::Line& line : list.UnusedLines()) unused.push_back(line.number);
    EXPECT_EQ(unused, step.unusedAfter) << step.text;
  }
  EXPECT_EQ(list.UnusedLines().front().text, "host:unused.example");
}

std::string Clean(const KeepList& list, const std::string& text, FileOutcome& outcome,
                  void (*clean)(const CleaningContext&) = CleanHtmlPage) {
  MemoryEditBuffer buffer;
  buffer.SetText(text);
  ListKeeper keeper(list);
  const CleaningOptions options;
  NoProgress progress;
  clean({buffer, options, progress, outcome, {{}, &keeper}});
  return buffer.GetText();
}

TEST(ListKeeper, AKeptFragmentStaysWithWhatItHoldsAndTheRestGoes) {
  const std::string video = "<iframe src=http://www.youtube.com/embed/1></iframe>";
  const std::string kept = "<script>keep('http://a.example')</script>";
  const KeepList list = List("host:youtube.com\n" + Sha256Hex(kept) + "\n");
  FileOutcome outcome;
  const std::string page = "<p>" + video + "<iframe src=http://evil></iframe>" + "<noscript>" +
                           kept + "</noscript>" + "<script>bad()</script>" +
                           "<a href=http://other>o</a>" + video + "</p>";
  EXPECT_EQ(Clean(list, page, outcome), "<p>" + video + "<noscript>" + kept + "</noscript>" +
                                            "<a href=other>o</a>" + video +
                                            "</p><!--Carvemontrix-->");
  EXPECT_EQ(outcome.removed.iframe, 1u);
  EXPECT_EQ(outcome.removed.script, 1u);
  EXPECT_EQ(outcome.removed.http, 1u);
  EXPECT_EQ(outcome.kept.iframe, 2u);
  EXPECT_EQ(outcome.kept.script, 1u);
  EXPECT_EQ(outcome.kept.noscript, 1u);  // it holds the kept script
  EXPECT_EQ(outcome.kept.http, 3u);      // two in the videos, one in the kept script
}

// A web archive with a link in its header and one HTML part of `encoding` holding `body`.
std::string ArchiveOfOnePart(const std::string& encoding, const std::string& body) {
  return "MIME-Version: 1.0\r\nX-Link: http://head\r\nContent-Type: multipart/related; "
         "boundary=\"----=_NextPart_1\"\r\n\r\n------=_NextPart_1\r\nContent-Type: "
         "text/html; charset=x\r\nContent-Transfer-Encoding: " +
         encoding + "\r\n\r\n" + body + "\r\n------=_NextPart_1--\r\n";
}

// The list names a fragment as the page reads it; the part holds it quoted-printable, where the
// last pass leaves it as the part's own pass did.
TEST(ListKeeper, AKeptFragmentOfAnArchivesPartKeepsItsLinksInTheLastPass) {
  const std::string video = "<iframe src=\"http://www.youtube.com/embed/1\"></iframe>";
  const std::string encoded = "<iframe src=3D\"http://www.youtube.com/embed/1\"></iframe>";
  const KeepList list = List(Sha256Hex(video) + "\n");
  const std::string archive = ArchiveOfOnePart(
      "quoted-printable", "<p>" + encoded + "<iframe src=3Dhttp://evil></iframe></p>");
  FileOutcome outcome;
  const std::string cleaned = Clean(list, archive, outcome, CleanWebArchive);
  EXPECT_NE(cleaned.find("<p>" + encoded + "</p>"), std::string::npos) << cleaned;
  EXPECT_NE(cleaned.find("X-Link: head"), std::string::npos) << cleaned;
  EXPECT_EQ(outcome.kept.iframe, 1u);
  EXPECT_EQ(outcome.kept.http, 2u);     // in the part's own pass, and again in the last one
  EXPECT_EQ(outcome.removed.http, 1u);  // the header's: the evil one went with its iframe
}

// The same in a Base64 part, where the kept fragment stands nowhere in clear in the archive:
// the part is left with it, and the last pass still cleans the headers.
TEST(ListKeeper, AKeptFragmentOfABase64PartStaysWithItsPart) {
  const std::string video = "<iframe src=\"http://www.youtube.com/embed/1\"></iframe>";
  // "<p>" + video + "<iframe src=http://evil></iframe></p>"; then "<p>" + video + "</p>" and the
  // marker.
  const std::string written =
      "PHA+PGlmcmFtZSBzcmM9Imh0dHA6Ly93d3cueW91dHViZS5jb20vZW1iZWQvMSI+PC9pZnJhbWU+PGlmcmFt\r\n"
      "ZSBzcmM9aHR0cDovL2V2aWw+PC9pZnJhbWU+PC9wPg==";
  const std::string left =
      "PHA+PGlmcmFtZSBzcmM9Imh0dHA6Ly93d3cueW91dHViZS5jb20vZW1iZWQvMSI+PC9pZnJhbWU+"
      "PC9wPjwhLS1DYXJ2ZW1vbnRyaXgtLT4=";
  const KeepList list = List(Sha256Hex(video) + "\n");
  const std::string archive = ArchiveOfOnePart("base64", written);
  FileOutcome outcome;
  const std::string cleaned = Clean(list, archive, outcome, CleanWebArchive);
  std::string joined = cleaned;
  std::erase(joined, '\r');
  std::erase(joined, '\n');
  EXPECT_NE(joined.find(left), std::string::npos) << cleaned;
  EXPECT_NE(cleaned.find("X-Link: head"), std::string::npos) << cleaned;
  EXPECT_EQ(outcome.kept.iframe, 1u);
  EXPECT_EQ(outcome.removed.iframe, 1u);
}

}  // namespace
}  // namespace carvemontrix
