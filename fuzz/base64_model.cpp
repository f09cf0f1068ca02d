/*
 * Converts between bytes and text in Base64 and decodes quoted-printable, using plain loops
 * without shared state. The Base64 functions work on 24 bits at a time, three bytes against four
 * characters, and look values up by position in one alphabet string. The MIME decoder strips
 * blanks and completes padding, then leaves judging the text to the strict decoder. Strict and
 * MIME decoding answer nullopt on bad input, while the lenient and quoted-printable decoders
 * accept anything.
 */
#include "fuzz/base64_model.h"

namespace carvemontrix::fuzzing {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 63 for foreign characters matters only to the lenient decoder, since the strict one rejects
// them before asking.
unsigned ValueOf(char c) {
  const std::size_t at = kAlphabet.find(c);
  if (at != std::string_view::npos) return static_cast<unsigned>(at);
  return c == '=' ? 0 : 63;
}

}  // namespace

bool IsBase64Character(char c) { return kAlphabet.find(c) != std::string_view::npos; }

std::string StandardBase64(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t count = bytes.size() - i < 3 ? bytes.size() - i : 3;
    unsigned bits = 0;
    // The cast to unsigned char keeps bytes above 127 from sign-extending over the bits already
    // gathered.
    for (std::size_t j = 0; j < 3; ++j)
      bits = bits << 8 | (j < count ? static_cast<unsigned char>(bytes[i + j]) : 0u);
    // A group of n bytes fills n + 1 characters: the single byte "M" (77) gives values 19 and 16,
    // so "TQ==".
    for (std::size_t j = 0; j < 4; ++j)
      text += j <= count ? kAlphabet[(bits >> (18 - 6 * j)) & 63] : '=';
  }
  return text;
}

std::optional<std::string> StrictBase64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    std::size_t pads = 0;
    unsigned bits = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const char c = text[i + j];
      if (c == '=') {
        // Padding may stand only in the third or fourth place of the last group, so at least one
        // byte remains to be written below.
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

std::optional<std::string> MimeBase64Decode(std::string_view body) {
  std::string text;
  for (const char c : body) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (!IsBase64Character(c) && c != '=') return std::nullopt;
    text += c;
  }
  // A remainder of one gets no padding, so the strict decoder refuses it by length; text already
  // holding "=" is left as it is.
  if (text.find('=') == std::string::npos && text.size() % 4 >= 2)
    text.append(4 - text.size() % 4, '=');
  return StrictBase64Decode(text);
}

std::string QuotedPrintableDecode(std::string_view body) {
  const auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  // Gives the index behind the break, body.size() when only blanks remain, or npos; a lone CR is
  // no break.
  const auto blanksThenBreak = [&](std::size_t at) {
    while (at < body.size() && (body[at] == ' ' || body[at] == '\t')) ++at;
    if (at == body.size()) return at;
    if (body[at] == '\n') return at + 1;
    if (body[at] == '\r' && at + 1 < body.size() && body[at + 1] == '\n') return at + 2;
    return std::string_view::npos;
  };
  std::string out;
  for (std::size_t at = 0; at < body.size(); ++at) {
    const char c = body[at];
    if (c == '=') {
      if (const std::size_t next = blanksThenBreak(at + 1); next != std::string_view::npos) {
        // The loop's increment then lands on next.
        at = next - 1;
        continue;
      }
      // "=4D" becomes 77, "M"; an "=" without two hex digits falls through and is kept.
      if (at + 2 < body.size() && hex(body[at + 1]) >= 0 && hex(body[at + 2]) >= 0) {
        out += static_cast<char>(hex(body[at + 1]) * 16 + hex(body[at + 2]));
        at += 2;
        continue;
      }
    }
    if ((c == ' ' || c == '\t') && blanksThenBreak(at) != std::string_view::npos) {
      const std::size_t next = blanksThenBreak(at);
      // The break itself stays, as a decoded line break.
      std::size_t breakAt = at;
      while (breakAt < next && (body[breakAt] == ' ' || body[breakAt] == '\t')) ++breakAt;
      at = breakAt - 1;
      continue;
    }
    out += c;
  }
  return out;
}

std::string LenientBase64Decode(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    char group[4] = {'=', '=', '=', '='};
    for (std::size_t j = 0; j < 4 && i + j < text.size(); ++j) group[j] = text[i + j];
    unsigned bits = 0;
    for (char c : group) bits = bits << 6 | ValueOf(c);
    // Each group yields three bytes, even when padded: "TQ==" gives "M" and two zero bytes.
    for (std::size_t j = 0; j < 3; ++j)
      bytes += group[j + 1] == '=' ? '\0' : static_cast<char>((bits >> (16 - 8 * j)) & 255);
  }
  return bytes;
}

}  // namespace carvemontrix::fuzzing
