// The Base64 codec of a web archive's HTML part: one group at a time (three bytes, four
// characters) and whole bodies written in lines, 76 characters and CR LF unless the part's own
// lines say otherwise.
//
// The alphabet and "=" pad are the standard ones, but the decoder is lenient on purpose: "="
// contributes zero bits wherever it stands (the byte it completes becomes 0), a character
// outside the alphabet counts as 63, and every group yields three bytes whatever its count. The
// web-archive cleaner removes the pad bytes of the last group itself. While a body is coded the
// progress bar moves: decoding fills the first third of the archive's progress, encoding the last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace carvemontrix {

class ProgressIndicator;

inline constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
inline constexpr char kBase64Pad = '=';

// How an encoded body is broken into lines.
struct Base64LineLayout {
  std::size_t groupsPerLine = 19;  // 76 characters
  std::string_view lineBreak = "\r\n";
};
inline constexpr Base64LineLayout kArchiveLineLayout{};

// One group between the two layers: the first byte in bits 0-7, the second in 8-15, the third
// in 16-23, and in 24-31 the count of bytes that are data.
using GroupValue = std::uint32_t;

constexpr GroupValue MakeGroupValue(unsigned char first, unsigned char second, unsigned char third,
                                    unsigned count) {
  return static_cast<GroupValue>(first) | static_cast<GroupValue>(second) << 8 |
         static_cast<GroupValue>(third) << 16 | static_cast<GroupValue>(count) << 24;
}
constexpr unsigned char GroupByte(GroupValue group, int index) {
  return static_cast<unsigned char>(group >> (8 * index));
}
constexpr unsigned GroupCount(GroupValue group) { return group >> 24; }

// The four characters of a group. A count below 3 turns the last 3 - count characters into "=".
std::string EncodeQuad(GroupValue group);
// The group of the first four characters of `quad`. Missing characters (a shorter text) count
// as "=", so a byte that needs one of them is 0.
GroupValue DecodeQuad(std::string_view quad);

// Decodes a body without line breaks, three bytes for every group of four characters (the last
// group may be shorter). An empty body gives an empty text. Before every 20th group the progress
// is set to (encodedLength - characters not yet taken) / progressStep; with a progressStep of 0
// it is not set.
std::string DecodeBase64Body(std::string_view body, std::size_t encodedLength,
                             std::size_t progressStep, ProgressIndicator& progress);
// The same, written into out[0 .. DecodedBodyLength(body.size())); `out` may be body.data(),
// for decoding a body where it stands.
void DecodeBase64Body(std::string_view body, std::size_t encodedLength, std::size_t progressStep,
                      ProgressIndicator& progress, char* out);
std::size_t DecodedBodyLength(std::size_t bodyLength);

// A body in lines as the decoder sees it, every `lineBreak` taken out: its characters, and how
// many of the bytes they decode to are pad (2 when the second-to-last character is "=", else 1
// when the last one is). Given the needle DecodedBodyHolds will be asked for, the same pass over
// the body also finds where that will have to begin looking.
struct JoinedBase64 {
  std::size_t length = 0;
  std::size_t padBytes = 0;
  std::size_t padCharacters = 0;  // the "=" that end it, at most two
  bool wholeGroupLines = true;    // every line but the last holds whole groups of four
  // Its lines are laid out as an encoder writes them: lines of one length in whole groups, then
  // at most one shorter, then none but empty ones.
  bool evenLines = true;
  std::string needle;          // the needle it was measured for
  std::size_t needleFrom = 0;  // no encoding that needle must show in the body stands before it
};
JoinedBase64 MeasureJoinedBase64(std::string_view body, std::string_view lineBreak,
                                 std::string_view needle = {});

// Whether a body so measured is laid out as RFC 2045 Base64 is written: even lines, no group of
// a single character, and "=" only as its last one or two characters, ending a whole group. Its
// characters are checked as it is decoded (DecodeBase64Lines).
bool IsLaidOutAsBase64(const JoinedBase64& joined);
// The bytes such a body stands for: three for each whole group, less one for each "=", and one
// or two for a last group of three or two characters that carries no "=".
std::size_t StrictDecodedLength(const JoinedBase64& joined);
// The characters of `body` that RFC 2045 has a decoder read, the alphabet and "=", without the
// blanks and line breaks of either kind it has one pass over; none when the body holds any other
// character, which would make it something else than Base64.
std::optional<std::string> WithoutBlanks(std::string_view body);

// How many characters of `body` a decoder reads: those of the alphabet and "=".
std::size_t Base64CharacterCount(std::string_view body);

// Whether `body`, with every `lineBreak` taken out (`joined` is its measure), holds no character
// outside the alphabet but its pad.
bool HoldsOnlyBase64(std::string_view body, std::string_view lineBreak, const JoinedBase64& joined);

// DecodeBase64Body of `body` with every `lineBreak` taken out (found from the start on, each
// behind the last), read where it stands; `encodedLength` is the joined length. Appends the
// DecodedBodyLength(encodedLength) bytes to `out`, which grows only just ahead of what is
// written (reserved first, it never moves). `readThrough`, when set, is told now and then how
// many characters from the body's start have been read for good, the last time body.size(), so
// that a caller may let the memory of a mapped body go as it is decoded: the body and its
// decoding are then never held whole at once. Returns how many of the characters decoded were
// outside the alphabet, "=" among them: a strict decoder would have refused any but the pad.
std::size_t DecodeBase64Lines(std::string_view body, std::string_view lineBreak,
                              std::size_t encodedLength, std::size_t progressStep,
                              ProgressIndicator& progress, std::string& out,
                              const std::function<void(std::size_t)>& readThrough = nullptr);

// Whether `body`, with every `lineBreak` taken out (`joined` is its measure), decoded as above
// and without its pad bytes, holds `needle` exactly. The body is read where it stands: when its
// lines hold whole groups, first for the encodings the needle must show in it, and decoded a
// block at a time only when one is there.
bool DecodedBodyHolds(std::string_view body, std::string_view lineBreak, const JoinedBase64& joined,
                      std::string_view needle);

// Encodes `text` in lines of `layout.groupsPerLine` groups, each ended by its line break, the
// last one too (it is empty when the number of groups is a multiple of the groups per line, and
// for an empty text). Before every 20th
// group the progress is set to (encodedLength - characters not yet taken) / progressStep + 67;
// with a progressStep of 0 it is not set. The two lengths are those of the decoded body, so that
// both directions share one scale.
std::string EncodeBase64Body(std::string_view text, std::size_t encodedLength,
                             std::size_t progressStep, ProgressIndicator& progress,
                             const Base64LineLayout& layout = kArchiveLineLayout);
std::size_t EncodedBodyLength(std::size_t textLength,
                              const Base64LineLayout& layout = kArchiveLineLayout);
// The progress EncodeBase64Body sets for a text of `textLength` bytes, set without encoding it,
// for a body that is encoded later, a stretch at a time.
void SetEncodingProgress(std::size_t textLength, std::size_t encodedLength,
                         std::size_t progressStep, ProgressIndicator& progress);
// The characters [from, from + out.size()) of EncodeBase64Body(text, ...), written into `out`
// without encoding the rest, so that a body can be made a stretch at a time where it is wanted
// (from + out.size() <= EncodedBodyLength(text.size(), layout)). No progress is set.
void EncodeBase64Stretch(std::string_view text, const Base64LineLayout& layout, std::size_t from,
                         std::span<char> out);

}  // namespace carvemontrix
