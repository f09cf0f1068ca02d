// Small web archives of every shape the archive cleaner meets, written for its tests: as
// Internet Explorer saved them, as current browsers save them, with attachments after the HTML
// part, with frames, converted to LF, nested, with quoted and unquoted boundaries, with soft line
// breaks inside the markup, and with Base64 lines in the other line break than the headers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace carvemontrix::test {

struct SampleArchive {
  std::string name;
  std::string text;
};

// Archives of the one shape the fixed rules were written for: a part that begins
// "Content-Type: text/html;", "=_NextPart_" boundaries, CR LF throughout, one HTML part.
std::vector<SampleArchive> IeStyleArchives();
// Archives of every other shape; each holds at least one HTML part with an iframe, a script and
// "http://" in it, and non-HTML parts whose bytes must come through untouched.
std::vector<SampleArchive> OtherShapeArchives();

// Standard Base64 in lines of `lineLength` characters, each ended by `lineBreak`.
std::string Base64Lines(std::string_view bytes, std::size_t lineLength, std::string_view lineBreak);
// Strict standard Base64 decoding that skips CR and LF.
std::string DecodeStrictly(std::string_view text);
// Strict quoted-printable decoding: soft line breaks joined, "=XX" in capitals decoded.
std::string DecodeQuotedPrintableStrictly(std::string_view text);

// The length of the longest line of `text`, its line breaks (LF or CR LF) not counted.
std::size_t LongestLine(std::string_view text);

}  // namespace carvemontrix::test
