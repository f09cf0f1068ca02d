// Both body loops work on whole groups through lookup tables and write into an output sized in
// advance, so a body of megabytes is coded at memory speed; the rare groups that hold "=" (or
// the short last group) go through the same quad functions that the callers see.
#include "engine/base64_body_codec.h"

#include <array>

#include "engine/cleaning.h"

namespace carvemontrix {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
constexpr std::size_t kGroupsPerLine = 19;  // 76 characters
constexpr unsigned kGroupsPerProgressUpdate = 20;
constexpr int kEncodingProgressOffset = 67;  // encoding fills the progress from here on

// Set in a decoding table entry for "=", whose value is 0.
constexpr unsigned char kPadFlag = 0x80;
// Every character outside the alphabet decodes as 63, six one-bits.
constexpr unsigned char kForeignValue = 63;

constexpr std::array<unsigned char, 256> MakeDecodingTable() {
  std::array<unsigned char, 256> table{};
  for (unsigned char& entry : table) entry = kForeignValue;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
  table[static_cast<unsigned char>(kPad)] = kPadFlag;
  return table;
}
constexpr std::array<unsigned char, 256> kDecoding = MakeDecodingTable();

unsigned char Lookup(char c) { return kDecoding[static_cast<unsigned char>(c)]; }

// Writes the four characters of the 24-bit number `bits` to `out`; a count below 3 turns the
// last 3 - count of them into "=".
inline void EncodeBits(std::uint32_t bits, unsigned count, char* out) {
  out[0] = kAlphabet[bits >> 18];
  out[1] = kAlphabet[(bits >> 12) & 63];
  out[2] = kAlphabet[(bits >> 6) & 63];
  out[3] = kAlphabet[bits & 63];
  for (unsigned i = count; i < 3; ++i) out[i + 1] = kPad;
}

// Decodes the first min(available, 4) characters at `chars`; missing ones count as "=".
GroupValue DecodeGroup(const char* chars, std::size_t available) {
  std::uint32_t bits = 0;
  bool pad[4];
  for (std::size_t i = 0; i < 4; ++i) {
    const unsigned char entry = i < available ? Lookup(chars[i]) : kPadFlag;
    pad[i] = (entry & kPadFlag) != 0;
    bits = bits << 6 | (entry & 63);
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
  const std::uint32_t bits = static_cast<std::uint32_t>(GroupByte(group, 0)) << 16 |
                             static_cast<std::uint32_t>(GroupByte(group, 1)) << 8 |
                             GroupByte(group, 2);
  EncodeBits(bits, GroupCount(group), quad.data());
  return quad;
}

GroupValue DecodeQuad(std::string_view quad) { return DecodeGroup(quad.data(), quad.size()); }

std::string DecodeBase64Body(std::string_view body, std::size_t encodedLength,
                             std::size_t progressStep, ProgressIndicator& progress) {
  GroupProgress running(progress, encodedLength, progressStep, 0);
  const std::size_t groups = (body.size() + 3) / 4;
  std::string decoded(groups * 3, '\0');
  char* out = decoded.data();
  const char* in = body.data();
  for (std::size_t left = body.size(); left > 0; in += 4, out += 3) {
    running.BeforeGroup(left);
    const std::size_t taken = left < 4 ? left : 4;
    left -= taken;
    if (taken == 4) {
      const unsigned a = Lookup(in[0]), b = Lookup(in[1]), c = Lookup(in[2]), d = Lookup(in[3]);
      if (((a | b | c | d) & kPadFlag) == 0) {
        const std::uint32_t bits = a << 18 | b << 12 | c << 6 | d;
        out[0] = static_cast<char>(bits >> 16);
        out[1] = static_cast<char>(bits >> 8);
        out[2] = static_cast<char>(bits);
        continue;
      }
    }
    const GroupValue group = DecodeGroup(in, taken);
    for (int i = 0; i < 3; ++i) out[i] = static_cast<char>(GroupByte(group, i));
  }
  return decoded;
}

std::string EncodeBase64Body(std::string_view text, std::size_t encodedLength,
                             std::size_t progressStep, ProgressIndicator& progress) {
  GroupProgress running(progress, encodedLength, progressStep, kEncodingProgressOffset);
  const std::size_t groups = (text.size() + 2) / 3;
  const std::size_t lines = groups / kGroupsPerLine + 1;  // the last line may be empty
  std::string encoded(groups * 4 + lines * 2, '\0');
  char* out = encoded.data();
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t groupsInLine = 0;
  for (std::size_t left = text.size(); left > 0; in += 3) {
    running.BeforeGroup(left);
    const std::size_t taken = left < 3 ? left : 3;
    left -= taken;
    std::uint32_t bits = static_cast<std::uint32_t>(in[0]) << 16;
    if (taken > 1) bits |= static_cast<std::uint32_t>(in[1]) << 8;
    if (taken > 2) bits |= in[2];
    EncodeBits(bits, static_cast<unsigned>(taken), out);
    out += 4;
    if (++groupsInLine == kGroupsPerLine) {
      *out++ = '\r';
      *out++ = '\n';
      groupsInLine = 0;
    }
  }
  *out++ = '\r';
  *out++ = '\n';
  return encoded;
}

}  // namespace carvemontrix
