// CleanWebArchive: cleans a saved web archive (.mht, .mhtml) in place in the EditBuffer.
//
// Reads the archive's MIME structure (engine/archive/internal/mime_walker.h) and takes the body of
// every HTML part out, decoded as its own header says (Base64 as RFC 2045 reads it,
// quoted-printable with its soft line breaks joined:
// engine/archive/internal/quoted_printable_codec.h), strips the chosen fragments from it (scripts
// and noscript blocks, then iframes, then every "http://"), deletes its empty lines, marks it,
// encodes it again and puts it back; headers, boundaries and the other parts keep every byte. A
// last "http://" pass then covers the rest of the archive. A part that the fixed rules below find
// where the structure puts it (beginning with it, not running past it, read in the same encoding,
// in CR LF lines) is cleaned as those rules always cleaned it (CR LF, lines of 76 characters); any
// other is cleaned with its own line break and line length. A text without a MIME header, where the
// fixed rules find no HTML part either, is a page and is cleaned as one text. What cannot be
// bounded or decoded safely is left byte for byte (NotApplicable, with the reason).
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/cleaning.h"

namespace carvemontrix {

class SharedExactSearch;

enum class PartEncoding {
  None,  // no HTML part: the whole archive is the text to clean
  Base64,
  QuotedPrintable,
  Unsupported,  // another encoding, or no blank line before a body: left alone
};

// Where the text to clean lies in an archive. Positions are zero-based offsets in the archive.
struct ArchiveBody {
  PartEncoding encoding = PartEncoding::None;
  std::size_t start = 0;   // first character of the body
  std::size_t length = 0;  // characters of the body as they stand, before any decoding
};

// The fixed texts of those rules: the HTML part begins at kHtmlPartStart and ends before the next
// line holding kPartBoundaryMark; its header's label says how its body is encoded.
inline constexpr std::string_view kHtmlPartStart = "Content-Type: text/html;";
inline constexpr std::string_view kPartBoundaryMark = "=_NextPart_";
inline constexpr std::string_view kBase64Label = "Encoding: base64";
inline constexpr std::string_view kQuotedPrintableLabel = "Encoding: quoted-printable";

// Locates the body of the archive's HTML part: the part begins at the first
// "Content-Type: text/html;" and ends before the line break that precedes the next line holding
// "=_NextPart_" (or at the end of the text); its body follows the first blank line inside it.
ArchiveBody LocateHtmlBody(std::string_view archive);
// The same, searching the archive with searches shared with its MIME walk
// (engine/text/text_search.h).
ArchiveBody LocateHtmlBody(SharedExactSearch& archive);

// The reasons of NotApplicable, beside the walker's own (engine/archive/internal/mime_walker.h).
inline constexpr std::string_view kUnsupportedEncoding =
    "its HTML part has an encoding that is not cleaned";
inline constexpr std::string_view kNoBody = "its HTML part has no body";
inline constexpr std::string_view kEmptyBase64Body = "its HTML part's Base64 body is empty";
inline constexpr std::string_view kNotBase64 =
    "its HTML part's body is not the Base64 it is labelled";
inline constexpr std::string_view kBase64CutShort =
    "its HTML part's Base64 is cut short, with no boundary after it";
inline constexpr std::string_view kNoHtmlPart = "it holds no HTML part";
inline constexpr std::string_view kPartsNotWalked =
    "it holds parts nested too deep or encoded as a whole, which are not looked into";
inline constexpr std::string_view kNotMime = "it is not a MIME message";

void CleanWebArchive(const CleaningContext& context);

// Cleans a file whose name says page: as a web archive when its text begins with the header of a
// multipart message (an archive saved under a page's name, which the page cleaner would mangle),
// else as a page (engine/html_page_cleaner.h).
void CleanPageOrArchive(const CleaningContext& context);

}  // namespace carvemontrix
