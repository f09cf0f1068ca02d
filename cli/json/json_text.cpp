/*
 * Writes bytes as a quoted JSON string from which the same bytes can be read back.
 * AppendJsonString walks the input and, at a byte from 0x80 up, asks Utf8SequenceLength whether a
 * valid sequence starts there; it then copies the whole sequence or escapes that one byte through
 * AppendUnit.
 */
#include "cli/json/json_text.h"

namespace carvemontrix {

// Needs at least one byte, as the lead is read without a size test; codePoint is set only on
// success.
std::size_t Utf8SequenceLength(std::string_view bytes, char32_t& codePoint) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the range allowed for the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  // The size test must come first, or byte(1) would read past the end of a sequence cut short.
  if (bytes.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  // The mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82 AC gives 0x2, then 0x82, then
  // 0x20AC.
  codePoint = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) codePoint = (codePoint << 6) | (byte(i) & 0x3F);
  return length;
}

namespace {

// \u followed by four hex digits of `unit`.
void AppendUnit(std::string& out, unsigned unit) {
  constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view bytes) {
  out += '"';
  for (std::size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x80) {
      char32_t codePoint = 0;
      const std::size_t length = Utf8SequenceLength(bytes.substr(i), codePoint);
      if (length == 0) {
        AppendUnit(out, 0xDC00 | byte);
        // Only one byte is passed over, so in C3 22 the quote after the stray C3 is still looked
        // at and escaped.
        ++i;
      } else {
        out.append(bytes.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (byte) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          AppendUnit(out, byte);
        } else {
          out += static_cast<char>(byte);
        }
    }
    ++i;
  }
  out += '"';
}

}  // namespace carvemontrix
