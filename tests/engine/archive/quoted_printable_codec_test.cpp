// The quoted-printable codec: decoding as RFC 2045 6.7 reads a body, encoding in lines of 76,
// and writing a cleaned text back so that the lines it did not touch keep their bytes.
#include "engine/archive/internal/quoted_printable_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/web_archive_samples.h"

namespace carvemontrix::test {
namespace {

using namespace std::string_literals;

TEST(QuotedPrintableCodec, DecodesAsTheRfcReadsABody) {
  const struct {
    std::string body;
    std::string decoded;
  } cases[] = {
      {"", ""},
      {"plain\r\ntext", "plain\r\ntext"},
      {"lf\nlines\n", "lf\nlines\n"},
      // Soft line breaks in either line break, with blanks after the "=".
      {"<ifr=\r\name>", "<iframe>"},
      {"<scr=\nipt>", "<script>"},
      {"htt= \t\r\np://", "http://"},
      {"end=", "end"},
      // "=XX" in either case; an "=" that begins nothing stands for itself.
      {"src=3D\"x\"=20=3d", "src=\"x\" ="},
      {"a=4=G=", "a=4=G"},
      {"=C3=A9t=E9", "\xC3\xA9t\xE9"},
      {"=0D=0A", "\r\n"},
      // Blanks that end a hard line are the transport's, not the text's.
      {"line  \r\nnext\t\nlast ", "line\r\nnext\nlast"},
      {"kept =\r\nblank", "kept blank"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeQuotedPrintable(c.body), c.decoded) << c.body;
}

TEST(QuotedPrintableCodec, EncodingDecodesBackInLinesOf76) {
  const struct {
    std::string text;
    std::string encoded;
  } cases[] = {
      {"", ""},
      {"<p class=\"a\">x</p>\r\n", "<p class=3D\"a\">x</p>\r\n"},
      {"blank \r\nend\t", "blank=20\r\nend=09"},
      {"lone\rCR\nLF", "lone=0DCR\nLF"},
      {"\xE9t\xE9", "=E9t=E9"},
      {std::string(80, 'x'), std::string(75, 'x') + "=\r\n" + std::string(5, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeQuotedPrintable(c.text, "\r\n"), c.encoded);

  std::mt19937 random(3);
  for (int round = 0; round < 200; ++round) {
    std::string text;
    const std::size_t length = random() % 600;
    for (std::size_t i = 0; i < length; ++i) {
      const unsigned pick = random() % 10;
      text += pick == 0   ? "\r\n"s
              : pick == 1 ? " "s
              : pick == 2 ? "="s
              : pick == 3 ? std::string(1, static_cast<char>(random() % 256))
                          : std::string(1, static_cast<char>('a' + pick));
    }
    for (const std::string_view lineBreak : {"\r\n", "\n"}) {
      const std::string encoded = EncodeQuotedPrintable(text, lineBreak);
      EXPECT_EQ(DecodeQuotedPrintable(encoded), text);
      EXPECT_EQ(DecodeQuotedPrintableStrictly(encoded), text);
      EXPECT_LE(LongestLine(encoded), 76u);
    }
  }
}

// Writing back: the lines a deletion did not touch stay byte for byte, the others are encoded
// afresh where they stood, and the whole decodes to what was kept and appended.
TEST(QuotedPrintableCodec, RewriteKeepsTheLinesNotTouched) {
  const std::string head = "<p class=3D\"a\">Kept=20as=\r\nit was</p>\r\n";
  const std::string tail = "<p>After</p>\r\n<p>Tail=\r\n</p>";
  const struct {
    const char* name;
    std::string body;
    std::string kept;  // of the decoding
    std::string appended;
    std::string rewritten;
  } cases[] = {
      {"nothing deleted or appended", head + tail, DecodeQuotedPrintable(head + tail), "",
       head + tail},
      {"the marker appended to a last line that takes it", "<p>x</p>", "<p>x</p>", "<!--M-->\r\n",
       "<p>x</p><!--M-->\r\n"},
      {"the marker after a last line ended by a soft break", "<p>x</p>=", "<p>x</p>",
       "<!--M-->\r\n", "<p>x</p><!--M-->\r\n"},
      {"an iframe across a soft break deleted", head + "<ifr=\r\name src=3Dx></iframe>\r\n" + tail,
       DecodeQuotedPrintable(head) + "\r\n" + DecodeQuotedPrintable(tail), "",
       head + "\r\n" + tail},
      {"a closing across a soft break, with text behind it on its line",
       head + "<iframe></ifra=\r\nme><p>Behind</p>\r\n" + tail,
       DecodeQuotedPrintable(head) + "<p>Behind</p>\r\n" + DecodeQuotedPrintable(tail), "",
       head + "<p>Behind</p>\r\n" + tail},
      {"a hard break deleted: the lines around it joined by a soft one",
       "<p>One</p>X\r\n<p>Two</p>\r\n" + tail,
       "<p>One</p><p>Two</p>\r\n" + DecodeQuotedPrintable(tail), "",
       "<p>One</p>=\r\n<p>Two</p>\r\n" + tail},
      {"a deletion across a hard break: what is left of both lines written as one",
       "<p>One</p><script>x()\r\n</script><p>Two</p>\r\n" + tail,
       "<p>One</p><p>Two</p>\r\n" + DecodeQuotedPrintable(tail), "",
       "<p>One</p><p>Two</p>\r\n" + tail},
      {"a blank left at a line's end", "a <iframe></iframe>\r\nb", "a \r\nb", "", "a=20\r\nb"},
  };
  for (const auto& c : cases) {
    const std::string decoded = DecodeQuotedPrintable(c.body);
    const std::string rewritten =
        RewriteQuotedPrintable(c.body, decoded, c.kept, c.appended, "\r\n");
    EXPECT_EQ(rewritten, c.rewritten) << c.name;
    EXPECT_EQ(DecodeQuotedPrintableStrictly(rewritten), c.kept + c.appended) << c.name;
  }
}

// Whatever is deleted, from bodies of every line length, the rewritten body decodes to what was
// kept and appended, and its new lines stay within 76 characters.
TEST(QuotedPrintableCodec, RewriteDecodesToWhatWasKept) {
  std::mt19937 random(9);
  const std::string pieces[] = {
      "<p>",       "</p>", " ", "=", "\r\n", "\xE9", "http://", "word", "<iframe src=\"x\">",
      "</iframe>", "\t"};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    while (text.size() < random() % 900) text += pieces[random() % std::size(pieces)];
    const std::string body = EncodeQuotedPrintable(text, "\r\n");
    const std::string decoded = DecodeQuotedPrintable(body);
    std::string kept;
    for (std::size_t at = 0; at < decoded.size();) {
      const std::size_t run = 1 + random() % 40;
      if (random() % 3 != 0) kept += decoded.substr(at, run);
      at += run;
    }
    const std::string appended = random() % 2 ? "<!--Carvemontrix-->\r\n" : "\r\n";
    const std::string rewritten = RewriteQuotedPrintable(body, decoded, kept, appended, "\r\n");
    ASSERT_EQ(DecodeQuotedPrintableStrictly(rewritten), kept + appended) << body;
    EXPECT_LE(LongestLine(rewritten), 76u) << body;
  }
}

// A text that is not what is left of the decoding after deletions is encoded whole, still
// decoding to it.
TEST(QuotedPrintableCodec, RewriteOfATextThatIsNoDeletionEncodesItWhole) {
  const std::string body = "<p>a</p>\r\n<p>b</p>";
  const std::string rewritten =
      RewriteQuotedPrintable(body, DecodeQuotedPrintable(body), "<p>c</p>", "\r\n", "\r\n");
  EXPECT_EQ(rewritten, "<p>c</p>\r\n");
}

}  // namespace
}  // namespace carvemontrix::test
