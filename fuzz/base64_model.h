// The Base64 codec restated from its rules in the plainest way, one character at a time, for the
// fuzz targets to hold the engine's table-driven codec against.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace carvemontrix::fuzzing {

// RFC 4648 Base64 with "=" padding, in one line.
std::string StandardBase64(std::string_view bytes);
// The bytes of a strict RFC 4648 text (length a multiple of 4, padding only at the end); none
// when the text is not one.
std::optional<std::string> StrictBase64Decode(std::string_view text);
// A MIME body as RFC 2045 6.8 has it read: blanks and line breaks of either kind passed over,
// the pad of a last group of two or three characters supplied, then strictly decoded; none when
// any other character stands in it or what is left is no strict text.
std::optional<std::string> MimeBase64Decode(std::string_view body);
// The lenient decoding the web-archive cleaner relies on: groups of four characters (the last
// one may be shorter; missing characters count as "="), three bytes for each group; a
// character's value is its place in the alphabet, 0 for "=", 63 for anything else; a byte
// whose completing character is "=" is 0.
std::string LenientBase64Decode(std::string_view text);
bool IsBase64Character(char c);

// A quoted-printable body as RFC 2045 6.7 has it read, one character at a time: "=", blanks and
// a line break (CR LF or LF) are nothing; "=" and two hex digits, in either case, are that
// byte; blanks before a line break or the end are nothing; any other character is itself.
std::string QuotedPrintableDecode(std::string_view body);

}  // namespace carvemontrix::fuzzing
