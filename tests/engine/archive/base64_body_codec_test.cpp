// The Base64 body codec: quads with and without "=", lenient decoding, the 76-character line
// layout, the running progress values, and agreement with standard Base64.
#include "engine/archive/internal/base64_body_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/recorded_progress.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include "engine/archive/internal/base64_vector_blocks.h"
#endif

namespace carvemontrix::test {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// The standard encoding, one bit at a time, to hold the table-driven encoder against.
std::string ReferenceBase64(const std::string& bytes) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    value = value << 8 | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += alphabet[(value >> bits) & 63];
    }
  }
  if (bits > 0) out += alphabet[(value << (6 - bits)) & 63];
  while (out.size() % 4 != 0) out += '=';
  return out;
}

std::string WithoutLineBreaks(const std::string& text) {
  std::string joined;
  for (char c : text)
    if (c != '\r' && c != '\n') joined += c;
  return joined;
}

std::vector<std::size_t> LineLengths(const std::string& encoded) {
  std::vector<std::size_t> lengths;
  std::size_t from = 0;
  for (std::size_t end = encoded.find("\r\n"); end != std::string::npos;
       end = encoded.find("\r\n", from)) {
    lengths.push_back(end - from);
    from = end + 2;
  }
  EXPECT_EQ(from, encoded.size()) << "the last line is not ended by CR LF";
  return lengths;
}

TEST(Base64BodyCodec, DecodeQuad) {
  const struct {
    std::string quad;
    GroupValue group;
  } cases[] = {
      {"QUJD", MakeGroupValue(0x41, 0x42, 0x43, 3)},
      {"QQ==", MakeGroupValue(0x41, 0x00, 0x00, 1)},
      {"QUI=", MakeGroupValue(0x41, 0x42, 0x00, 2)},
      {"A===", MakeGroupValue(0x00, 0x00, 0x00, 0)},
      // "=" inside a group zeroes the byte it completes and decoding goes on.
      {"QU=D", MakeGroupValue(0x41, 0x00, 0x03, 3)},
      // Characters outside the alphabet count as 63, like "/".
      {"////", MakeGroupValue(0xFF, 0xFF, 0xFF, 3)},
      {" \t\n\r", MakeGroupValue(0xFF, 0xFF, 0xFF, 3)},
      {"\0\xC0\xFF-"s, MakeGroupValue(0xFF, 0xFF, 0xFF, 3)},
      // Only the first four characters are read.
      {"QUJDQQ==", MakeGroupValue(0x41, 0x42, 0x43, 3)},
      // A short group: the missing characters count as "=".
      {"QUJ", MakeGroupValue(0x41, 0x42, 0x00, 2)},
      {"QQ", MakeGroupValue(0x41, 0x00, 0x00, 1)},
      {"Q", MakeGroupValue(0x00, 0x00, 0x00, 0)},
      {"", MakeGroupValue(0x00, 0x00, 0x00, 0)},
  };
  for (const auto& c : cases) {
    const GroupValue group = DecodeQuad(c.quad);
    EXPECT_EQ(group, c.group) << c.quad << ": bytes " << int{GroupByte(group, 0)} << " "
                              << int{GroupByte(group, 1)} << " " << int{GroupByte(group, 2)}
                              << ", count " << GroupCount(group);
  }
}

TEST(Base64BodyCodec, EncodeQuad) {
  const struct {
    GroupValue group;
    const char* quad;
  } cases[] = {
      {MakeGroupValue(0x41, 0x42, 0x43, 3), "QUJD"},
      {MakeGroupValue(0x41, 0x00, 0x00, 1), "QQ=="},
      {MakeGroupValue(0x41, 0x42, 0x00, 2), "QUI="},
      {MakeGroupValue(0x41, 0x42, 0x43, 0), "Q==="},
      {MakeGroupValue(0xFF, 0xFF, 0xFF, 0), "/==="},
      // A count of 3 or more gives no "=".
      {MakeGroupValue(0x41, 0x42, 0x43, 4), "QUJD"},
      {MakeGroupValue(0xFF, 0xFF, 0xFF, 255), "////"},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeQuad(c.group), c.quad) << c.quad;
}

TEST(Base64BodyCodec, DecodeBodyKeepsThreeBytesForEveryGroup) {
  const struct {
    std::string body;
    std::string decoded;
  } cases[] = {
      // Nothing is dropped: the pad bytes stay for the cleaner to remove.
      {"QQ==QUJD", "A\0\0ABC"s},
      {"QUJDQQ==", "ABCA\0\0"s},
      // A space, a tab or a lone LF is the value 63.
      {"QUJD    ", "ABC\xFF\xFF\xFF"s},
      {"\t\t\t\tQUJD",
       "\xFF\xFF\xFF"
       "ABC"s},
      {"QUJD\n\n\n\n", "ABC\xFF\xFF\xFF"s},
      {"Q U ", "\x43\xF5\x3F"s},
      // A short last group still gives three bytes; those it cannot complete are 0.
      {"QUJDQUJ", "ABCAB\0"s},
      {"QUJDQQ", "ABCA\0\0"s},
      {"QUJDQ", "ABC\0\0\0"s},
      {"", ""},
  };
  for (const auto& c : cases) {
    NoProgress none;
    EXPECT_EQ(DecodeBase64Body(c.body, c.body.size(), c.body.size() / 33, none), c.decoded)
        << c.body;
  }
}

// A body is decoded sixteen characters at a time where the processor can: every character, in
// every place of a long body, must decode as it does in its own group.
TEST(Base64BodyCodec, DecodeBodyAgreesWithItsGroupsForEveryCharacterInEveryPlace) {
  NoProgress none;
  for (int character = 0; character < 256; ++character) {
    for (std::size_t place = 0; place < 48; ++place) {
      std::string body = "QUJDZGVm+/0912xyQUJDZGVm+/0912xyQUJDZGVm+/0912xyQUJD";
      body[place] = static_cast<char>(character);
      std::string byGroups;
      for (std::size_t at = 0; at < body.size(); at += 4) {
        const GroupValue group = DecodeQuad(std::string_view(body).substr(at, 4));
        for (int i = 0; i < 3; ++i) byGroups += static_cast<char>(GroupByte(group, i));
      }
      ASSERT_EQ(DecodeBase64Body(body, 0, 0, none), byGroups) << character << " at " << place;
    }
  }
}

// A body in lines decodes as its lines joined do, whatever its line lengths, and its measure
// is that of the joined text; a lone CR or LF is not a CR LF line break.
TEST(Base64BodyCodec, BodyInLinesDecodesAsItsLinesJoined) {
  std::mt19937 random(5);
  const std::string alphabet = "QUJDZGVm+/0912xy=\r\n ";
  for (const std::string_view lineBreak : {"\r\n"sv, "\n"sv}) {
    for (std::size_t length = 0; length < 10'000; length += 1 + length / 4) {
      std::string body;
      std::string joined;
      while (body.size() < length) {
        if (random() % 60 == 0) {
          body += lineBreak;
          continue;
        }
        const char c = alphabet[random() % (random() % 8 == 0 ? alphabet.size() : 15)];
        body += c;
      }
      bool wholeGroupLines = true;
      std::size_t lineBefore = 0;
      for (std::size_t at = 0; at < body.size();) {
        const std::size_t found = std::min(body.find(lineBreak, at), body.size());
        wholeGroupLines = wholeGroupLines && lineBefore % 4 == 0;
        lineBefore = found - at;
        joined.append(body, at, found - at);
        at = found == body.size() ? found : found + lineBreak.size();
      }
      const JoinedBase64 measure = MeasureJoinedBase64(body, lineBreak);
      ASSERT_EQ(measure.length, joined.size()) << length;
      ASSERT_EQ(measure.wholeGroupLines, wholeGroupLines) << length;
      const std::size_t pads = joined.size() >= 2 && joined[joined.size() - 2] == '=' ? 2
                               : !joined.empty() && joined.back() == '='              ? 1
                                                                                      : 0;
      ASSERT_EQ(measure.padBytes, pads) << length;

      const std::size_t step = joined.size() / 33;
      RecordedProgress fromJoined;
      const std::string expected = DecodeBase64Body(joined, joined.size(), step, fromJoined);
      std::string text;
      RecordedProgress fromLines;
      DecodeBase64Lines(body, lineBreak, joined.size(), step, fromLines, text);
      ASSERT_EQ(text, expected) << length;
      ASSERT_EQ(fromLines.values, fromJoined.values) << length;
    }
  }
}

// The measure of a body in lines: its characters without the breaks, the pad bytes its last two
// characters say, and whether every line but the last holds whole groups. Each break is the
// first one behind the one before, so breaks that could overlap do not.
TEST(Base64BodyCodec, MeasureOfABodyInLines) {
  const struct {
    std::string_view body;
    std::string_view lineBreak;
    std::size_t length;
    std::size_t padBytes;
    bool wholeGroupLines;
  } cases[] = {
      {"", "\r\n", 0, 0, true},
      {"\r\n\r\n", "\r\n", 0, 0, true},
      {"QUJD\r\nQQ==\r\n", "\r\n", 8, 2, true},
      {"QUJD\r\nQUI=", "\r\n", 8, 1, true},
      // Empty lines after the last characters, and a pad cut across lines.
      {"QQ==\r\n\r\n", "\r\n", 4, 2, true},
      {"QUI=\r\n\r\n\r\n", "\r\n", 4, 1, true},
      {"QUJDQ=\r\n=\r\n", "\r\n", 7, 2, false},
      {"Q\r\n=\r\n\r\n=", "\r\n", 3, 2, false},
      {"=", "\r\n", 1, 1, true},
      // The last line may cut a group; no other may.
      {"QUJD\r\nQUJDQ", "\r\n", 9, 0, true},
      {"QUJDQ\r\nUJD\r\n", "\r\n", 8, 0, false},
      // A lone CR or LF is a character of the line, a CR LF in a body of LF lines too.
      {"QUJD\rQUJD\r\n", "\r\n", 9, 0, true},
      {"QUJD\nQUJD\r\n", "\r\n", 9, 0, true},
      {"QUJD\r\nQUI=", "\n", 9, 1, false},
      {"QUJD\r\n=\r", "\r\n", 6, 2, true},
      {"QUJD\r\n=\r", "\r", 6, 1, true},
      // Breaks that overlap: after the first, the line goes on with the third line feed.
      {"QUJD\n\n\nQUJD", "\n\n", 9, 0, true},
      {"QQ==\n\n\n", "\n\n", 5, 2, true},
      {"QUJD\n\n\n\nQUJD", "\n\n", 8, 0, true},
      // A longer break, and one of its start without its rest.
      {"QUJD--\r\nQUJD-\r\nQQ==--\r\n", "--\r\n", 15, 2, true},
  };
  for (const auto& c : cases) {
    const JoinedBase64 measure = MeasureJoinedBase64(c.body, c.lineBreak);
    EXPECT_EQ(measure.length, c.length) << c.body;
    EXPECT_EQ(measure.padBytes, c.padBytes) << c.body;
    EXPECT_EQ(measure.wholeGroupLines, c.wholeGroupLines) << c.body;
  }
}

// Most bodies are lines of one length: those are decoded where they stand until one is not
// such a line. Each case has lines of one length with one line made otherwise somewhere, and
// decodes, in place behind a header and into a buffer of its own, as its lines joined do.
TEST(Base64BodyCodec, LinesOfOneLengthDecodeAsTheirLinesJoined) {
  std::mt19937 random(11);
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const struct {
    const char* name;
    std::size_t lineLength;
    std::string_view lineBreak;
    std::string odd;  // put into line `oddLine` at `oddAt`; empty: all lines alike
    std::size_t oddAt;
    std::size_t oddLine = 5;
  } cases[] = {
      {"all alike", 76, "\r\n", "", 0},
      {"lines of 64 with LF", 64, "\n", "", 0},
      {"lines of 16", 16, "\r\n", "", 0},
      {"lines of 68 (a block before the last sixteen not stored whole)", 68, "\n", "", 0},
      {"lines of 20", 20, "\r\n", "", 0},
      {"a pad", 76, "\r\n", "QQ==", 0},
      {"a pad in a line's last sixteen", 76, "\r\n", "=", 70},
      {"a foreign character", 76, "\r\n", "*", 30},
      {"a lone CR", 76, "\r\n", "\r", 40},
      {"a lone LF in LF lines", 64, "\n", "\n", 10},
      {"a shorter line", 76, "\r\n", "\r\n", 20},
      // A line of breaks last: too few characters are left to decode for its bytes to fit.
      {"the last long line mostly breaks", 28, "\n", std::string(24, '\n'), 4, 11},
  };
  for (const auto& c : cases) {
    std::string body;
    for (std::size_t line = 0; line < 12; ++line) {
      std::string text(c.lineLength, ' ');
      for (char& ch : text) ch = alphabet[random() % alphabet.size()];
      if (line == c.oddLine) text.replace(c.oddAt, c.odd.size(), c.odd);
      body += text;
      body += c.lineBreak;
    }
    body += "QUJD";  // a last short line without a break
    std::string joined;
    for (std::size_t at = 0; at < body.size();) {
      const std::size_t found = std::min(body.find(c.lineBreak, at), body.size());
      joined.append(body, at, found - at);
      at = found == body.size() ? found : found + c.lineBreak.size();
    }
    NoProgress none;
    const std::string expected = DecodeBase64Body(joined, joined.size(), 0, none);
    ASSERT_EQ(MeasureJoinedBase64(body, c.lineBreak).length, joined.size()) << c.name;

    std::string decoded = "before";
    DecodeBase64Lines(body, c.lineBreak, joined.size(), 0, none, decoded);
    EXPECT_EQ(decoded, "before" + expected) << c.name;
  }
}

// Breaks an encoded body (CR LF lines of 76) into lines of `length` characters instead.
std::string InLinesOf(const std::string& encoded, std::size_t length) {
  const std::string joined = WithoutLineBreaks(encoded);
  std::string lines;
  for (std::size_t at = 0; at < joined.size(); at += length)
    lines += joined.substr(at, length) + "\r\n";
  return lines;
}

// Whether the decoded body holds `needle`, asked with the body measured alone, measured for
// this needle, and measured for another one: all three must say the same.
bool DecodedHolds(const std::string& body, std::string_view needle) {
  const bool alone = DecodedBodyHolds(body, "\r\n", MeasureJoinedBase64(body, "\r\n"), needle);
  EXPECT_EQ(DecodedBodyHolds(body, "\r\n", MeasureJoinedBase64(body, "\r\n", needle), needle),
            alone)
      << "measured for the needle";
  EXPECT_EQ(DecodedBodyHolds(body, "\r\n", MeasureJoinedBase64(body, "\r\n", "<!--Other"), needle),
            alone)
      << "measured for another needle";
  return alone;
}

// The needle is found wherever it begins against the groups, in lines that cut groups or not,
// and through characters that decode as the alphabet's do; it is not found where it is not. The
// measure for a needle looks for it 16 KB at a time: in lines of 76 the first window ends
// after 16,456 characters, with the group that decodes to bytes 12,024 to 12,026.
TEST(Base64BodyCodec, DecodedBodyHoldsANeedleWhereverItStands) {
  NoProgress none;
  const std::string needle = "<!--Carvemont";
  const std::string page(40000, 'p');
  std::vector<std::size_t> places = {0, 1, 2, 3, 4, 5, 4094, 4095, 4096, 24100, 39987};
  for (std::size_t place = 12010; place < 12030; ++place) places.push_back(place);
  for (const std::size_t lineLength : {76u, 64u, 4u, 30u, 77u}) {
    for (const std::size_t place : places) {
      std::string text = page;
      text.replace(place, needle.size(), needle);
      const std::string body = InLinesOf(EncodeBase64Body(text, 0, 0, none), lineLength);
      EXPECT_TRUE(DecodedHolds(body, needle)) << lineLength << " " << place;
      // One character less of it is not the needle.
      text[place + needle.size() - 1] = 'x';
      const std::string other = InLinesOf(EncodeBase64Body(text, 0, 0, none), lineLength);
      EXPECT_FALSE(DecodedHolds(other, needle)) << lineLength << " " << place;
    }
  }
  // Bytes whose sextets are 63 decode as well from a character outside the alphabet, and a
  // first sextet 0 from "=".
  EXPECT_TRUE(DecodedHolds("QUJD****////\r\n", "\xFF\xFF\xFF\xFF\xFF\xFF"));
  const std::string zeroFirst = "=QFC\r\nQUJD\r\n";  // the first group decodes to 01 01 42
  EXPECT_TRUE(DecodedHolds(zeroFirst,
                           "\x01\x01\x42"
                           "ABC"));
}

// A body is encoded in the room it will take with the text inside it: at the room's end, or at
// its start or a little before it (the cleaner's text begins where the archive's storage does,
// the room behind the headers). Every line layout gives what encoding into a room of its own
// gives.
TEST(Base64BodyCodec, EncodeBodyLineLayout) {
  const struct {
    std::size_t length;
    std::vector<std::size_t> lines;
    std::size_t pads;
  } cases[] = {
      {0, {0}, 0},
      {1, {4}, 2},
      {2, {4}, 1},
      {3, {4}, 0},
      // 19 groups fill a line; the last line is then empty.
      {57, {76, 0}, 0},
      {56, {76, 0}, 1},
      {58, {76, 4}, 2},
      {114, {76, 76, 0}, 0},
      {373, {76, 76, 76, 76, 76, 76, 44}, 2},
  };
  std::mt19937 random(3);
  for (const auto& c : cases) {
    std::string text(c.length, '\0');
    for (char& byte : text) byte = static_cast<char>(random());
    NoProgress none;
    const std::string encoded = EncodeBase64Body(text, 0, 0, none);
    EXPECT_EQ(LineLengths(encoded), c.lines) << c.length;
    const std::string joined = WithoutLineBreaks(encoded);
    EXPECT_EQ(joined.find('='), c.pads == 0 ? std::string::npos : joined.size() - c.pads)
        << c.length;
  }
}

TEST(Base64BodyCodec, EncodeStretchIsThatStretchOfTheWholeBody) {
  const Base64LineLayout layouts[] = {kArchiveLineLayout, {19, "\n"},  {1, "\r\n"},
                                      {4, "\n"},          {5, "\r\n"}, {1000, "\r\n"}};
  std::mt19937 random(17);
  for (const Base64LineLayout& layout : layouts) {
    for (std::size_t length : {0, 1, 2, 3, 4, 11, 12, 13, 14, 15, 56, 57, 58, 59, 200, 3001}) {
      std::string text(length, '\0');
      for (char& byte : text) byte = static_cast<char>(random());
      NoProgress none;
      const std::string whole = EncodeBase64Body(text, 0, 0, none, layout);
      ASSERT_EQ(whole.size(), EncodedBodyLength(length, layout));
      const auto stretch = [&](std::size_t from, std::size_t to) {
        std::string made(to - from, '#');
        EncodeBase64Stretch(text, layout, from, made);
        return made;
      };
      const std::string where = std::to_string(layout.groupsPerLine) + " groups a line, " +
                                std::to_string(length) + " bytes";
      if (whole.size() <= 120) {
        for (std::size_t from = 0; from <= whole.size(); ++from)
          for (std::size_t to = from; to <= whole.size(); ++to)
            ASSERT_EQ(stretch(from, to), whole.substr(from, to - from))
                << where << ", [" << from << ", " << to << ")";
        continue;
      }
      for (int i = 0; i < 300; ++i) {
        std::size_t from = random() % (whole.size() + 1);
        std::size_t to = random() % (whole.size() + 1);
        if (from > to) std::swap(from, to);
        ASSERT_EQ(stretch(from, to), whole.substr(from, to - from))
            << where << ", [" << from << ", " << to << ")";
      }
      // Made in pieces one after another, as a body is written out.
      for (std::size_t piece : {7, 78, 1024}) {
        std::string made;
        for (std::size_t from = 0; from < whole.size(); from += piece)
          made += stretch(from, std::min(from + piece, whole.size()));
        EXPECT_EQ(made, whole) << where << ", in pieces of " << piece;
      }
    }
  }
}

TEST(Base64BodyCodec, LinesDecodedAreReadThroughAsTheyGo) {
  // Larger than one stretch of decoding, so that it is read through in several.
  std::mt19937 random(5);
  std::string text(5'000'000, '\0');
  for (char& byte : text) byte = static_cast<char>(random());
  NoProgress none;
  const std::string archiveLines = EncodeBase64Body(text, 0, 0, none);
  const struct {
    const char* name;
    std::string body;
    std::string_view lineBreak;
  } cases[] = {
      {"lines of 76", archiveLines, "\r\n"},
      {"lines of 64 with LF", EncodeBase64Body(text, 0, 0, none, {16, "\n"}), "\n"},
      // Not whole groups: gathered a block at a time, as wherever the vector code is not.
      {"lines of 75", InLinesOf(archiveLines, 75), "\r\n"},
  };
  for (const auto& c : cases) {
    std::string body = c.body;
    const JoinedBase64 joined = MeasureJoinedBase64(body, c.lineBreak);
    std::string decoded;
    std::vector<std::size_t> told;
    // What the decoder says it has read it never reads again: spoiling it changes nothing.
    DecodeBase64Lines(body, c.lineBreak, joined.length, 0, none, decoded,
                      [&](std::size_t readThrough) {
                        const std::size_t from = told.empty() ? 0 : told.back();
                        ASSERT_GE(readThrough, from);
                        std::fill(body.begin() + from, body.begin() + readThrough, '*');
                        told.push_back(readThrough);
                      });
    decoded.resize(decoded.size() - joined.padBytes);
    EXPECT_EQ(decoded, text) << c.name;
    EXPECT_GT(told.size(), 2u) << c.name;
    EXPECT_EQ(told.back(), body.size()) << c.name;
  }
}

TEST(Base64BodyCodec, ProgressBeforeEveryTwentiethGroup) {
  RecordedProgress decoding;
  DecodeBase64Body(std::string(472, 'Q'), 472, 14, decoding);
  EXPECT_EQ(decoding.values, (std::vector<int>{5, 11, 16, 22, 28}));

  RecordedProgress encoding;
  EncodeBase64Body(std::string(373, 'x'), 472, 14, encoding);
  EXPECT_EQ(encoding.values, (std::vector<int>{78, 82, 86, 91, 95, 99}));

  // A text that grew past its short body: the values are shown as computed, above 100.
  RecordedProgress grown;
  EncodeBase64Body(std::string(120, 'x'), 40, 1, grown);
  EXPECT_EQ(grown.values, (std::vector<int>{44, 104}));
}

TEST(Base64BodyCodec, ProgressStepZeroSetsNoValue) {
  RecordedProgress progress;
  const std::string text(600, 'x');
  const std::string encoded = EncodeBase64Body(text, 32, 0, progress);
  EXPECT_TRUE(progress.values.empty());
  EXPECT_EQ(WithoutLineBreaks(encoded), ReferenceBase64(text));
  DecodeBase64Body(WithoutLineBreaks(encoded), 32, 0, progress);
  EXPECT_TRUE(progress.values.empty());
}

TEST(Base64BodyCodec, AgreesWithStandardBase64) {
  const struct {
    std::string text;
    const char* base64;
  } vectors[] = {
      {"f", "Zg=="},        {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  NoProgress none;
  for (const auto& v : vectors)
    EXPECT_EQ(WithoutLineBreaks(EncodeBase64Body(v.text, 0, 0, none)), v.base64) << v.text;

  std::mt19937 random(11);
  for (std::size_t length = 0; length < 400; ++length) {
    std::string text(length, '\0');
    for (char& byte : text) byte = static_cast<char>(random());
    const std::string joined = WithoutLineBreaks(EncodeBase64Body(text, 0, 0, none));
    ASSERT_EQ(joined, ReferenceBase64(text)) << length;
    // Decoding gives the text back followed by one zero byte for each "=".
    const std::size_t pads = (3 - length % 3) % 3;
    ASSERT_EQ(DecodeBase64Body(joined, 0, 0, none), text + std::string(pads, '\0')) << length;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The codec runs the widest loops the processor has, so the narrower ones would go untested on
// a machine with AVX2: each width's loops against the group functions, over random text with
// a pad or a character outside the alphabet here and there.
TEST(Base64VectorLoops, EveryWidthGivesTheBytesOfTheGroupFunctions) {
  if (!__builtin_cpu_supports("ssse3")) GTEST_SKIP() << "no SSSE3";
  struct Width {
    const char* name;
    const Base64VectorLoops& loops;
  };
  std::vector<Width> widths{{"SSSE3", kSsse3Loops}};
  if (__builtin_cpu_supports("avx2")) widths.push_back({"AVX2", kAvx2Loops});
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::mt19937 random(17);
  for (const Width& width : widths) {
    for (int round = 0; round < 200; ++round) {
      // Blocks: stop at the first that holds "=", the bytes before it as the groups give them.
      const std::size_t blocks = 1 + random() % 9;
      std::string chars(16 * blocks, ' ');
      for (char& c : chars) c = alphabet[random() % alphabet.size()];
      if (round % 3 == 0) chars[random() % chars.size()] = "=*\r"[random() % 3];
      std::string out(12 * blocks + 4, '\0');
      const std::size_t done = width.loops.decodeBlocks(chars.data(), blocks, out.data());
      const std::size_t pad = chars.find('=');
      ASSERT_EQ(done, pad == std::string::npos ? blocks : pad / 16) << width.name;
      for (std::size_t group = 0; group < 4 * done; ++group) {
        const GroupValue value = DecodeQuad(std::string_view(chars).substr(4 * group, 4));
        for (int i = 0; i < 3; ++i)
          ASSERT_EQ(static_cast<unsigned char>(out[3 * group + i]), GroupByte(value, i))
              << width.name << " group " << group;
      }

      // Lines of one length, up to the first that is not such a line.
      const std::size_t groupsPerLine = 4 + random() % 17;
      const std::size_t lines = 1 + random() % 6;
      std::string body;
      for (std::size_t line = 0; line < lines; ++line) {
        for (std::size_t i = 0; i < 4 * groupsPerLine; ++i)
          body += alphabet[random() % alphabet.size()];
        body += "\r\n";
      }
      if (round % 3 == 0) body[random() % body.size()] = '*';
      // A line is taken where its bytes and four more fit in the room.
      std::string decoded(3 * groupsPerLine * lines + 4, '\0');
      const std::size_t taken = width.loops.decodeLines(body.data(), body.size(), 4 * groupsPerLine,
                                                        "\r\n", decoded.data(), decoded.size());
      const std::size_t star = body.find('*');
      const std::size_t step = 4 * groupsPerLine + 2;
      ASSERT_EQ(taken, star == std::string::npos ? lines : star / step) << width.name;
      std::string tight(3 * groupsPerLine * lines + 3, '\0');
      ASSERT_EQ(width.loops.decodeLines(body.data(), body.size(), 4 * groupsPerLine, "\r\n",
                                        tight.data(), tight.size()),
                std::min(taken, lines - 1))
          << width.name;
      for (std::size_t line = 0; line < taken; ++line) {
        NoProgress none;
        ASSERT_EQ(
            decoded.substr(3 * groupsPerLine * line, 3 * groupsPerLine),
            DecodeBase64Body(std::string_view(body).substr(step * line, step - 2), 0, 0, none))
            << width.name << " line " << line;
      }

      // Encoding whole lines gives the body's lines.
      std::string text(3 * groupsPerLine * lines + 4, '\0');
      for (char& byte : text) byte = static_cast<char>(random());
      std::string encoded(lines * (4 * groupsPerLine + 2), '\0');
      width.loops.encodeLines(reinterpret_cast<const unsigned char*>(text.data()), lines,
                              groupsPerLine, "\r\n", encoded.data());
      NoProgress none;
      const std::string expected = EncodeBase64Body(text.substr(0, 3 * groupsPerLine * lines), 0, 0,
                                                    none, Base64LineLayout{groupsPerLine, "\r\n"});
      ASSERT_EQ(encoded, expected.substr(0, encoded.size())) << width.name;
    }
  }
}
#endif

}  // namespace
}  // namespace carvemontrix::test
