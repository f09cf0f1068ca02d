/*
 * Both directions pack a group into a 24-bit number, first byte or character highest, and shift
 * the pieces out again. The strict decoder rejects foreign characters before looking up their
 * value; the lenient one takes whatever value the lookup gives.
 */
#include "fuzz/base64_model.h"

namespace carvemontrix::fuzzing {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

unsigned ValueOf(char c) {
  const std::size_t at = kAlphabet.find(c);
  if (at != std::string_view::npos) return static_cast<unsigned>(at);
  // "=" adds only zero bits; the 63 is reached from lenient decoding alone.
  return c == '=' ? 0 : 63;
}

}  // namespace

bool IsBase64Character(char c) { return kAlphabet.find(c) != std::string_view::npos; }

std::string StandardBase64(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t count = bytes.size() - i < 3 ? bytes.size() - i : 3;
    unsigned bits = 0;
    // Missing bytes count as zeros, so a short last group shifts like a full one.
    for (std::size_t j = 0; j < 3; ++j)
      bits = bits << 8 | (j < count ? static_cast<unsigned char>(bytes[i + j]) : 0u);
    // Bytes need one character more than their count: "A" gives "QQ==".
    for (std::size_t j = 0; j < 4; ++j)
      text += j <= count ? kAlphabet[(bits >> (18 - 6 * j)) & 63] : '=';
  }
  return text;
}

std::optional<std::string> StrictBase64Decode(std::string_view text) {
  // Empty text passes and decodes to an empty string, not to nullopt.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    std::size_t pads = 0;
    unsigned bits = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const char c = text[i + j];
      if (c == '=') {
        // The first byte needs two characters, so "=" cannot come earlier.
        if (!last || j < 2) return std::nullopt;
        ++pads;
      } else if (!IsBase64Character(c) || pads > 0) {
        return std::nullopt;
      }
      bits = bits << 6 | ValueOf(c);
    }
    for (std::size_t j = 0; j < 3 - pads; ++j)
      bytes += static_cast<char>((bits >> (16 - 8 * j)) & 255);
  }
  return bytes;
}

std::string LenientBase64Decode(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    char group[4] = {'=', '=', '=', '='};
    for (std::size_t j = 0; j < 4 && i + j < text.size(); ++j) group[j] = text[i + j];
    unsigned bits = 0;
    for (char c : group) bits = bits << 6 | ValueOf(c);
    // Character j + 1 completes byte j: "QQ" gives 'A' and two zero bytes.
    for (std::size_t j = 0; j < 3; ++j)
      bytes += group[j + 1] == '=' ? '\0' : static_cast<char>((bits >> (16 - 8 * j)) & 255);
  }
  return bytes;
}

}  // namespace carvemontrix::fuzzing
