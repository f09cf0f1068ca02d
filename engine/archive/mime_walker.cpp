// Every header line and every body is looked at once per level of nesting, and nesting is
// bounded, so walking is linear in the text however many parts or header lines it holds.
#include "engine/archive/internal/mime_walker.h"

#include <cstring>
#include <string>

#include "engine/text/text_search.h"

namespace carvemontrix {
namespace {

constexpr std::size_t npos = std::string_view::npos;
// Deeper multiparts and messages are taken as leaves: no saved page nests so far, and the walk
// stays shallow.
constexpr int kDeepestNesting = 16;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && EqualIgnoringCase(a.data(), b.data(), a.size());
}

// The line at `from`, without its line break, and where the next one begins.
struct Line {
  std::string_view text;
  std::size_t next;
};

Line LineAt(std::string_view text, std::size_t from, std::size_t end) {
  const void* lf = std::memchr(text.data() + from, '\n', end - from);
  if (lf == nullptr) return {text.substr(from, end - from), end};
  const std::size_t at = static_cast<const char*>(lf) - text.data();
  const std::size_t length = at > from && text[at - 1] == '\r' ? at - 1 - from : at - from;
  return {text.substr(from, length), at + 1};
}

// The length of the field name that begins `line` with its colon, or 0 when it is no field.
std::size_t FieldNameLength(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == ':') return i;
    if (c <= 32 || c >= 127) return 0;
  }
  return 0;
}

struct Header {
  std::size_t bodyStart = 0;
  bool hasBody = false;
  bool namesMime = false;  // MIME-Version or Content-Type
  std::string_view lineBreak = "\r\n";
  std::string_view contentType;  // the whole value, folds included
  std::string_view transferEncoding;
};

// Reads the header that begins at `from` and ends at its first empty line.
Header ReadHeader(std::string_view text, std::size_t from, std::size_t end) {
  Header header;
  std::string_view* value = nullptr;  // the field that a folded line continues
  std::size_t valueStart = 0;
  std::size_t at = from;
  while (at < end) {
    const Line line = LineAt(text, at, end);
    if (line.text.empty() && line.next > at) {
      header.hasBody = true;
      header.bodyStart = line.next;
      header.lineBreak = line.next - at == 2 ? "\r\n" : "\n";
      return header;
    }
    const std::size_t contentEnd = at + line.text.size();
    if ((line.text.front() == ' ' || line.text.front() == '\t') && value != nullptr) {
      *value = text.substr(valueStart, contentEnd - valueStart);
    } else if (const std::size_t name = FieldNameLength(line.text); name > 0) {
      const std::string_view field = line.text.substr(0, name);
      value = nullptr;
      if (SameIgnoringCase(field, "Content-Type")) {
        value = &header.contentType;
      } else if (SameIgnoringCase(field, "Content-Transfer-Encoding")) {
        value = &header.transferEncoding;
      }
      if (value != nullptr || SameIgnoringCase(field, "MIME-Version")) header.namesMime = true;
      valueStart = at + name + 1;
      if (value != nullptr) *value = text.substr(valueStart, contentEnd - valueStart);
    } else {
      value = nullptr;
    }
    at = line.next;
  }
  header.bodyStart = end;
  return header;
}

// The value of parameter `name` in a Content-Type value, unquoted; empty when there is none.
std::string_view Parameter(std::string_view value, std::string_view name) {
  std::size_t at = value.find(';');
  while (at != npos) {
    const std::size_t equals = value.find('=', at + 1);
    if (equals == npos) return {};
    const std::string_view key = Trimmed(value.substr(at + 1, equals - at - 1));
    std::size_t valueStart = equals + 1;
    while (valueStart < value.size() && IsSpace(value[valueStart])) ++valueStart;
    std::string_view found;
    if (valueStart < value.size() && value[valueStart] == '"') {
      const std::size_t close = value.find('"', valueStart + 1);
      if (close == npos) return {};
      found = value.substr(valueStart + 1, close - valueStart - 1);
      at = value.find(';', close);
    } else {
      at = value.find(';', valueStart);
      found = Trimmed(value.substr(valueStart, (at == npos ? value.size() : at) - valueStart));
    }
    if (SameIgnoringCase(key, name)) return found;
  }
  return {};
}

// Whether a transfer encoding leaves the text as it is: none named, 7bit, 8bit or binary.
bool IsIdentityEncoding(std::string_view encoding) {
  return encoding.empty() || SameIgnoringCase(encoding, "7bit") ||
         SameIgnoringCase(encoding, "8bit") || SameIgnoringCase(encoding, "binary");
}

// The "type/subtype" token that begins a Content-Type value.
std::string_view MediaTypeOf(std::string_view contentType) {
  const std::string_view value = Trimmed(contentType);
  std::size_t length = 0;
  while (length < value.size() && value[length] != ';' && value[length] != '(' &&
         !IsSpace(value[length]))
    ++length;
  return value.substr(0, length);
}

class Walker {
 public:
  explicit Walker(SharedExactSearch& searches) : text_(searches.text()), searches_(searches) {}

  MimeStructure Walk() {
    const Header top = ReadHeader(text_, 0, text_.size());
    const Line first = LineAt(text_, 0, text_.size());
    structure_.isMime = FieldNameLength(first.text) > 0 && top.namesMime;
    if (structure_.isMime) WalkEntity(0, text_.size(), false, 0, top);
    return std::move(structure_);
  }

 private:
  void WalkEntity(std::size_t start, std::size_t end, bool closed, int depth,
                  const Header& header) {
    const std::string_view type = MediaTypeOf(header.contentType);
    const bool multipart = type.size() > 10 && SameIgnoringCase(type.substr(0, 10), "multipart/");
    // A message inside (a forwarded saved page) is an entity of its own, where it stands as text.
    if (SameIgnoringCase(type, "message/rfc822") && depth < kDeepestNesting &&
        IsIdentityEncoding(Trimmed(header.transferEncoding))) {
      WalkEntity(header.bodyStart, end, closed, depth + 1,
                 ReadHeader(text_, header.bodyStart, end));
      return;
    }
    if (!multipart || depth >= kDeepestNesting) {
      MimeLeaf leaf;
      leaf.headerStart = start;
      leaf.bodyStart = header.bodyStart;
      leaf.end = end;
      leaf.hasBody = header.hasBody;
      leaf.closed = closed;
      leaf.mediaType = type;
      leaf.transferEncoding = Trimmed(header.transferEncoding);
      leaf.lineBreak = header.lineBreak;
      structure_.leaves.push_back(leaf);
      return;
    }
    const std::string_view boundary = Parameter(header.contentType, "boundary");
    if (boundary.empty()) {
      Fail(kNoBoundary);
      return;
    }
    WalkMultipart(header.bodyStart, end, std::string("--").append(boundary), depth);
  }

  // The parts between the delimiter lines of `dashBoundary` in text[from, end).
  void WalkMultipart(std::size_t from, std::size_t end, const std::string& dashBoundary,
                     int depth) {
    std::size_t partStart = npos;  // npos: still in the preamble
    for (std::size_t at = from; at < end;) {
      const std::size_t delimiter = searches_.Find(dashBoundary, at, end);
      if (delimiter == npos) break;
      at = delimiter + 1;
      if (delimiter > from && text_[delimiter - 1] != '\n') continue;
      std::size_t after = delimiter + dashBoundary.size();
      const bool last = text_.substr(after, 2) == "--" && after + 2 <= end;
      if (last) after += 2;
      while (after < end && (text_[after] == ' ' || text_[after] == '\t')) ++after;
      if (after < end && text_[after] == '\r' && after + 1 < end && text_[after + 1] == '\n')
        ++after;
      if (after < end && text_[after] != '\n') continue;
      const std::size_t lineEnd = after < end ? after + 1 : end;
      if (partStart != npos) {
        std::size_t partEnd = delimiter;
        if (partEnd > partStart && text_[partEnd - 1] == '\n') --partEnd;
        if (partEnd > partStart && text_[partEnd - 1] == '\r') --partEnd;
        WalkPart(partStart, partEnd, true, depth);
        if (!structure_.problem.empty()) return;
      }
      if (last) return;
      partStart = lineEnd;
      at = lineEnd;
    }
    if (partStart == npos) {
      Fail(kBoundaryNeverOccurs);
      return;
    }
    WalkPart(partStart, end, false, depth);
  }

  void WalkPart(std::size_t start, std::size_t end, bool closed, int depth) {
    WalkEntity(start, end, closed, depth + 1, ReadHeader(text_, start, end));
  }

  void Fail(std::string_view problem) {
    if (structure_.problem.empty()) structure_.problem = problem;
  }

  std::string_view text_;
  SharedExactSearch& searches_;
  MimeStructure structure_;
};

}  // namespace

MimeStructure WalkMime(std::string_view text) {
  SharedExactSearch searches(text);
  return WalkMime(searches);
}

MimeStructure WalkMime(SharedExactSearch& text) { return Walker(text).Walk(); }

bool BeginsWithFieldName(std::string_view text) { return FieldNameLength(text) > 0; }

bool BeginsMultipartMessage(std::string_view text) {
  if (FieldNameLength(LineAt(text, 0, text.size()).text) == 0) return false;
  const std::string_view type = MediaTypeOf(ReadHeader(text, 0, text.size()).contentType);
  return type.size() > 10 && SameIgnoringCase(type.substr(0, 10), "multipart/");
}

bool HasMediaType(const MimeLeaf& leaf, std::string_view type) {
  return SameIgnoringCase(leaf.mediaType, type);
}

bool HoldsPartsNotWalked(const MimeLeaf& leaf) {
  const std::string_view type = leaf.mediaType;
  return (type.size() > 10 && SameIgnoringCase(type.substr(0, 10), "multipart/")) ||
         (type.size() > 8 && SameIgnoringCase(type.substr(0, 8), "message/"));
}

}  // namespace carvemontrix
