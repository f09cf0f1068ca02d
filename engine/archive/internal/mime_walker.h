// The MIME walker: the leaf parts of a MIME message, bounded as RFC 2045 and RFC 2046 bound
// them, so that a web archive is read by its own structure rather than by the texts one
// browser happened to write.
//
// Header names and values are compared ignoring case, folded lines are read as one, and the
// boundary parameter may be quoted or not. A delimiter line is "--" and the boundary at the
// start of a line, then "--" for the last one, then transport padding (spaces and tabs); the
// line break before it belongs to it. Nested multiparts are walked into, and so is a message
// inside one (message/rfc822) that is not encoded, up to one nesting limit; a multipart without
// its closing delimiter ends with the text around it. Lines end with LF or CR LF, each as it is.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace carvemontrix {

class SharedExactSearch;

// One part that is not itself a multipart. Positions are offsets in the walked text.
struct MimeLeaf {
  std::size_t headerStart = 0;
  std::size_t bodyStart = 0;   // behind the blank line; `end` when there is none
  std::size_t end = 0;         // before the line break of the delimiter after it, or its text's end
  bool hasBody = false;        // a blank line ends its header
  bool closed = false;         // a delimiter line follows it
  std::string_view mediaType;  // "type/subtype" as written; empty when none is named
  std::string_view transferEncoding;  // as written; empty when none is named
  std::string_view lineBreak;         // the one that ends its blank line: "\r\n" or "\n"
};

struct MimeStructure {
  // The text begins with a header that names MIME-Version or Content-Type.
  bool isMime = false;
  std::vector<MimeLeaf> leaves;  // in the order of the text
  // Why the structure cannot bound the parts; empty when it can.
  std::string_view problem;
};

inline constexpr std::string_view kNoBoundary = "a multipart in it declares no boundary";
inline constexpr std::string_view kBoundaryNeverOccurs =
    "the boundary its header declares never occurs";

MimeStructure WalkMime(std::string_view text);
// The same, searching the text for its delimiters with searches shared with another reader of it
// (engine/text/text_search.h), which then need not read what that one has read.
MimeStructure WalkMime(SharedExactSearch& text);

// Whether `text` begins with the header of a multipart message (as a saved web archive does),
// read as far as `text` goes.
bool BeginsMultipartMessage(std::string_view text);
// Whether `text` begins with a header field's name and its colon, as every MIME message does.
bool BeginsWithFieldName(std::string_view text);

// Whether the leaf's media type is `type` ("text/html"), letters in any case.
bool HasMediaType(const MimeLeaf& leaf, std::string_view type);
// Whether the leaf holds parts the walk did not look into: a multipart past the nesting limit,
// or a message that is encoded or past it.
bool HoldsPartsNotWalked(const MimeLeaf& leaf);

}  // namespace carvemontrix
