/*
 * Turns raw bytes into text that a terminal shows without obeying it, and reads one of these forms
 * back. NextPiece cuts the input into pieces and classes each, and the three writers walk the same
 * pieces, differing in what they put around them and in which delimiters they escape. ShownName
 * and ShellWord walk the text once to choose a form and again to write it. UnescapedText reverses
 * ShownText, so a change to the escapes in AppendEscaped needs its counterpart there.
 */
#include "cli/report/shown_name.h"

#include "cli/json/json_text.h"

namespace carvemontrix {
namespace {

// Code points a terminal shows as nothing, or that reorder or break the text around them.
bool MovesOrHidesText(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
}

enum class Piece {
  Plain,      // shown as it stands
  Delimiter,  // a backslash or a double quote: itself, escaped only inside quotes
  Escaped,    // shown as escapes, between quotes
};

// The bytes at the start of `bytes` that are shown as one piece (a valid UTF-8 sequence, or
// one byte): their number, and how they are shown.
std::size_t NextPiece(std::string_view bytes, Piece& piece) {
  // The caller passes at least one byte, as bytes[0] is read unchecked. The cast keeps bytes from
  // 0x80 up from comparing as negative where char is signed.
  const auto byte = static_cast<unsigned char>(bytes[0]);
  if (byte < 0x80) {
    piece = byte == '\\' || byte == '"'    ? Piece::Delimiter
            : byte >= 0x20 && byte != 0x7F ? Piece::Plain
                                           : Piece::Escaped;
    return 1;
  }
  char32_t c = 0;
  const std::size_t length = Utf8SequenceLength(bytes, c);
  // A valid sequence can still be escaped, and then as a whole: U+200B is the three bytes e2 80 8b
  // and is written \xe2\x80\x8b.
  piece = length != 0 && !MovesOrHidesText(c) ? Piece::Plain : Piece::Escaped;
  // A byte that begins no valid sequence is a piece of its own, so the callers' loops move on past
  // it.
  return length == 0 ? 1 : length;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendEscaped(std::string& out, std::string_view piece) {
  constexpr char kHex[] = "0123456789abcdef";
  for (const char ch : piece) {
    const auto byte = static_cast<unsigned char>(ch);
    switch (byte) {
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\v':
        out += "\\v";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      default:
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
  }
}

}  // namespace

std::string ShownName(std::string_view bytes) {
  Piece piece = Piece::Plain;
  bool quoted = !bytes.empty() && bytes[0] == '"';
  // The update clause runs after a piece is read, so the walk ends at the first one that needs
  // escaping. A backslash alone does not lead to quotes: a\b is shown as a\b.
  for (std::size_t i = 0; i < bytes.size() && !quoted; quoted = piece == Piece::Escaped)
    i += NextPiece(bytes.substr(i), piece);
  if (!quoted) return std::string(bytes);
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = NextPiece(bytes.substr(i), piece);
    if (piece == Piece::Plain) {
      out.append(bytes.substr(i, length));
    } else {
      AppendEscaped(out, bytes.substr(i, length));
    }
    i += length;
  }
  return out + "\"";
}

std::string ShellWord(std::string_view bytes) {
  constexpr std::string_view kSafe =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./:=@%+,";
  if (!bytes.empty() && bytes.find_first_not_of(kSafe) == std::string_view::npos)
    return std::string(bytes);
  Piece piece = Piece::Plain;
  bool escaped = false;
  for (std::size_t i = 0; i < bytes.size() && !escaped; escaped = piece == Piece::Escaped)
    i += NextPiece(bytes.substr(i), piece);
  if (!escaped) {
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so a quote closes them, stands escaped and
    // opens them again: it's becomes 'it'\''s'. An empty word becomes ''.
    for (const char c : bytes) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }
  // The C escapes ShownName writes are those of $'...', which reads \' as a quote.
  std::string out = "$'";
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = NextPiece(bytes.substr(i), piece);
    const std::string_view shown = bytes.substr(i, length);
    // NextPiece classes a single quote as Plain, so it has to be caught before that branch, or it
    // would end the $'...' word early.
    if (shown == "'") {
      out += "\\'";
    } else if (piece == Piece::Plain) {
      out.append(shown);
    } else {
      AppendEscaped(out, shown);
    }
    i += length;
  }
  return out + "'";
}

std::string ShownText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  Piece piece = Piece::Plain;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = NextPiece(bytes.substr(i), piece);
    const std::string_view shown = bytes.substr(i, length);
    // A double quote delimits nothing here and stays. A backslash is escaped, or a page's own \n,
    // two characters, would read back as a line break.
    if (piece == Piece::Plain || shown == "\"") {
      out.append(shown);
    } else {
      AppendEscaped(out, shown);
    }
    i += length;
  }
  return out;
}

std::optional<std::string> UnescapedText(std::string_view shown) {
  std::string text;
  text.reserve(shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] != '\\') {
      text += shown[i];
      continue;
    }
    // A backslash at the very end begins no escape.
    if (++i >= shown.size()) return std::nullopt;
    constexpr std::string_view kLetters = "abtnvfr";
    // The two strings are matched by position, so both have to keep the same order.
    constexpr std::string_view kBytes = "\a\b\t\n\v\f\r";
    if (const std::size_t letter = kLetters.find(shown[i]); letter != std::string_view::npos) {
      text += kBytes[letter];
    } else if (shown[i] == '\\' || shown[i] == '"') {
      text += shown[i];
    } else if (shown[i] == 'x' && i + 2 < shown.size() && HexDigit(shown[i + 1]) >= 0 &&
               HexDigit(shown[i + 2]) >= 0) {
      text += static_cast<char>(HexDigit(shown[i + 1]) * 16 + HexDigit(shown[i + 2]));
      // For \x1b the byte is 1 * 16 + 11 = 27; i now stands on the second digit, which the loop's
      // own step passes.
      i += 2;
    } else {
      return std::nullopt;
    }
  }
  return text;
}

}  // namespace carvemontrix
