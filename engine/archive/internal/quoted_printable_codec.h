// The quoted-printable codec of a web archive's HTML part (RFC 2045 6.7): a body decoded to the
// text it stands for, and a cleaned text written back as a body that decodes to it.
//
// Decoding joins soft line breaks ("=" at a line's end, blanks after it allowed), turns "=XX"
// (hex digits in either case) into its byte and deletes the blanks that end a line; hard line
// breaks, CR LF or LF, stay as they are. An "=" that begins neither stands for itself, as a
// robust decoder reads it.
#pragma once

#include <string>
#include <string_view>

namespace carvemontrix {

std::string DecodeQuotedPrintable(std::string_view body);

// `text` as quoted-printable in lines of at most 76 characters: printable ASCII as itself but
// "=", blanks as themselves but before a line break or the end, every other byte as "=XX". Its
// CR LF and LF are hard line breaks as they stand; `lineBreak` ends the soft ones.
std::string EncodeQuotedPrintable(std::string_view text, std::string_view lineBreak);

// A body that decodes to `kept` and then `appended`, where `decoded` is DecodeQuotedPrintable(
// body) and `kept` what is left of it once some of its bytes are deleted. Each line of the body
// whose decoding is kept whole stays byte for byte; the kept bytes of the others are encoded
// afresh where they stood, in lines of at most 76 characters ended by `lineBreak`.
std::string RewriteQuotedPrintable(std::string_view body, std::string_view decoded,
                                   std::string_view kept, std::string_view appended,
                                   std::string_view lineBreak);

}  // namespace carvemontrix
