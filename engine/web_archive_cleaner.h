// CleanWebArchive: cleans a saved web archive (.mht) in place in the EditBuffer.
//
// Finds the HTML part of the MIME message, takes its body out (decoded when it is Base64, as it
// stands when it is quoted-printable), strips the chosen fragments from it (scripts and noscript
// blocks, then iframes, then every "http://"), deletes its empty lines, marks it, encodes it
// again and puts it back between the untouched text before and after it; a last "http://" pass
// then covers the whole archive. An archive without an HTML part is cleaned as one text. A part
// in another transfer encoding, or one without a body, is left alone (NotApplicable).
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/cleaning.h"

namespace carvemontrix {

enum class PartEncoding {
  None,  // no HTML part: the whole archive is the text to clean
  Base64,
  QuotedPrintable,  // cleaned as it stands, not decoded
  Unsupported,      // another encoding, or no blank line before a body: left alone
};

// Where the text to clean lies in an archive. Positions are zero-based offsets in the archive.
struct ArchiveBody {
  PartEncoding encoding = PartEncoding::None;
  std::size_t start = 0;   // first character of the body
  std::size_t length = 0;  // characters of the body as they stand, before any decoding
};

// Locates the body of the archive's HTML part: the part begins at the first
// "Content-Type: text/html;" and ends before the line break that precedes the next line holding
// "=_NextPart_" (or at the end of the text); its body follows the first blank line inside it.
ArchiveBody LocateHtmlBody(std::string_view archive);

void CleanWebArchive(const CleaningContext& context);

}  // namespace carvemontrix
