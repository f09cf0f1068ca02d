// Fuzz target: the Base64 body codec. The whole input is used twice: as a text to encode and as
// a body to decode.
//
// Properties:
// - Encoding: every line ends with CR LF; every line but the last holds exactly 76 characters
//   and the last fewer (none when the number of groups is a multiple of 19); the lines hold
//   alphabet characters only, apart from one or two "=" that close the last group; joined, they
//   are the standard Base64 of the text. Decoding the joined lines and dropping as many bytes as
//   the web-archive cleaner's pad count says gives the text back.
// - Decoding any body gives three bytes per group of up to four characters, exactly as the
//   lenient rules of LenientBase64Decode say, whatever the body holds.
// - Lines and stretches: a body in lines, decoded onto the end of a text, gives what its lines
//   joined give, and its measure is theirs; any stretch of an encoded body, made alone, is that
//   stretch of the whole, in lines of 76, 4 and 20 characters.
// - Needles: a body in lines holds the marker, or a piece of its own decoding, exactly when that
//   decoding without its pad bytes does, whether it was measured for the needle or not.
// - One group: decoding what EncodeQuad makes of a group gives its data bytes and count back,
//   the bytes beyond the count as 0.
// - Progress: both directions set only rising values, never below 0, and decoding never above
//   encodedLength / progressStep.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/archive/internal/base64_body_codec.h"
#include "engine/cleaning.h"
#include "fuzz/base64_model.h"
#include "fuzz/fuzz_support.h"

namespace carvemontrix::fuzzing {
namespace {

constexpr std::size_t kLineLength = 76;

class RisingProgress final : public ProgressIndicator {
 public:
  void SetProgress(int value) override {
    FUZZ_CHECK(value >= last_);
    last_ = value;
  }
  int last() const { return last_; }

 private:
  int last_ = 0;
};

std::size_t PadCount(std::string_view joined) {
  if (joined.size() >= 2 && joined[joined.size() - 2] == '=') return 2;
  return !joined.empty() && joined.back() == '=' ? 1 : 0;
}

// Checks the line layout and returns the lines joined.
std::string CheckedLines(std::string_view encoded, std::size_t textSize) {
  std::string joined;
  FUZZ_CHECK(EndsWith(encoded, "\r\n"));
  std::size_t lines = 0;
  for (std::size_t from = 0; from < encoded.size();) {
    const std::size_t end = encoded.find("\r\n", from);
    FUZZ_CHECK(end != std::string_view::npos);
    const std::string_view line = encoded.substr(from, end - from);
    const bool last = end + 2 == encoded.size();
    FUZZ_CHECK(last ? line.size() < kLineLength : line.size() == kLineLength);
    FUZZ_CHECK(line.size() % 4 == 0);
    joined += line;
    from = end + 2;
    ++lines;
  }
  const std::size_t groups = (textSize + 2) / 3;
  FUZZ_CHECK(lines == groups / 19 + 1);
  const std::size_t pads = textSize % 3 == 0 ? 0 : 3 - textSize % 3;
  for (std::size_t i = 0; i < joined.size(); ++i) {
    const bool padPlace = i + pads >= joined.size();
    FUZZ_CHECK(padPlace ? joined[i] == '=' : IsBase64Character(joined[i]));
  }
  return joined;
}

void CheckRoundTrip(std::string_view text) {
  const std::size_t encodedLength = (text.size() + 2) / 3 * 4;
  const std::size_t step = encodedLength / 33;
  RisingProgress encoding;
  const std::string encoded = EncodeBase64Body(text, encodedLength, step, encoding);
  const std::string joined = CheckedLines(encoded, text.size());
  FUZZ_CHECK(joined == StandardBase64(text));

  RisingProgress decoding;
  std::string decoded = DecodeBase64Body(joined, joined.size(), step, decoding);
  FUZZ_CHECK(decoded.size() == joined.size() / 4 * 3);
  decoded.resize(decoded.size() - PadCount(joined));
  FUZZ_CHECK(decoded == text);
  if (step > 0) FUZZ_CHECK(decoding.last() <= static_cast<int>(joined.size() / step));
}

void CheckLenientDecoding(std::string_view body) {
  const std::size_t step = body.size() / 33;
  RisingProgress progress;
  const std::string decoded = DecodeBase64Body(body, body.size(), step, progress);
  FUZZ_CHECK(decoded.size() == (body.size() + 3) / 4 * 3);
  FUZZ_CHECK(decoded == LenientBase64Decode(body));
  if (step > 0) FUZZ_CHECK(progress.last() <= static_cast<int>(body.size() / step));
}

// Whether a body in lines holds the marker, and a piece of its own decoding: as its decoding
// without the pad bytes says, with the body measured alone and measured for the needle.
void CheckHolds(std::string_view body, std::string_view lineBreak, const JoinedBase64& measure,
                std::string_view decoded) {
  if (measure.length == 0) return;
  const std::string_view text = decoded.substr(0, decoded.size() - measure.padBytes);
  std::vector<std::string> needles = {std::string(MarkerPrefix)};
  if (text.size() >= 8) needles.emplace_back(text.substr(text.size() / 3, 2 + text.size() % 12));
  for (const std::string& needle : needles) {
    const bool holds = text.find(needle) != std::string_view::npos;
    FUZZ_CHECK(DecodedBodyHolds(body, lineBreak, measure, needle) == holds);
    FUZZ_CHECK(DecodedBodyHolds(body, lineBreak, MeasureJoinedBase64(body, lineBreak, needle),
                                needle) == holds);
  }
}

void CheckLinesAndStretches(std::string_view input) {
  NoProgress none;
  for (const std::string_view lineBreak : {std::string_view("\r\n"), std::string_view("\n")}) {
    std::string joined;
    for (std::size_t at = 0; at < input.size();) {
      const std::size_t found = std::min(input.find(lineBreak, at), input.size());
      joined.append(input.substr(at, found - at));
      at = found == input.size() ? found : found + lineBreak.size();
    }
    const JoinedBase64 measure = MeasureJoinedBase64(input, lineBreak);
    FUZZ_CHECK(measure.length == joined.size());
    FUZZ_CHECK(measure.padBytes == PadCount(joined));
    const std::string expected = DecodeBase64Body(joined, joined.size(), 0, none);
    CheckHolds(input, lineBreak, measure, expected);
    // Onto the end of a text, which grows as the bytes come.
    std::string text = "head";
    DecodeBase64Lines(input, lineBreak, joined.size(), 0, none, text);
    FUZZ_CHECK(text.size() == 4 + expected.size() &&
               text.compare(4, expected.size(), expected) == 0);
  }
  // Any stretch of an encoded body is that stretch of the whole, in every layout.
  for (const Base64LineLayout layout :
       {kArchiveLineLayout, Base64LineLayout{1, "\n"}, Base64LineLayout{5, "\r\n"}}) {
    const std::string encoded = EncodeBase64Body(input, 0, 0, none, layout);
    for (std::size_t from = 0; from < encoded.size(); from += 1 + encoded.size() / 7) {
      const std::size_t length = std::min(encoded.size() - from, 3 + from % 97);
      std::string stretch(length, '\0');
      EncodeBase64Stretch(input, layout, from, stretch);
      FUZZ_CHECK(encoded.compare(from, length, stretch) == 0);
    }
  }
}

void CheckQuad(std::string_view bytes) {
  if (bytes.size() < 4) {
    FUZZ_CHECK(DecodeQuad(bytes) ==
               DecodeQuad(std::string(bytes) + std::string(4 - bytes.size(), '=')));
    return;
  }
  const unsigned count = static_cast<unsigned char>(bytes[3]) % 4;
  const auto byte = [&](int i) { return static_cast<unsigned char>(bytes[i]); };
  const GroupValue group = MakeGroupValue(byte(0), byte(1), byte(2), count);
  const GroupValue back = DecodeQuad(EncodeQuad(group));
  FUZZ_CHECK(GroupCount(back) == count);
  for (int i = 0; i < 3; ++i)
    FUZZ_CHECK(GroupByte(back, i) == (static_cast<unsigned>(i) < count ? byte(i) : 0));
}

}  // namespace
}  // namespace carvemontrix::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  carvemontrix::fuzzing::CheckRoundTrip(input);
  carvemontrix::fuzzing::CheckLenientDecoding(input);
  carvemontrix::fuzzing::CheckLinesAndStretches(input);
  carvemontrix::fuzzing::CheckQuad(input.substr(0, 4));
  return 0;
}
