// A body is read one physical line at a time, both to decode it and to write it back, so each
// step is one pass over it and holds no more than one line besides its result.
//
// Writing back needs to know which of the decoded bytes were kept. The cleaning only deletes, so
// `kept` lies in `decoded` as a subsequence: its common start and end with `decoded` are taken
// as they stand, and the rest is matched to the earliest bytes that fit. Any such match gives a
// body that decodes to the same text; this one keeps the untouched lines before the first
// deletion and after the last one as they were, which is where a page's text mostly is.
#include "engine/archive/internal/quoted_printable_codec.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace carvemontrix {
namespace {

constexpr std::size_t kLongestLine = 76;  // characters, "=" of a soft line break included
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// kStandsForItself[c]: printable ASCII but "=", written as it is wherever it stands.
using CharacterSet = std::array<bool, 256>;
constexpr CharacterSet MakeStandsForItself() {
  CharacterSet set{};
  for (int c = '!'; c <= '~'; ++c) set[c] = c != '=';
  return set;
}
constexpr CharacterSet kStandsForItself = MakeStandsForItself();

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One physical line of a body: [start, end) with its line break, when it has one.
struct EncodedLine {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t dataEnd = 0;  // where the characters it decodes end: before a soft break's "=",
                            // or before the blanks that end a hard line
  std::size_t breakAt = 0;  // where its line break begins (end when it has none)
  bool soft = false;
};

EncodedLine LineAt(std::string_view body, std::size_t from) {
  EncodedLine line;
  line.start = from;
  const void* lf = std::memchr(body.data() + from, '\n', body.size() - from);
  if (lf == nullptr) {
    line.end = line.breakAt = body.size();
  } else {
    const std::size_t at = static_cast<const char*>(lf) - body.data();
    line.end = at + 1;
    line.breakAt = at > from && body[at - 1] == '\r' ? at - 1 : at;
  }
  std::size_t content = line.breakAt;
  while (content > from && IsBlank(body[content - 1])) --content;
  line.soft = content > from && body[content - 1] == '=';
  line.dataEnd = line.soft ? content - 1 : content;
  return line;
}

// Calls `literal` with each run of characters of `line` that stand for themselves and `byte`
// with each byte an "=XX" stands for, in order; then `literal` with its hard line break.
template <typename Literal, typename Byte>
void ForEachPiece(std::string_view body, const EncodedLine& line, Literal&& literal, Byte&& byte) {
  std::size_t at = line.start;
  while (at < line.dataEnd) {
    const void* found = std::memchr(body.data() + at, '=', line.dataEnd - at);
    const std::size_t equals =
        found == nullptr ? line.dataEnd : static_cast<const char*>(found) - body.data();
    const int high = equals + 2 < line.dataEnd ? HexValue(body[equals + 1]) : -1;
    const int low = high >= 0 ? HexValue(body[equals + 2]) : -1;
    if (low < 0) {
      // No "=XX" here: the "=", if any, stands for itself.
      const std::size_t end = std::min(equals + 1, line.dataEnd);
      literal(body.substr(at, end - at));
      at = end;
      continue;
    }
    if (equals > at) literal(body.substr(at, equals - at));
    byte(static_cast<char>(high * 16 + low));
    at = equals + 3;
  }
  if (!line.soft) literal(body.substr(line.breakAt, line.end - line.breakAt));
}

// Appends what `line` decodes to.
void DecodeLine(std::string_view body, const EncodedLine& line, std::string& out) {
  ForEachPiece(
      body, line, [&](std::string_view run) { out.append(run); }, [&](char c) { out += c; });
}

// How many bytes `line` decodes to.
std::size_t DecodedLength(std::string_view body, const EncodedLine& line) {
  std::size_t length = 0;
  ForEachPiece(
      body, line, [&](std::string_view run) { length += run.size(); }, [&](char) { ++length; });
  return length;
}

// Appends `text` encoded to `out`, whose last line holds `column` characters so far; a soft
// line break ends it when `continued` (the text goes on in what follows).
void AppendEncoded(std::string_view text, std::string_view lineBreak, bool continued,
                   std::size_t& column, std::string& out) {
  const auto breakAt = [&](std::size_t at) {
    if (at >= text.size()) return std::size_t{0};
    if (text[at] == '\n') return std::size_t{1};
    return at + 1 < text.size() && text[at] == '\r' && text[at + 1] == '\n' ? std::size_t{2}
                                                                            : std::size_t{0};
  };
  const auto standsForItself = [](char c) {
    return kStandsForItself[static_cast<unsigned char>(c)];
  };
  for (std::size_t at = 0; at < text.size(); ++at) {
    // A run of characters that stand for themselves, as much of it as each line has room for.
    std::size_t run = at;
    while (run < text.size() && standsForItself(text[run])) ++run;
    while (at < run) {
      if (column >= kLongestLine - 1) {
        out += '=';
        out += lineBreak;
        column = 0;
      }
      const std::size_t taken = std::min(run - at, kLongestLine - 1 - column);
      out.append(text.substr(at, taken));
      column += taken;
      at += taken;
    }
    if (at == text.size()) break;
    if (const std::size_t hard = breakAt(at); hard > 0) {
      out.append(text.substr(at, hard));
      at += hard - 1;
      column = 0;
      continue;
    }
    const char c = text[at];
    // A blank that would end a line is taken away by decoders: it goes as "=XX".
    const bool endsLine = at + 1 == text.size() ? !continued : breakAt(at + 1) > 0;
    const bool literal = IsBlank(c) && !endsLine;
    const std::size_t width = literal ? 1 : 3;
    if (column + width > kLongestLine - 1) {
      out += '=';
      out += lineBreak;
      column = 0;
    }
    if (literal) {
      out += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out += '=';
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 15];
    }
    column += width;
  }
  if (continued) {
    out += '=';
    out += lineBreak;
    column = 0;
  }
}

// Whether `text` ends in a hard line break.
bool EndsInLineBreak(std::string_view text) { return !text.empty() && text.back() == '\n'; }

// Whether more text may follow the last line of a body as it stands without changing what its
// characters decode to: it ends in neither a blank nor a possible part of "=XX", and has room.
bool TakesMoreAfter(std::string_view line) {
  if (line.empty()) return true;
  if (line.size() >= kLongestLine - 1) return false;
  const char last = line.back();
  if (IsBlank(last) || last == '=' || last == '\r') return false;
  return line.size() < 2 || line[line.size() - 2] != '=';
}

}  // namespace

std::string DecodeQuotedPrintable(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  for (std::size_t at = 0; at < body.size();) {
    const EncodedLine line = LineAt(body, at);
    DecodeLine(body, line, out);
    at = line.end;
  }
  return out;
}

std::string EncodeQuotedPrintable(std::string_view text, std::string_view lineBreak) {
  std::string out;
  std::size_t column = 0;
  AppendEncoded(text, lineBreak, false, column, out);
  return out;
}

std::string RewriteQuotedPrintable(std::string_view body, std::string_view decoded,
                                   std::string_view kept, std::string_view appended,
                                   std::string_view lineBreak) {
  const std::size_t most = std::min(decoded.size(), kept.size());
  std::size_t prefix = 0;
  while (prefix < most && decoded[prefix] == kept[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < most - prefix &&
         decoded[decoded.size() - 1 - suffix] == kept[kept.size() - 1 - suffix])
    ++suffix;
  const std::size_t suffixStart = decoded.size() - suffix;
  const std::size_t middleEnd = kept.size() - suffix;

  std::string out;
  out.reserve(body.size() + appended.size() + appended.size() / 2);
  std::string pending;  // kept bytes of lines not kept whole, to be encoded afresh
  pending.reserve(kept.size() + appended.size());
  std::size_t column = 0;
  std::size_t i = 0;  // in decoded
  std::size_t j = 0;  // in kept
  for (std::size_t at = 0; at < body.size();) {
    const EncodedLine line = LineAt(body, at);
    at = line.end;
    const std::size_t lineEnd = std::min(i + DecodedLength(body, line), decoded.size());
    const std::size_t lineLength = lineEnd - i;
    const std::size_t lineStart = i;
    const std::size_t pendingBefore = pending.size();
    // A line within the common start or end is kept whole without a look at its bytes.
    const bool byPlace = lineEnd <= prefix || i >= suffixStart;
    if (byPlace) {
      i = lineEnd;
      j += lineLength;
    }
    // Its bytes in the common start and end are kept as they stand; those between, where they
    // come next in `kept`.
    const auto keepRun = [&](std::size_t end) {
      pending.append(decoded.substr(i, end - i));
      j += end - i;
      i = end;
    };
    if (i < prefix) keepRun(std::min(lineEnd, prefix));
    const std::size_t middle = std::max(i, std::min(lineEnd, suffixStart));
    while (i < middle && j < middleEnd) {
      const void* next = std::memchr(decoded.data() + i, kept[j], middle - i);
      if (next == nullptr) break;
      i = static_cast<std::size_t>(static_cast<const char*>(next) - decoded.data());
      pending += decoded[i++];
      ++j;
    }
    i = std::max(i, middle);
    if (i < lineEnd) keepRun(lineEnd);
    const std::string_view encoded = body.substr(line.start, line.end - line.start);
    const bool whole = byPlace || pending.size() - pendingBefore == lineLength;
    const bool last = line.end == body.size() && line.breakAt == line.end;
    if (!whole || (last && !appended.empty() && !TakesMoreAfter(encoded))) {
      if (byPlace) pending.append(decoded.substr(lineStart, lineLength));
      continue;
    }
    pending.resize(pendingBefore);
    if (!pending.empty()) {
      AppendEncoded(pending, lineBreak, !EndsInLineBreak(pending), column, out);
      pending.clear();
    }
    out.append(encoded);
    column = last ? encoded.size() : 0;
  }
  if (i != decoded.size() || j != kept.size()) {
    // `kept` is not what is left of `decoded` after deletions: the whole text afresh.
    out.clear();
    pending.assign(kept);
    column = 0;
  }
  pending.append(appended);
  AppendEncoded(pending, lineBreak, false, column, out);
  return out;
}

}  // namespace carvemontrix
