// Both body loops work on whole groups through lookup tables and write into an output sized in
// advance, so a body of megabytes is coded at memory speed; the rare groups that hold "=" (or
// the short last group) go through the same quad functions that the callers see.
#include "engine/base64_body_codec.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/cleaning.h"
#include "engine/text_search.h"

namespace carvemontrix {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
// DecodedBodyHolds decodes this many characters at a time.
constexpr std::size_t kHoldsBlock = 4096;
constexpr unsigned kGroupsPerProgressUpdate = 20;
constexpr int kEncodingProgressOffset = 67;  // encoding fills the progress from here on

// kPlaced[i][c] is the value of character c put where the i-th character of a group goes in
// the group's 24-bit number. "=" has the value 0 and carries kPadMark; every character outside
// the alphabet has the value 63, six one-bits. One OR of four entries decodes a whole group.
constexpr std::uint32_t kPadMark = 1u << 31;
constexpr std::uint32_t kForeignValue = 63;

using PlacedTables = std::array<std::array<std::uint32_t, 256>, 4>;
constexpr PlacedTables MakePlacedTables() {
  PlacedTables tables{};
  for (int i = 0; i < 4; ++i) {
    const int shift = 18 - 6 * i;
    for (std::uint32_t& entry : tables[i]) entry = kForeignValue << shift;
    for (std::size_t c = 0; c < kAlphabet.size(); ++c)
      tables[i][static_cast<unsigned char>(kAlphabet[c])] = static_cast<std::uint32_t>(c) << shift;
    tables[i][static_cast<unsigned char>(kPad)] = kPadMark;
  }
  return tables;
}
constexpr PlacedTables kPlaced = MakePlacedTables();

inline std::uint32_t Placed(int index, char c) {
  return kPlaced[index][static_cast<unsigned char>(c)];
}

// kPairs[v] is the two characters of the 12-bit value v.
using PairTable = std::array<std::array<char, 2>, 4096>;
constexpr PairTable MakePairTable() {
  PairTable pairs{};
  for (std::size_t v = 0; v < pairs.size(); ++v) pairs[v] = {kAlphabet[v >> 6], kAlphabet[v & 63]};
  return pairs;
}
constexpr PairTable kPairs = MakePairTable();

// Writes the four characters of the 24-bit number `bits` to `out`; a count below 3 turns the
// last 3 - count of them into "=".
inline void EncodeBits(std::uint32_t bits, unsigned count, char* out) {
  std::memcpy(out, kPairs[bits >> 12].data(), 2);
  std::memcpy(out + 2, kPairs[bits & 4095].data(), 2);
  for (unsigned i = count; i < 3; ++i) out[i + 1] = kPad;
}

inline std::uint32_t BitsOf(unsigned char first, unsigned char second, unsigned char third) {
  return static_cast<std::uint32_t>(first) << 16 | static_cast<std::uint32_t>(second) << 8 | third;
}

// Decodes the first min(available, 4) characters at `chars`; missing ones count as "=".
GroupValue DecodeGroup(const char* chars, std::size_t available) {
  std::uint32_t bits = 0;
  bool pad[4];
  for (std::size_t i = 0; i < 4; ++i) {
    const std::uint32_t entry = i < available ? Placed(static_cast<int>(i), chars[i]) : kPadMark;
    pad[i] = (entry & kPadMark) != 0;
    bits |= entry & ~kPadMark;
  }
  // A byte is completed by the second, third and fourth character in turn; "=" there makes it 0.
  const auto byte = [&](int index) {
    return pad[index + 1] ? 0 : static_cast<unsigned char>(bits >> (16 - 8 * index));
  };
  const unsigned count = !pad[3] ? 3 : !pad[2] ? 2 : !pad[1] ? 1 : 0;
  return MakeGroupValue(byte(0), byte(1), byte(2), count);
}

// The running progress of one body, set before every 20th group on the decoded body's scale.
class GroupProgress {
 public:
  GroupProgress(ProgressIndicator& indicator, std::size_t encodedLength, std::size_t step,
                int offset)
      : indicator_(indicator),
        encodedLength_(static_cast<long long>(encodedLength)),
        step_(static_cast<long long>(step)),
        offset_(offset) {}

  // Called before each group with the number of characters not yet taken.
  void BeforeGroup(std::size_t remaining) {
    if (++groups_ < kGroupsPerProgressUpdate) return;
    groups_ = 0;
    // A body too short for a step of 1 shows no running value rather than divide by zero.
    if (step_ == 0) return;
    // The encoded text may be longer than the decoded body, so the value can fall below the
    // offset or pass 100; it is shown as computed.
    const long long taken = encodedLength_ - static_cast<long long>(remaining);
    indicator_.SetProgress(static_cast<int>(taken / step_) + offset_);
  }

 private:
  ProgressIndicator& indicator_;
  long long encodedLength_;
  long long step_;
  int offset_;
  unsigned groups_ = 0;
};

}  // namespace

std::string EncodeQuad(GroupValue group) {
  std::string quad(4, '\0');
  EncodeBits(BitsOf(GroupByte(group, 0), GroupByte(group, 1), GroupByte(group, 2)),
             GroupCount(group), quad.data());
  return quad;
}

GroupValue DecodeQuad(std::string_view quad) { return DecodeGroup(quad.data(), quad.size()); }

std::size_t DecodedBodyLength(std::size_t bodyLength) { return (bodyLength + 3) / 4 * 3; }

std::string DecodeBase64Body(std::string_view body, std::size_t encodedLength,
                             std::size_t progressStep, ProgressIndicator& progress) {
  std::string decoded(DecodedBodyLength(body.size()), '\0');
  DecodeBase64Body(body, encodedLength, progressStep, progress, decoded.data());
  return decoded;
}

// Every group is read in full before its bytes are written, and they land behind the next
// group, so `out` may be the body itself.
void DecodeBase64Body(std::string_view body, std::size_t encodedLength, std::size_t progressStep,
                      ProgressIndicator& progress, char* out) {
  GroupProgress running(progress, encodedLength, progressStep, 0);
  const char* in = body.data();
  const auto put = [&out](std::uint32_t bits) {
    out[0] = static_cast<char>(bits >> 16);
    out[1] = static_cast<char>(bits >> 8);
    out[2] = static_cast<char>(bits);
    out += 3;
  };
  std::size_t left = body.size();
  for (; left >= 4; left -= 4, in += 4) {
    running.BeforeGroup(left);
    const std::uint32_t bits =
        Placed(0, in[0]) | Placed(1, in[1]) | Placed(2, in[2]) | Placed(3, in[3]);
    if ((bits & kPadMark) == 0) {
      put(bits);
    } else {
      const GroupValue group = DecodeGroup(in, 4);
      put(BitsOf(GroupByte(group, 0), GroupByte(group, 1), GroupByte(group, 2)));
    }
  }
  if (left > 0) {
    running.BeforeGroup(left);
    const GroupValue group = DecodeGroup(in, left);
    put(BitsOf(GroupByte(group, 0), GroupByte(group, 1), GroupByte(group, 2)));
  }
}

bool DecodedBodyHolds(std::string_view body, std::string_view lineBreak, std::string_view needle) {
  // The joined length and its last two characters decide how many bytes at the end are pad.
  std::size_t joinedLength = 0;
  char last[2] = {0, 0};
  const auto forEachJoined = [&](auto&& take) {
    for (std::size_t at = 0; at < body.size();) {
      const std::size_t lineEnd = std::min(body.find(lineBreak, at), body.size());
      take(body.substr(at, lineEnd - at));
      at = lineEnd == body.size() ? lineEnd : lineEnd + lineBreak.size();
    }
  };
  forEachJoined([&](std::string_view piece) {
    for (char c : piece.substr(piece.size() > 2 ? piece.size() - 2 : 0)) {
      last[0] = last[1];
      last[1] = c;
    }
    joinedLength += piece.size();
  });
  if (joinedLength == 0) return needle.empty();
  const std::size_t pads = joinedLength >= 2 && last[0] == kPad ? 2 : last[1] == kPad ? 1 : 0;
  std::size_t keep = DecodedBodyLength(joinedLength) - pads;
  // Blocks of joined characters, decoded behind the last needle.size() - 1 bytes of the one
  // before, so an occurrence across two blocks is found too.
  std::string chars;
  chars.reserve(kHoldsBlock);
  std::string decoded;
  bool found = false;
  const auto decodeBlock = [&] {
    const std::size_t carried = decoded.size();
    decoded.resize(carried + DecodedBodyLength(chars.size()));
    NoProgress none;
    DecodeBase64Body(chars, 0, 0, none, decoded.data() + carried);
    decoded.resize(carried + std::min(decoded.size() - carried, keep));
    keep -= decoded.size() - carried;
    chars.clear();
    if (FindExactly(decoded, needle) != std::string_view::npos) found = true;
    if (needle.size() > 1 && decoded.size() >= needle.size())
      decoded.erase(0, decoded.size() - (needle.size() - 1));
  };
  forEachJoined([&](std::string_view piece) {
    while (!piece.empty() && !found) {
      const std::size_t taken = std::min(piece.size(), kHoldsBlock - chars.size());
      chars.append(piece.substr(0, taken));
      piece.remove_prefix(taken);
      if (chars.size() == kHoldsBlock) decodeBlock();
    }
  });
  if (!found && !chars.empty()) decodeBlock();
  return found;
}

std::size_t EncodedBodyLength(std::size_t textLength, const Base64LineLayout& layout) {
  const std::size_t groups = (textLength + 2) / 3;
  const std::size_t lines = groups / layout.groupsPerLine + 1;  // the last line may be empty
  return groups * 4 + lines * layout.lineBreak.size();
}

std::string EncodeBase64Body(std::string_view text, std::size_t encodedLength,
                             std::size_t progressStep, ProgressIndicator& progress,
                             const Base64LineLayout& layout) {
  std::string encoded(EncodedBodyLength(text.size(), layout), '\0');
  EncodeBase64Body(text, encodedLength, progressStep, progress, encoded.data(), layout);
  return encoded;
}

// With the text at the end of the room, the characters written never pass the group still to be
// read: after m of G groups at most 4m + m / groupsPerLine line breaks are written, and the
// (m + 1)-th group begins 3m characters behind G + G / groupsPerLine + 1 line breaks.
void EncodeBase64Body(std::string_view text, std::size_t encodedLength, std::size_t progressStep,
                      ProgressIndicator& progress, char* out, const Base64LineLayout& layout) {
  GroupProgress running(progress, encodedLength, progressStep, kEncodingProgressOffset);
  const std::string_view lineBreak = layout.lineBreak;
  std::size_t groupsInLine = 0;
  const auto put = [&](std::uint32_t bits, unsigned count) {
    EncodeBits(bits, count, out);
    out += 4;
    if (++groupsInLine == layout.groupsPerLine) {
      std::memcpy(out, lineBreak.data(), lineBreak.size());
      out += lineBreak.size();
      groupsInLine = 0;
    }
  };
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t left = text.size();
  for (; left >= 3; left -= 3, in += 3) {
    running.BeforeGroup(left);
    put(BitsOf(in[0], in[1], in[2]), 3);
  }
  if (left > 0) {
    running.BeforeGroup(left);
    put(BitsOf(in[0], left > 1 ? in[1] : 0, 0), static_cast<unsigned>(left));
  }
  std::memcpy(out, lineBreak.data(), lineBreak.size());
}

}  // namespace carvemontrix
