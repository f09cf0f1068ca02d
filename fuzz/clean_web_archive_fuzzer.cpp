// Fuzz target: CleanWebArchive over MemoryEditBuffer. The first byte of an input chooses the
// options (see OptionsFromByte), the rest is the archive.
//
// For every archive: at most one outcome flag; a file not cleaned is left byte for byte, and a
// not-applicable one says why; with "http://" kept, every part that is not HTML comes through
// byte for byte. The properties below are those of the fixed rules, and hold wherever those
// rules decide: a text without a MIME header in which they find no HTML part, and an archive
// whose only HTML part they find where its structure puts it, in the encoding its own header
// names, its body in CR LF lines.
//
// Properties, for every archive W, with the body located in it (the whole of W when it has no
// HTML part), its rebuilt text R (the text the cleaner puts back before its last "http://"
// pass over the whole archive) and the cleaned archive C:
// - The memory buffer and the model buffer give the same text, outcome and progress, and
//   LocateHtmlBody finds the body that a plain restatement of the part rules finds.
// - The text to clean is the body as it stands, or decoded as RFC 2045 reads its encoding.
//   NotApplicable is set exactly for a part in another encoding, a part without a blank line, a
//   Base64 body that holds nothing to decode, one that does not decode (a character outside the
//   alphabet and the blanks, a misplaced "=", a group of one character) and one cut short without
//   its boundary; AlreadyCleaned exactly when the text to clean holds "<!--Carvemont" (exact
//   case) and repeated processing is off. Either way C is W byte for byte.
// - Otherwise R is the text before the body, the new body B, and the text after the body, both
//   as they stood in W; C is a subsequence of R, and R itself when "http://" is kept.
//   Plain body: B is a subsequence of the old body with no empty line left, then the marker
//   when none was found, then CR LF. Quoted-printable body: B decodes to such a subsequence of
//   the old body's decoding, then the marker when none was found, then CR LF; it ends in CR LF.
//   Base64 body: B is lines of at most 76 alphabet characters (padding in the last group only),
//   each ended by CR LF, and its strict decoding is a subsequence of the decoded old body with
//   no empty line left, then the marker when none was found.
//   In bytes: a plain C holds each byte value at most as often as W and the marker together,
//   plus one CR and one LF; a Base64 C holds each byte value outside the alphabet, "=", CR and
//   LF at most as often as W does.
// - The fragment observer is told first of the text to clean (as a whole file when W has no
//   HTML part), and the fragments it is told of, deleted from that text, leave the text the new
//   body carries once its empty lines are deleted (the marker after it when one was appended);
//   then, when "http://" is removed, of R, whose fragments deleted give C.
// - A fragment at the first character of the text to clean is removed like any other: with
//   iframes removed and scripts kept (so the iframe pass runs first), a text that begins with
//   "<iframe" and holds "</iframe>" after it loses at least one iframe.
// - Progress values stay between 0 and 132 (the codec's values on short bodies pass 100).
// - Cleaning C again with repeated processing off reports AlreadyCleaned and leaves C as it is,
//   unless the cleaning changed what the second run will find. The rules allow that in five
//   ways, and only then is the second outcome free:
//   1. the removals deleted the only marker of an archive cleaned with repeated processing on;
//   2. the text they cleaned moved the HTML part: a plain archive gained
//      "Content-Type: text/html;"; a quoted-printable body gained "=_NextPart_" or
//      "Encoding: base64", or lost the only "Encoding: quoted-printable" of its part; a Base64
//      body was the only place of its part's "Encoding: base64";
//   3. the last "http://" pass formed one of those texts, or an empty line (CR LF or LF, which
//      ends a part's header), out of the pieces around a removed "http://".
//   4. a text cleaned as a page begins with a MIME header now that its empty lines are gone;
//   5. the last "http://" pass changed the parts the archive's own structure gives (a removed
//      "http://" inside a delimiter line made it the archive's boundary, or undid one).
#include <cstdint>
#include <optional>
#include <string>

#include "engine/archive/internal/mime_walker.h"
#include "engine/archive/web_archive_cleaner.h"
#include "fuzz/base64_model.h"
#include "fuzz/fuzz_support.h"

namespace carvemontrix::fuzzing {
namespace {

constexpr std::string_view kBlankLine = "\r\n\r\n";
// An empty line as the MIME walker reads one: behind a line that ends in LF, ended by CR LF or LF.
constexpr std::string_view kEmptyLineAfterLf = "\n\r\n";
constexpr std::string_view kEmptyLineInLf = "\n\n";
constexpr int kHighestProgress = 67 + 65;

// The part rules with std::string_view::find: the part begins at the first
// "Content-Type: text/html;" and ends two characters before the last CR or LF ahead of the next
// "=_NextPart_" (before the boundary itself when no line break comes first), or with the text.
ArchiveBody PlainLocate(std::string_view archive) {
  const std::size_t start = archive.find(kHtmlPartStart);
  if (start == std::string_view::npos) return {PartEncoding::None, 0, archive.size()};
  std::size_t end = archive.size();
  const std::size_t boundary = archive.find(kPartBoundaryMark, start);
  if (boundary != std::string_view::npos) {
    const std::size_t lastBreak = archive.substr(start, boundary - start).find_last_of("\r\n");
    end = (lastBreak == std::string_view::npos ? boundary : start + lastBreak) - 1;
  }
  const std::string_view part = archive.substr(start, end - start);
  const bool base64 = part.find(kBase64Label) != std::string_view::npos;
  if (!base64 && part.find(kQuotedPrintableLabel) == std::string_view::npos)
    return {PartEncoding::Unsupported, 0, 0};
  const std::size_t blank = part.find(kBlankLine);
  if (blank == std::string_view::npos) return {PartEncoding::Unsupported, 0, 0};
  return {base64 ? PartEncoding::Base64 : PartEncoding::QuotedPrintable, start + blank + 4,
          part.size() - blank - 4};
}

// The text the cleaner cleans: the body as it stands, or decoded; none when it does not decode.
std::optional<std::string> TextToClean(std::string_view body, PartEncoding encoding) {
  if (encoding == PartEncoding::QuotedPrintable) return QuotedPrintableDecode(body);
  if (encoding == PartEncoding::Base64) return MimeBase64Decode(body);
  return std::string(body);
}

// The characters of a Base64 body that a decoder reads.
std::size_t Base64Characters(std::string_view body) {
  std::size_t count = 0;
  for (const char c : body) count += IsBase64Character(c) || c == '=';
  return count;
}

// Checks the new body and returns the text it carries: the cleaned text and the marker.
std::string CheckedNewBody(std::string_view body, PartEncoding encoding) {
  FUZZ_CHECK(EndsWith(body, "\r\n"));
  if (encoding == PartEncoding::None) return std::string(body.substr(0, body.size() - 2));
  if (encoding == PartEncoding::QuotedPrintable) {
    std::string decoded = QuotedPrintableDecode(body);
    FUZZ_CHECK(EndsWith(decoded, "\r\n"));
    decoded.resize(decoded.size() - 2);
    return decoded;
  }
  std::string joined;
  for (std::size_t from = 0; from < body.size();) {
    const std::size_t end = body.find("\r\n", from);
    FUZZ_CHECK(end != std::string_view::npos && end - from <= 76);
    joined += body.substr(from, end - from);
    from = end + 2;
  }
  const std::optional<std::string> decoded = StrictBase64Decode(joined);
  FUZZ_CHECK(decoded.has_value());
  return *decoded;
}

void CheckBytes(std::string_view archive, std::string_view cleaned, PartEncoding encoding) {
  const std::vector<std::size_t> before = ByteCounts(archive);
  const std::vector<std::size_t> after = ByteCounts(cleaned);
  const std::vector<std::size_t> marker = ByteCounts(CleanedMarker);
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    if (encoding == PartEncoding::Base64) {
      if (IsBase64Character(c) || c == '=' || c == '\r' || c == '\n') continue;
      FUZZ_CHECK(after[b] <= before[b]);
    } else if (encoding == PartEncoding::None) {
      FUZZ_CHECK(after[b] <= before[b] + marker[b] + (c == '\r' || c == '\n' ? 1 : 0));
    }
  }
}

// Whether the two texts hold the same parts by their MIME structure: as many, of the same
// media types and encodings, bounded alike.
bool SameParts(std::string_view a, std::string_view b) {
  const MimeStructure first = WalkMime(a);
  const MimeStructure second = WalkMime(b);
  if (first.isMime != second.isMime || first.problem != second.problem ||
      first.leaves.size() != second.leaves.size())
    return false;
  for (std::size_t i = 0; i < first.leaves.size(); ++i) {
    const MimeLeaf& x = first.leaves[i];
    const MimeLeaf& y = second.leaves[i];
    if (x.mediaType != y.mediaType || x.transferEncoding != y.transferEncoding ||
        x.hasBody != y.hasBody || x.closed != y.closed)
      return false;
  }
  return true;
}

// Whether the second run must find the body where the first one wrote it (see the list above).
bool PartStaysInPlace(std::string_view archive, const ArchiveBody& body, std::string_view newBody,
                      std::string_view rebuilt, std::string_view cleaned) {
  if (!SameParts(rebuilt, cleaned)) return false;
  for (std::string_view structure :
       {kHtmlPartStart, kPartBoundaryMark, kBase64Label, kQuotedPrintableLabel, kBlankLine,
        kEmptyLineAfterLf, kEmptyLineInLf}) {
    if (Occurrences(cleaned, structure) != Occurrences(rebuilt, structure)) return false;
  }
  switch (body.encoding) {
    case PartEncoding::None:
      return Occurrences(newBody, kHtmlPartStart) == 0 && !WalkMime(cleaned).isMime;
    case PartEncoding::QuotedPrintable: {
      const std::string_view header =
          archive.substr(archive.find(kHtmlPartStart), body.start - archive.find(kHtmlPartStart));
      return Occurrences(newBody, kPartBoundaryMark) == 0 &&
             Occurrences(newBody, kBase64Label) == 0 &&
             Occurrences(header, kQuotedPrintableLabel) +
                     Occurrences(newBody, kQuotedPrintableLabel) >
                 0;
    }
    case PartEncoding::Base64: {
      const std::string_view header =
          archive.substr(archive.find(kHtmlPartStart), body.start - archive.find(kHtmlPartStart));
      return Occurrences(header, kBase64Label) > 0;
    }
    case PartEncoding::Unsupported:
      break;
  }
  return false;
}

bool Declares(const MimeLeaf& leaf, PartEncoding encoding) {
  const std::string_view name = encoding == PartEncoding::Base64 ? "base64" : "quoted-printable";
  return leaf.transferEncoding.size() == name.size() &&
         StartsWithIgnoringCase(leaf.transferEncoding, name);
}

// The HTML part of `archive` where the fixed rules decide how it is cleaned (see above); none
// where they do not. A text without a MIME header has none either way.
std::optional<const MimeLeaf*> FixedRulesPart(std::string_view archive, const ArchiveBody& body,
                                              const MimeStructure& mime) {
  if (!mime.isMime) {
    if (body.encoding == PartEncoding::None) return nullptr;
    return std::nullopt;
  }
  if (!mime.problem.empty() || body.encoding == PartEncoding::None ||
      body.encoding == PartEncoding::Unsupported)
    return std::nullopt;
  const MimeLeaf* html = nullptr;
  for (const MimeLeaf& leaf : mime.leaves) {
    if (!HasMediaType(leaf, "text/html")) continue;
    if (html != nullptr) return std::nullopt;
    html = &leaf;
  }
  if (html == nullptr || !html->hasBody || html->bodyStart != body.start ||
      body.start + body.length > html->end || archive.size() < html->end ||
      !Declares(*html, body.encoding))
    return std::nullopt;
  const std::string_view whole = archive.substr(html->bodyStart, html->end - html->bodyStart);
  const std::size_t lf = whole.find('\n');
  if (lf != std::string_view::npos && (lf == 0 || whole[lf - 1] != '\r')) return std::nullopt;
  return html;
}

void CheckEveryArchive(std::string_view archive, const CleaningOptions& options,
                       const CleaningRun& run, const MimeStructure& mime) {
  const FileOutcome& outcome = run.outcome;
  if (outcome.result != CleaningResult::Cleaned) FUZZ_CHECK(run.text == archive);
  if (outcome.result == CleaningResult::NotApplicable) FUZZ_CHECK(!outcome.reason.empty());
  if (outcome.result != CleaningResult::Cleaned || options.removeHttp) return;
  for (const MimeLeaf& leaf : mime.leaves) {
    if (HasMediaType(leaf, "text/html")) continue;
    const std::string_view part = archive.substr(leaf.headerStart, leaf.end - leaf.headerStart);
    FUZZ_CHECK(run.text.find(part) != std::string::npos);
  }
}

void CheckArchive(std::string_view archive, const CleaningOptions& options) {
  const CleaningRun first = RunCleaner(CleanWebArchive, archive, options);
  const FileOutcome& outcome = first.outcome;
  for (int value : first.progress) FUZZ_CHECK(value >= 0 && value <= kHighestProgress);

  const ArchiveBody body = LocateHtmlBody(archive);
  const ArchiveBody plain = PlainLocate(archive);
  FUZZ_CHECK(body.encoding == plain.encoding && body.start == plain.start &&
             body.length == plain.length);
  const MimeStructure mime = WalkMime(archive);
  CheckEveryArchive(archive, options, first, mime);
  const std::optional<const MimeLeaf*> html = FixedRulesPart(archive, body, mime);
  if (!html) return;
  const std::string_view oldBody = archive.substr(body.start, body.length);
  const std::optional<std::string> decoded = TextToClean(oldBody, body.encoding);
  const bool unusable =
      body.encoding == PartEncoding::Unsupported || !decoded ||
      (body.encoding == PartEncoding::Base64 &&
       (decoded->empty() || (!(*html)->closed && Base64Characters(oldBody) % 4 != 0)));
  FUZZ_CHECK((outcome.result == CleaningResult::NotApplicable) == unusable);
  if (unusable) {
    FUZZ_CHECK(first.text == archive);
    return;
  }
  const std::string& toClean = *decoded;
  const bool marked = toClean.find(MarkerPrefix) != std::string::npos;
  FUZZ_CHECK((outcome.result == CleaningResult::AlreadyCleaned) ==
             (marked && !options.allowRepeatedProcessing));
  if (outcome.result == CleaningResult::AlreadyCleaned) {
    FUZZ_CHECK(first.text == archive);
    return;
  }

  FUZZ_CHECK(!first.sets.empty());
  const std::string& rebuilt = first.sets.back();
  const std::string_view before = archive.substr(0, body.start);
  const std::string_view after = archive.substr(body.start + body.length);
  FUZZ_CHECK(rebuilt.size() >= before.size() + after.size());
  FUZZ_CHECK(rebuilt.compare(0, before.size(), before) == 0);
  FUZZ_CHECK(EndsWith(rebuilt, after));
  const std::string_view newBody = std::string_view(rebuilt).substr(
      before.size(), rebuilt.size() - before.size() - after.size());
  FUZZ_CHECK(IsSubsequence(first.text, rebuilt));
  if (!options.removeHttp) FUZZ_CHECK(first.text == rebuilt);

  std::string carried = CheckedNewBody(newBody, body.encoding);
  if (!marked) {
    FUZZ_CHECK(EndsWith(carried, CleanedMarker));
    carried.resize(carried.size() - CleanedMarker.size());
  }
  FUZZ_CHECK(carried.find(kBlankLine) == std::string::npos);
  FUZZ_CHECK(IsSubsequence(carried, toClean));

  if (options.removeIframes && !options.removeScripts && BeginsWithStartTag(toClean, "iframe"))
    FUZZ_CHECK(outcome.removed.iframe > 0);

  FUZZ_CHECK(first.observed.size() == (options.removeHttp ? 2u : 1u));
  const ObservedText& part = first.observed[0];
  FUZZ_CHECK(part.kind == (body.encoding == PartEncoding::None ? CleanedText::WholeFile
                                                               : CleanedText::ArchiveHtmlPart));
  FUZZ_CHECK(part.before == toClean);
  FUZZ_CHECK(WithoutEmptyLines(part.after) == carried);
  if (options.removeHttp) {
    FUZZ_CHECK(first.observed[1].kind == CleanedText::RebuiltArchive);
    FUZZ_CHECK(first.observed[1].before == rebuilt);
    FUZZ_CHECK(first.observed[1].after == first.text);
  }
  CheckBytes(archive, first.text, body.encoding);

  const bool markerLeft = !marked || carried.find(MarkerPrefix) != std::string::npos;
  if (!markerLeft || !PartStaysInPlace(archive, body, newBody, rebuilt, first.text)) return;
  const CleaningRun second = RunAgain(CleanWebArchive, first.text, options);
  FUZZ_CHECK(second.outcome.result == CleaningResult::AlreadyCleaned);
  FUZZ_CHECK(second.text == first.text);
}

}  // namespace
}  // namespace carvemontrix::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  carvemontrix::fuzzing::CheckInput(data, size, carvemontrix::fuzzing::CheckArchive);
  return 0;
}
