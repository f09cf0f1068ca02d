// The web-archive cleaner: finding the HTML part, the encoding decision, unwrapping and
// rewrapping a Base64 body, the empty-line collapse, the marker, and the rebuilt archive.
#include "engine/archive/web_archive_cleaner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "engine/archive/internal/base64_body_codec.h"
#include "engine/archive/internal/mime_walker.h"
#include "engine/html_page_cleaner.h"
#include "tests/support/recorded_progress.h"
#include "tests/support/test_buffers.h"
#include "tests/support/web_archive_samples.h"

namespace carvemontrix::test {
namespace {

using namespace std::string_literals;

const std::string kMarker(CleanedMarker);

// The MIME header of an archive and the text in front of its HTML part.
const std::string kArchiveHead =
    "From: <Saved by a browser>\r\n"
    "Content-Location: http://site.example/\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/related;\r\n"
    "\tboundary=\"----=_NextPart_000\"\r\n"
    "\r\n"
    "------=_NextPart_000\r\n";
// The line break before the next boundary line, and an image part after the HTML part.
const std::string kArchiveTail =
    "\r\n------=_NextPart_000\r\n"
    "Content-Type: image/gif\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "Content-Location: http://site.example/a.gif\r\n"
    "\r\n"
    "R0lGODlhAQABAAAAACw=\r\n"
    "\r\n"
    "------=_NextPart_000--\r\n";

std::string PartHeader(const std::string& encoding) {
  return "Content-Type: text/html;\r\n\tcharset=\"windows-1251\"\r\n"
         "Content-Transfer-Encoding: " +
         encoding + "\r\nContent-Location: http://site.example/page.htm\r\n\r\n";
}

std::string Base64Archive(const std::string& body) {
  return kArchiveHead + PartHeader("base64") + body + kArchiveTail;
}

std::string Encoded(const std::string& text) {
  NoProgress none;
  return EncodeBase64Body(text, 0, 0, none);
}

std::string WithoutHttp(std::string text) {
  for (std::size_t at = text.find("http://"); at != std::string::npos; at = text.find("http://"))
    text.erase(at, 7);
  return text;
}

// The decoded text of an archive's Base64 body, pad bytes included.
std::string DecodedBody(const std::string& archive) {
  const ArchiveBody body = LocateHtmlBody(archive);
  EXPECT_EQ(body.encoding, PartEncoding::Base64);
  std::string joined;
  for (char c : archive.substr(body.start, body.length))
    if (c != '\r' && c != '\n') joined += c;
  NoProgress none;
  return DecodeBase64Body(joined, 0, 0, none);
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

class ArchiveCleaner : public BufferTest {
 protected:
  // Cleans `archive` with the current options and returns the buffer's text afterwards.
  std::string Clean(const std::string& archive) {
    Put(archive);
    outcome_ = {};
    progress_.values.clear();
    CleanWebArchive({*buffer_, options_, progress_, outcome_});
    return Text();
  }

  void AllRemovalsOff() {
    options_.removeIframes = false;
    options_.removeScripts = false;
    options_.removeHttp = false;
  }

  CleaningOptions options_;
  FileOutcome outcome_;
  RecordedProgress progress_;
};

// An archive of 1,000 characters: the HTML part's header at the 200th, its blank line at the
// 300th to 303rd, a Base64 body of six lines of 76 characters and one of 16 at the 304th to
// 789th, then the line break and the boundary line at the 798th.
class ThousandCharacterArchive : public ArchiveCleaner {
 protected:
  void SetUp() override {
    std::string head = kArchiveHead;
    head += "X-Note: " + std::string(199 - head.size() - 10, 'n') + "\r\n";
    std::string header = "Content-Type: text/html;\r\n\tcharset=\"windows-1251\"\r\n";
    const std::string label = "Content-Transfer-Encoding: base64";
    header += "X-Pad: http://" + std::string(100 - header.size() - 16 - label.size(), 'p');
    header += "\r\n" + label + "\r\n\r\n";

    const std::string page =
        "<html>\r\n<body>\r\n\r\n<script>var a = 1;</script>\r\n<noscript>no</noscript>\r\n"
        "<iframe src=\"http://evil.example/\"></iframe>\r\n\r\n\r\n"
        "<p><a href=\"http://site.example/\">link</a></p>\r\n";
    const std::string end = "</body></html>\r\n";
    const std::string filler =
        "<p>" + std::string(354 - page.size() - end.size() - 9, 'x') + "</p>\r\n";
    html = page + filler + end;
    cleanedHtml =
        "<html>\r\n<body>\r\n<p><a href=\"site.example/\">link</a></p>\r\n" + filler + end;

    std::string tail = kArchiveTail;
    tail.insert(tail.size() - 2, std::string(1000 - 789 - tail.size(), 't'));
    archive = head + header + Encoded(html) + tail;
  }

  std::string html;         // the decoded body, 354 characters
  std::string cleanedHtml;  // what cleaning makes of it, before the marker
  std::string archive;
};

TEST_P(ThousandCharacterArchive, PositionsOfThePartAndItsBody) {
  ASSERT_EQ(archive.size(), 1000u);
  EXPECT_EQ(archive.find("Content-Type: text/html;"), 199u);
  EXPECT_EQ(archive.substr(299, 4), "\r\n\r\n");
  EXPECT_EQ(archive.find("=_NextPart_", 199), 797u);
  const ArchiveBody body = LocateHtmlBody(archive);
  EXPECT_EQ(body.encoding, PartEncoding::Base64);
  EXPECT_EQ(body.start, 303u);  // the 304th character
  EXPECT_EQ(body.length, 486u);
}

TEST_P(ThousandCharacterArchive, IsRebuiltAroundTheCleanedBody) {
  const std::string cleaned = Clean(archive);
  EXPECT_EQ(outcome_.result, CleaningResult::Cleaned);
  // The joined body is 472 characters long, so the progress step is 14.
  const std::vector<int> decodingAndMilestones(progress_.values.begin(),
                                               progress_.values.begin() + 8);
  EXPECT_EQ(decodingAndMilestones, (std::vector<int>{5, 11, 16, 22, 28, 45, 55, 67}));
  for (std::size_t i = 8; i < progress_.values.size(); ++i) EXPECT_GT(progress_.values[i], 67);

  // The text before the body and after it stays, but for "http://", which the last pass strips.
  EXPECT_EQ(cleaned, WithoutHttp(archive.substr(0, 303)) + Encoded(cleanedHtml + kMarker) +
                         WithoutHttp(archive.substr(789)));
  EXPECT_EQ(outcome_.removed.script, 1u);
  EXPECT_EQ(outcome_.removed.noscript, 1u);
  EXPECT_EQ(outcome_.removed.iframe, 1u);
  EXPECT_EQ(outcome_.removed.http, 4u);  // one in the body, three in the headers
}

TEST_P(ThousandCharacterArchive, WithoutHttpRemovalTheHeadersStay) {
  options_.removeHttp = false;
  const std::string cleaned = Clean(archive);
  EXPECT_EQ(cleaned.substr(0, 303), archive.substr(0, 303));
  EXPECT_EQ(cleaned.substr(cleaned.size() - 211), archive.substr(789));
  EXPECT_EQ(progress_.values[7], 67);
}

TEST_P(ThousandCharacterArchive, WithoutABoundaryTheBodyRunsToTheEnd) {
  const std::string cut = archive.substr(0, 789);
  const ArchiveBody body = LocateHtmlBody(cut);
  EXPECT_EQ(body.start, 303u);
  EXPECT_EQ(body.length, 486u);
  EXPECT_EQ(Clean(cut), WithoutHttp(cut.substr(0, 303)) + Encoded(cleanedHtml + kMarker));
  EXPECT_EQ(std::vector<int>(progress_.values.begin(), progress_.values.begin() + 5),
            (std::vector<int>{5, 11, 16, 22, 28}));
}

TEST_P(ThousandCharacterArchive, MarkerInsideTheEncodedBodyIsFoundNextRun) {
  const std::string cleaned = Clean(archive);
  ASSERT_EQ(cleaned.find(kMarker), std::string::npos);  // it is encoded

  EXPECT_EQ(Clean(cleaned), cleaned);
  EXPECT_EQ(outcome_.result, CleaningResult::AlreadyCleaned);

  options_.allowRepeatedProcessing = true;
  const std::string again = Clean(cleaned);
  EXPECT_EQ(outcome_.result, CleaningResult::Cleaned);
  EXPECT_EQ(Occurrences(DecodedBody(again), kMarker), 1u);
  EXPECT_EQ(again, cleaned);  // nothing was left to remove
}

TEST_P(ThousandCharacterArchive, ArchiveWithoutAPartRightAfterOneWithAPart) {
  const std::string plain = "<p>\r\n\r\n<iframe src=x></iframe>http://a</p>";
  const std::string first = Clean(plain);
  Clean(archive);
  EXPECT_EQ(Clean(plain), first);
  EXPECT_EQ(first, "<p>\r\na</p>" + kMarker + "\r\n");
  EXPECT_EQ(progress_.values, (std::vector<int>{45, 55, 67}));
}

CARVEMONTRIX_INSTANTIATE_FOR_BUFFERS(ThousandCharacterArchive);

// A Base64 body is read as RFC 2045 has it read: its pad says how many bytes the last group
// carries, and blanks and line breaks of either kind are passed over.
TEST_P(ArchiveCleaner, Base64BodyIsJoinedAndLosesItsPadBytes) {
  AllRemovalsOff();
  const Base64LineLayout groupLinesLf{1, "\n"};
  const struct {
    std::string body;
    std::string decoded;
    Base64LineLayout layout = kArchiveLineLayout;  // the body's own lines, where not CR LF
  } cases[] = {
      {"QUJD\r\n", "ABC"},
      {"QU\r\nJD\r\n", "ABC"},
      {"QUI=\r\n", "AB"},
      {"QQ==\r\n", "A"},
      // A last group without its pad carries the bytes its characters complete.
      {"QUJ\r\n", "AB"},
      {"QQ", "A"},
      // A CR or LF of the other kind, and blanks, are no characters of the body.
      {"QUJD\r\r\n\n", "ABC"},
      {"QUJD\n\r", "ABC", groupLinesLf},
      {"QUJD\nQUJD\r\nQUJD\n", "ABCABCABC", groupLinesLf},
      {"QU JD \r\n\tQUJD\r\n", "ABCABC"},
      // Lines of one length, one of them holding a lone LF.
      {"QUJDQUJD\r\nQU\nJDQUJ\r\nD", "ABCABCABCABC"},
  };
  for (const auto& c : cases) {
    const std::string archive = Base64Archive(c.body);
    NoProgress none;
    EXPECT_EQ(Clean(archive), kArchiveHead + PartHeader("base64") +
                                  EncodeBase64Body(c.decoded + kMarker, 0, 0, none, c.layout) +
                                  kArchiveTail)
        << c.body;
    EXPECT_EQ(outcome_.result, CleaningResult::Cleaned) << c.body;
  }
}

// A body labelled Base64 that a strict decoder refuses is left byte for byte, and said so: its
// garbage is not written back as valid Base64.
TEST_P(ArchiveCleaner, BodyThatIsNotBase64IsLeftAsItIs) {
  std::string lines;
  for (int line = 0; line < 12; ++line) lines += Encoded(std::string(57, 'a')).substr(0, 78);
  std::string foreignInLine = lines;
  foreignInLine[6 * 78 + 30] = '*';  // in a line that is decoded where it stands
  const std::string bodies[] = {
      "QQ=A\r\n",  // "=" before the end
      "QQ==QUJD\r\n",
      "=\r\n",
      "Q\r\n",  // a group of one character
      "QUJDQ",
      "QUJD\r\nQ\xE9JD\r\n",
      "<html><iframe src=x></iframe></html>\r\n",
      foreignInLine,
  };
  for (const std::string& body : bodies) {
    const std::string archive = Base64Archive(body + "<iframe></iframe>");
    EXPECT_EQ(Clean(archive), archive) << body;
    EXPECT_EQ(outcome_.result, CleaningResult::NotApplicable) << body;
    EXPECT_EQ(outcome_.reason, kNotBase64) << body;
  }
}

TEST_P(ArchiveCleaner, EmptyLinesAreCollapsed) {
  const struct {
    const char* text;
    const char* collapsed;
  } cases[] = {
      {"a\r\n\r\n\r\nb", "a\r\nb"},
      {"a\r\n \r\nb", "a\r\n \r\nb"},
      {"a\r\n\t\r\n\r\nb", "a\r\n\t\r\nb"},
      {"a\r\n\r\n", "a\r\n"},
      {"\r\n\r\na", "\r\na"},
      {"a\n\n\r\rb", "a\n\n\r\rb"},
      {"a\r\r\n\r\nb", "a\r\r\nb"},
      // A removal that brings two line breaks together leaves an empty line to collapse.
      {"a\r\n<script>x</script>\r\nb", "a\r\nb"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Clean(c.text), c.collapsed + kMarker + "\r\n") << c.text;
  }
}

// Saved from an infected site, the HTML part's body often begins with the injection itself.
TEST_P(ArchiveCleaner, BodyThatBeginsWithItsInjectionLosesIt) {
  const std::string html = "<iframe src=\"evil\"></iframe><script>skim()</script><p>x</p>";
  const std::string kept = "<p>x</p>" + kMarker;
  const std::string base64Header = kArchiveHead + PartHeader("base64");
  const std::string quotedHeader = kArchiveHead + PartHeader("quoted-printable");
  const struct {
    std::string archive;
    std::string cleaned;
  } cases[] = {
      {base64Header + Encoded(html) + kArchiveTail,
       WithoutHttp(base64Header) + Encoded(kept) + WithoutHttp(kArchiveTail)},
      {quotedHeader + html + kArchiveTail,
       WithoutHttp(quotedHeader) + kept + "\r\n" + WithoutHttp(kArchiveTail)},
      {html, kept + "\r\n"},  // no HTML part: the whole text
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Clean(c.archive), c.cleaned) << c.archive;
    EXPECT_EQ(outcome_.result, CleaningResult::Cleaned);
    EXPECT_EQ(outcome_.removed.iframe, 1u) << c.archive;
    EXPECT_EQ(outcome_.removed.script, 1u) << c.archive;
  }
}

// The fixed rules want "Content-Type: text/html;" exactly; the structure takes the header in any
// form. Where neither finds an HTML part, nothing is cleaned: cleaning the whole archive as one
// text would delete the blank line after every part's header.
TEST_P(ArchiveCleaner, HeaderNotMatchedExactlyIsReadFromTheStructure) {
  const std::string page = "<p><iframe src=x></iframe>\r\n\r\nhttp://a</p>";
  const struct {
    std::string header;
    bool html;
  } variants[] = {
      {"Content-Type: text/html\r\n\tcharset=\"windows-1251\"", true},  // no semicolon
      {"content-type: text/html;", true},
      {"Content-Type: TEXT/HTML;", true},
      {"Content-Type: text/plain;", false},
  };
  for (const auto& v : variants) {
    const std::string head =
        "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=b\r\n"
        "\r\n--b\r\n" +
        v.header +
        "\r\nContent-Transfer-Encoding: "
        "quoted-printable\r\n\r\n";
    const std::string tail = "\r\n--b--\r\n";
    const std::string cleaned = Clean(head + page + tail);
    if (v.html) {
      EXPECT_EQ(cleaned, head + "<p>\r\na</p>" + kMarker + "\r\n" + tail) << v.header;
      EXPECT_EQ(outcome_.result, CleaningResult::Cleaned) << v.header;
    } else {
      EXPECT_EQ(cleaned, head + page + tail) << v.header;
      EXPECT_EQ(outcome_.result, CleaningResult::NotApplicable) << v.header;
      EXPECT_EQ(outcome_.reason, kNoHtmlPart) << v.header;
    }
    // Not a multipart: the whole message is one part of no HTML type.
    const std::string single = "MIME-Version: 1.0\r\nContent-Location: http://site/\r\n\r\n" +
                               v.header + "\r\nContent-Transfer-Encoding: 7bit\r\n\r\n" + page;
    EXPECT_EQ(Clean(single), single) << v.header;
    EXPECT_EQ(outcome_.reason, kNoHtmlPart) << v.header;
  }
}

TEST_P(ArchiveCleaner, EncodingIsDecidedFromTheWholePart) {
  const struct {
    std::string archive;
    PartEncoding encoding;
  } cases[] = {
      {Base64Archive("QUJD\r\n"), PartEncoding::Base64},
      {kArchiveHead + PartHeader("quoted-printable") + "x" + kArchiveTail,
       PartEncoding::QuotedPrintable},
      // The label is looked for in the body too, Base64 first.
      {kArchiveHead + PartHeader("quoted-printable") + "Encoding: base64" + kArchiveTail,
       PartEncoding::Base64},
      {kArchiveHead + PartHeader("7bit") + "x" + kArchiveTail, PartEncoding::Unsupported},
      {kArchiveHead + PartHeader("8bit") + "x" + kArchiveTail, PartEncoding::Unsupported},
      {kArchiveHead + PartHeader("BASE64") + "x" + kArchiveTail, PartEncoding::Unsupported},
      // The label of the image part after the boundary does not count.
      {kArchiveHead + "Content-Type: text/html;\r\n\r\nx" + kArchiveTail,
       PartEncoding::Unsupported},
      // A part shorter than 26 characters counts as quoted-printable, but has no body.
      {"Content-Type: text/html;\r\n------=_NextPart_0--\r\n", PartEncoding::Unsupported},
      {"Content-Type: text/html; Encoding: quoted-printable\r\n------=_NextPart_0--\r\n",
       PartEncoding::Unsupported},
      // No line break between the header and the boundary: the part ends two characters
      // before it, and what follows the boundary is not part of it.
      {"x\r\nContent-Type: text/html;=_NextPart_ Encoding: base64\r\n\r\nQUJD",
       PartEncoding::Unsupported},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LocateHtmlBody(c.archive).encoding, c.encoding) << c.archive;
}

TEST_P(ArchiveCleaner, NotApplicableLeavesTheArchiveAlone) {
  const std::string archives[] = {
      kArchiveHead + PartHeader("7bit") + "<iframe></iframe>http://x" + kArchiveTail,
      "Content-Type: text/html; charset=x\r\n<p>http://x</p>",
      // A part without a blank line before a body.
      "x\r\nContent-Type: text/html; Encoding: quoted-printable\r\n<p>http://x</p>\r\n"
      "------=_NextPart_0--\r\n",
      // A Base64 body that is empty once its line breaks are deleted.
      Base64Archive(""),
      Base64Archive("\r\n\r\n"),
  };
  for (const std::string& archive : archives) {
    EXPECT_EQ(Clean(archive), archive);
    EXPECT_EQ(outcome_.result, CleaningResult::NotApplicable) << archive;
    EXPECT_NE(outcome_.result, CleaningResult::AlreadyCleaned);
    EXPECT_TRUE(progress_.values.empty());
  }
}

// A quoted-printable body is cleaned as the text it decodes to: a soft line break or "=XX"
// inside an opening, a closing or a link hides none of them, and the lines the removals left
// keep their bytes.
TEST_P(ArchiveCleaner, QuotedPrintableBodyIsCleanedAsItDecodes) {
  const std::string header = kArchiveHead + PartHeader("quoted-printable");
  const std::string kept = "<p class=3D\"a\">Kept=20as=\r\nit was</p>\r\n";
  const struct {
    std::string body;
    std::string cleaned;  // the body afterwards, before the marker's line
  } cases[] = {
      {kept + "<ifr=\r\name src=3Dx></iframe>\r\n<p>After</p>", kept + "<p>After</p>"},
      {kept + "<scr=\r\nipt>x()</script><p>After</p>", kept + "<p>After</p>"},
      {kept + "<noscript=20class=3Dn>n</noscr=\r\nipt><p>After</p>", kept + "<p>After</p>"},
      // A closing the text does not show: the removal ends there, not at a later one.
      {kept + "<iframe></ifr=\r\name><p>Between</p><iframe></iframe><p>After</p>",
       kept + "<p>Between</p><p>After</p>"},
      {kept + "<a href=3D\"htt=\r\np://site.example/\">Link</a>",
       kept + "<a href=3D\"site.example/\">Link</a>"},
      {kept + "<iframe=20src=3D\"ht=\r\ntp://evil/\"></iframe>", kept},
      // A page with nothing to remove keeps every byte.
      {kept + "<p>Nothing to remove=\r\n here</p>", kept + "<p>Nothing to remove=\r\n here</p>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Clean(header + c.body + kArchiveTail),
              WithoutHttp(header) + c.cleaned + kMarker + "\r\n" + WithoutHttp(kArchiveTail))
        << c.body;
    EXPECT_EQ(outcome_.result, CleaningResult::Cleaned) << c.body;
  }
}

// The part's own header decides how it is read, not a label its page happens to show.
TEST_P(ArchiveCleaner, AQuotedPrintablePageShowingABase64LabelStaysQuotedPrintable) {
  AllRemovalsOff();
  const std::string header = kArchiveHead + PartHeader("quoted-printable");
  const std::string body = "<p>Content-Transfer-Encoding: base64</p>\r\n<p>Saved =3D kept</p>";
  EXPECT_EQ(LocateHtmlBody(header + body + kArchiveTail).encoding, PartEncoding::Base64);
  EXPECT_EQ(Clean(header + body + kArchiveTail), header + body + kMarker + "\r\n" + kArchiveTail);
  EXPECT_EQ(outcome_.result, CleaningResult::Cleaned);
}

TEST_P(ArchiveCleaner, QuotedPrintableBodyKeepsTheLinesRemovalsLeft) {
  const std::string header = kArchiveHead + PartHeader("quoted-printable");
  const std::string body =
      "<p class=3D\"a\">soft=\r\nbreak</p>\r\n\r\n<iframe src=3Dhttp://x></iframe>\r\n";
  EXPECT_EQ(Clean(header + body + kArchiveTail), WithoutHttp(header) +
                                                     "<p class=3D\"a\">soft=\r\nbreak</p>\r\n" +
                                                     kMarker + "\r\n" + WithoutHttp(kArchiveTail));
  EXPECT_EQ(outcome_.result, CleaningResult::Cleaned);
}

TEST_P(ArchiveCleaner, QuotedPrintableEmptyBodyGetsTheMarkerLine) {
  const std::string header = kArchiveHead + PartHeader("quoted-printable");
  EXPECT_EQ(LocateHtmlBody(header + kArchiveTail).length, 0u);
  AllRemovalsOff();
  EXPECT_EQ(Clean(header + kArchiveTail), header + kMarker + "\r\n" + kArchiveTail);
}

TEST_P(ArchiveCleaner, MarkerIsLookedForExactlyAnywhereInTheText) {
  const struct {
    std::string text;
    bool found;
  } cases[] = {
      {"<p>x</p><!--Carvemontrix-->\r\n", true},
      {"<!--Carvemont at the very first character", true},
      {"<p>x</p><!--CARVEMONTRIX-->", false},
  };
  for (const auto& c : cases) {
    options_.allowRepeatedProcessing = false;
    EXPECT_EQ(Clean(c.text), c.found ? c.text : c.text + kMarker + "\r\n") << c.text;
    EXPECT_EQ(outcome_.result == CleaningResult::AlreadyCleaned, c.found) << c.text;

    // Allowed to repeat: cleaned again, the closing line break added, no second marker.
    options_.allowRepeatedProcessing = true;
    const std::string again = Clean(c.text);
    EXPECT_EQ(outcome_.result, CleaningResult::Cleaned);
    EXPECT_EQ(Occurrences(again, kMarker), Occurrences(c.text, kMarker) + (c.found ? 0 : 1));
    EXPECT_EQ(again.substr(again.size() - 2), "\r\n");
  }
}

TEST_P(ArchiveCleaner, RepeatedProcessingOfAQuotedPrintablePart) {
  options_.allowRepeatedProcessing = true;
  const std::string header = kArchiveHead + PartHeader("quoted-printable");
  const std::string archive = header + "<p>x</p>" + kMarker + kArchiveTail;
  const std::string cleaned = WithoutHttp(header) + "<p>x</p>" + kMarker;
  const std::string tail = WithoutHttp(kArchiveTail);
  EXPECT_EQ(Clean(archive), cleaned + "\r\n" + tail);
  // The closing line break of one run belongs to the body the next run cleans: a second one is
  // added once, and from then on the empty line it makes is collapsed away again.
  EXPECT_EQ(Clean(cleaned + "\r\n" + tail), cleaned + "\r\n\r\n" + tail);
  EXPECT_EQ(Clean(cleaned + "\r\n\r\n" + tail), cleaned + "\r\n\r\n" + tail);
}

// Both cleaners take the elements in the order they stand: a noscript goes whole, the iframe
// in it with it.
TEST_P(ArchiveCleaner, ElementsAreTakenInTheOrderTheyStandAsInAPage) {
  const std::string text = "a<noscript><iframe src=x></iframe></noscript>b";
  EXPECT_EQ(Clean(text), "ab" + kMarker + "\r\n");
  EXPECT_EQ(outcome_.removed.noscript, 1u);
  EXPECT_EQ(outcome_.removed.iframe, 0u);
  Put(text);
  outcome_ = {};
  CleanHtmlPage({*buffer_, options_, progress_, outcome_});
  EXPECT_EQ(Text(), "ab" + kMarker);
  EXPECT_EQ(outcome_.removed.noscript, 1u);
  EXPECT_EQ(outcome_.removed.iframe, 0u);
}

TEST_P(ArchiveCleaner, MilestonesFollowTheOptions) {
  const struct {
    bool scripts, iframes, http;
    std::vector<int> values;
  } cases[] = {
      {.scripts = true, .iframes = true, .http = true, .values = {45, 55, 67}},
      {.scripts = false, .iframes = true, .http = true, .values = {55, 67}},
      {.scripts = true, .iframes = false, .http = false, .values = {45, 55, 67}},
      {.scripts = false, .iframes = false, .http = false, .values = {55, 67}},
  };
  for (const auto& c : cases) {
    options_.removeScripts = c.scripts;
    options_.removeIframes = c.iframes;
    options_.removeHttp = c.http;
    Clean("<p>text</p>");
    EXPECT_EQ(progress_.values, c.values);
  }
}

// An HTML part inside `depth` messages, each a multipart of one part holding the next.
std::string Nested(int depth, const std::string& htmlPart) {
  std::string entity =
      "Content-Type: multipart/related; boundary=b\r\n\r\n--b\r\n" + htmlPart + "\r\n--b--\r\n";
  for (int level = 0; level < depth; ++level) {
    const std::string boundary = "b" + std::to_string(level);
    entity = "Content-Type: multipart/mixed; boundary=" + boundary + "\r\n\r\n--" + boundary +
             "\r\nContent-Type: message/rfc822\r\n\r\n" + entity + "\r\n--" + boundary + "--\r\n";
  }
  return "MIME-Version: 1.0\r\n" + entity;
}

// An archive that cannot be bounded safely is left byte for byte, and the outcome says why.
TEST_P(ArchiveCleaner, RefusalsSayWhy) {
  const std::string html = "Content-Type: text/html\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  const std::string head =
      "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=b\r\n\r\n";
  const struct {
    std::string archive;
    std::string_view reason;
  } cases[] = {
      {"MIME-Version: 1.0\r\nContent-Type: multipart/related\r\n\r\n--b\r\n" + html + "QUJD",
       kNoBoundary},
      {head + "--c\r\n" + html + "QUJD\r\n--c--\r\n", kBoundaryNeverOccurs},
      // Cut short: two characters of a group, and no delimiter after them.
      {head + "--b\r\n" + html + "QUJDQU\r\n", kBase64CutShort},
      {head + "--b\r\nContent-Type: image/gif\r\n\r\n<iframe>\r\n--b--\r\n", kNoHtmlPart},
      {head + "--b\r\n" + html + "\r\n\r\n--b--\r\n", kEmptyBase64Body},
      {head + "--b\r\nContent-Type: text/html\r\n<iframe></iframe>\r\n--b--\r\n", kNoBody},
      {head + "--b\r\nContent-Type: text/html\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
              "<iframe></iframe>\r\n--b--\r\n",
       kUnsupportedEncoding},
      {"<p>a page</p>\r\nContent-Type: text/html;\r\nEncoding: base64\r\n\r\nQUJD", kNotMime},
      // A message inside that is encoded whole, and parts nested past the walk's limit.
      {head + "--b\r\nContent-Type: message/rfc822\r\nContent-Transfer-Encoding: base64\r\n\r\n"
              "PGlmcmFtZT4=\r\n--b--\r\n",
       kPartsNotWalked},
      {Nested(9, html + "PGlmcmFtZT4="), kPartsNotWalked},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Clean(c.archive), c.archive) << c.archive;
    EXPECT_EQ(outcome_.result, CleaningResult::NotApplicable) << c.archive;
    EXPECT_EQ(outcome_.reason, c.reason) << c.archive;
  }
}

// A page inside messages is cleaned as any other, up to the walk's nesting limit.
TEST_P(ArchiveCleaner, APageInsideAForwardedMessageIsCleaned) {
  const std::string html = "Content-Type: text/html\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  for (const int depth : {1, 7}) {
    const std::string archive = Nested(depth, html + Encoded("<p>Text</p><iframe></iframe>"));
    const std::string cleaned = Clean(archive);
    EXPECT_EQ(outcome_.result, CleaningResult::Cleaned) << depth;
    EXPECT_EQ(outcome_.removed.iframe, 1u) << depth;
    EXPECT_NE(cleaned.find(Encoded("<p>Text</p>" + kMarker)), std::string::npos) << depth;
  }
}

// Of several HTML parts, one that cannot be cleaned is left and named; the others are cleaned.
TEST_P(ArchiveCleaner, APartLeftAmongCleanedOnesIsNamed) {
  const std::string head =
      "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=b\r\n\r\n";
  const std::string left =
      "--b\r\nContent-Type: text/html\r\nContent-Transfer-Encoding: 7bit\r\n"
      "\r\n<iframe></iframe>\r\n";
  const std::string cleaned =
      "--b\r\nContent-Type: text/html\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
  EXPECT_EQ(Clean(head + left + cleaned + "<iframe></iframe>x\r\n--b--\r\n"),
            head + left + cleaned + "x" + kMarker + "\r\n\r\n--b--\r\n");
  EXPECT_EQ(outcome_.result, CleaningResult::Cleaned);
  EXPECT_EQ(outcome_.reason, kUnsupportedEncoding);
  EXPECT_EQ(outcome_.removed.iframe, 1u);
}

// Of several HTML parts, a marked one is passed over while the others are cleaned, and the
// outcome says so; allowed to repeat, every part is cleaned.
TEST_P(ArchiveCleaner, AMarkedPartAmongCleanedOnesIsLeftAndSaid) {
  const std::string head =
      "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=b\r\n\r\n";
  const std::string part =
      "--b\r\nContent-Type: text/html\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
  const std::string marked = "<script>s()</script><p>old</p>" + kMarker + "\r\n";
  const std::string fresh = "<p>new</p><iframe></iframe>\r\n";
  const std::string end = "--b--\r\n";
  const struct {
    std::string archive;
    bool repeat;
    CleaningResult result;
    std::string cleaned;
    bool markedPartsLeft;
  } cases[] = {
      {head + part + marked + part + fresh + end, false, CleaningResult::Cleaned,
       head + part + marked + part + "<p>new</p>" + kMarker + "\r\n\r\n" + end, true},
      {head + part + marked + part + fresh + end, true, CleaningResult::Cleaned,
       head + part + "<p>old</p>" + kMarker + "\r\n\r\n" + part + "<p>new</p>" + kMarker +
           "\r\n\r\n" + end,
       false},
      {head + part + fresh + end, false, CleaningResult::Cleaned,
       head + part + "<p>new</p>" + kMarker + "\r\n\r\n" + end, false},
      {head + part + marked + part + marked + end, false, CleaningResult::AlreadyCleaned,
       head + part + marked + part + marked + end, false},
  };
  for (const auto& c : cases) {
    options_.allowRepeatedProcessing = c.repeat;
    EXPECT_EQ(Clean(c.archive), c.cleaned) << c.archive;
    EXPECT_EQ(outcome_.result, c.result) << c.archive;
    EXPECT_EQ(outcome_.markedPartsLeft, c.markedPartsLeft) << c.archive;
  }
}

// A file named as a page is cleaned as an archive when its text begins as a multipart message
// does, and as a page otherwise, headers or not.
TEST_P(ArchiveCleaner, AnArchiveUnderAPagesNameIsCleanedAsAnArchive) {
  const std::string archive = Base64Archive(Encoded("<p>Text</p><iframe src=x></iframe>"));
  const struct {
    std::string text;
    bool asArchive;
  } cases[] = {
      {archive, true},
      {WithoutHttp(archive), true},
      {"<html><iframe></iframe>\r\n\r\n</html>", false},
      // A header, but of no multipart message: a page as a server sent it.
      {"Content-Type: text/html\r\n\r\n<html><iframe></iframe></html>", false},
      {"MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=b\r\n\r\n--b\r\n"
       "Content-Type: text/html\r\nContent-Transfer-Encoding: 8bit\r\n\r\n<iframe>\r\n--b--\r\n",
       true},
  };
  for (const auto& c : cases) {
    const std::string asArchive = Clean(c.text);
    const FileOutcome archiveOutcome = outcome_;
    Put(c.text);
    outcome_ = {};
    CleanHtmlPage({*buffer_, options_, progress_, outcome_});
    const std::string asPage = Text();
    const FileOutcome pageOutcome = outcome_;
    ASSERT_NE(asArchive, asPage) << c.text;  // the two cleaners tell apart what each case shows

    Put(c.text);
    outcome_ = {};
    CleanPageOrArchive({*buffer_, options_, progress_, outcome_});
    EXPECT_EQ(Text(), c.asArchive ? asArchive : asPage) << c.text;
    EXPECT_EQ(outcome_.result, c.asArchive ? archiveOutcome.result : pageOutcome.result) << c.text;
  }
}

struct IeGolden {
  const char* name;
  bool httpKeptRepeatsAllowed;
  CleaningResult result;
  const char* cleaned;
};

// Reading the MIME structure must not change a byte of what the fixed rules made of the archives
// they were written for.
TEST_P(ArchiveCleaner, IeStyleArchivesComeOutAsTheFixedRulesLeftThem) {
  const IeGolden goldens[] = {
#include "tests/engine/archive/ie_archive_goldens.inc"
  };
  const std::vector<SampleArchive> archives = IeStyleArchives();
  ASSERT_EQ(std::size(goldens), 2 * archives.size());
  for (const IeGolden& golden : goldens) {
    const auto archive =
        std::find_if(archives.begin(), archives.end(),
                     [&](const SampleArchive& a) { return a.name == golden.name; });
    ASSERT_NE(archive, archives.end()) << golden.name;
    options_ = {};
    options_.removeHttp = !golden.httpKeptRepeatsAllowed;
    options_.allowRepeatedProcessing = golden.httpKeptRepeatsAllowed;
    EXPECT_EQ(Clean(archive->text), golden.cleaned) << golden.name;
    EXPECT_EQ(outcome_.result, golden.result) << golden.name;
  }
}

CARVEMONTRIX_INSTANTIATE_FOR_BUFFERS(ArchiveCleaner);

}  // namespace
}  // namespace carvemontrix::test
