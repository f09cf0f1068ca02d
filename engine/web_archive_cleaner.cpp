// The archive is read out of the buffer once; only the text to clean goes back into it for the
// removal passes, and the rebuilt archive replaces it at the end. The searches inside the
// archive text are exact and case-sensitive, unlike the buffer's: a header in another letter
// case, or without the semicolon, is not taken for the HTML part, and the whole archive is then
// cleaned as one text. Every step is a single pass over its text.
#include "engine/web_archive_cleaner.h"

#include <cstring>
#include <string>

#include "engine/base64_body_codec.h"
#include "engine/edit_buffer.h"
#include "engine/fragment_removal.h"

namespace carvemontrix {
namespace {

constexpr std::size_t npos = std::string_view::npos;

constexpr std::string_view kHtmlPartStart = "Content-Type: text/html;";
constexpr std::string_view kBoundary = "=_NextPart_";
constexpr std::string_view kBase64Label = "Encoding: base64";
constexpr std::string_view kQuotedPrintableLabel = "Encoding: quoted-printable";
constexpr std::string_view kBlankLine = "\r\n\r\n";
constexpr std::string_view kLineBreak = "\r\n";
constexpr std::string_view kLineBreakCharacters = "\r\n";  // either one, for a set search
// Decoding moves the progress up to about this value; encoding fills the last third.
constexpr std::size_t kDecodingProgressRange = 33;
constexpr int kAfterScriptsProgress = 45;
constexpr int kAfterIframesProgress = 55;
constexpr int kAfterHttpProgress = 67;

// The end (exclusive) of the HTML part that begins at `start`: two characters before the last
// CR or LF ahead of the boundary, so that the line break before the boundary line, normally
// CR LF, stays with the text after the part.
std::size_t HtmlPartEnd(std::string_view archive, std::size_t start) {
  const std::size_t boundary = archive.find(kBoundary, start);
  if (boundary == npos) return archive.size();
  std::size_t lastBreak = archive.find_last_of(kLineBreakCharacters, boundary - 1);
  if (lastBreak == npos || lastBreak < start) lastBreak = boundary;
  return lastBreak - 1;
}

PartEncoding EncodingOf(std::string_view part) {
  if (part.find(kBase64Label) != npos) return PartEncoding::Base64;
  if (part.find(kQuotedPrintableLabel) != npos) return PartEncoding::QuotedPrintable;
  return PartEncoding::Unsupported;
}

// The body without its CR LF pairs. Lone CRs and LFs stay, and so does a CR LF that the
// deletion of a pair between them brings together.
std::string JoinLines(std::string_view body) {
  std::string joined;
  joined.reserve(body.size());
  std::size_t from = 0;
  for (std::size_t pair = body.find(kLineBreak); pair != npos; pair = body.find(kLineBreak, from)) {
    joined.append(body, from, pair - from);
    from = pair + kLineBreak.size();
  }
  joined.append(body, from);
  return joined;
}

// How many bytes of the last group's three are pad: 2 when the second-to-last character is "=",
// whatever the last one is; otherwise 1 when the last one is.
std::size_t PadCount(std::string_view joined) {
  if (joined.size() >= 2 && joined[joined.size() - 2] == '=') return 2;
  return joined.back() == '=' ? 1 : 0;
}

// Deletes every empty line: each CR LF that another CR LF follows goes, so a run of CR LF pairs
// becomes one. Compacts the text in place.
void CollapseEmptyLines(std::string& text) {
  char* const data = text.data();
  std::size_t kept = 0;
  std::size_t from = 0;
  for (std::size_t blank = text.find(kBlankLine); blank != npos;
       blank = text.find(kBlankLine, from)) {
    std::memmove(data + kept, data + from, blank - from);
    kept += blank - from;
    from = blank + kLineBreak.size();
  }
  std::memmove(data + kept, data + from, text.size() - from);
  text.resize(kept + text.size() - from);
}

// The removals of an archive's text, in their own order: scripts first, then iframes, then
// "http://", each followed by its milestone.
void RemoveFragments(const CleaningContext& context) {
  EditBuffer& buffer = context.buffer;
  const CleaningOptions& options = context.options;
  FragmentCounts& removed = context.outcome.removed;
  if (options.removeScripts) {
    removed.script += RemoveScriptBlocks(buffer);
    removed.noscript += RemoveRanges(buffer, kNoscriptOpening, kNoscriptClosing);
    context.progress.SetProgress(kAfterScriptsProgress);
  }
  if (options.removeIframes) removed.iframe += RemoveRanges(buffer, kIframeOpening, kIframeClosing);
  context.progress.SetProgress(kAfterIframesProgress);
  if (options.removeHttp) removed.http += RemoveRanges(buffer, kHttp, {});
  context.progress.SetProgress(kAfterHttpProgress);
}

}  // namespace

ArchiveBody LocateHtmlBody(std::string_view archive) {
  const std::size_t start = archive.find(kHtmlPartStart);
  if (start == npos) return {PartEncoding::None, 0, archive.size()};
  const std::string_view part = archive.substr(start, HtmlPartEnd(archive, start) - start);
  const PartEncoding encoding = EncodingOf(part);
  if (encoding == PartEncoding::Unsupported) return {encoding, 0, 0};
  // Without a blank line the part has no body to clean. That covers every part too short to
  // hold a label: "Content-Type: text/html;" leaves no room for a blank line after it.
  const std::size_t blank = part.find(kBlankLine);
  if (blank == npos) return {PartEncoding::Unsupported, 0, 0};
  const std::size_t bodyOffset = blank + kBlankLine.size();
  return {encoding, start + bodyOffset, part.size() - bodyOffset};
}

void CleanWebArchive(const CleaningContext& context) {
  EditBuffer& buffer = context.buffer;
  const CleaningOptions& options = context.options;
  FileOutcome& outcome = context.outcome;

  std::string archive = buffer.GetText();
  const ArchiveBody body = LocateHtmlBody(archive);
  if (body.encoding == PartEncoding::Unsupported) {
    outcome.notApplicable = true;
    return;
  }
  const bool base64 = body.encoding == PartEncoding::Base64;
  std::string_view textToClean = std::string_view(archive).substr(body.start, body.length);
  std::string decoded;
  // Both directions of the codec measure their progress on the joined body.
  std::size_t encodedLength = 0;
  std::size_t progressStep = 0;
  if (base64) {
    const std::string joined = JoinLines(textToClean);
    // An empty body leaves nothing to decode or to test for pad characters.
    if (joined.empty()) {
      outcome.notApplicable = true;
      return;
    }
    encodedLength = joined.size();
    progressStep = encodedLength / kDecodingProgressRange;
    decoded = DecodeBase64Body(joined, encodedLength, progressStep, context.progress);
    decoded.resize(decoded.size() - PadCount(joined));
    textToClean = decoded;
  }

  const bool markerFound = textToClean.find(MarkerPrefix) != npos;
  if (markerFound && !options.allowRepeatedProcessing) {
    outcome.alreadyCleaned = true;
    return;
  }
  buffer.SetText(textToClean);
  decoded = {};
  RemoveFragments(context);

  std::string cleaned = buffer.GetText();
  CollapseEmptyLines(cleaned);
  if (!markerFound) cleaned += CleanedMarker;
  if (base64) {
    cleaned = EncodeBase64Body(cleaned, encodedLength, progressStep, context.progress);
  } else {
    cleaned += kLineBreak;
  }
  archive.replace(body.start, body.length, cleaned);
  buffer.SetText(archive);
  // The headers and the other parts may carry links too; an encoded body holds none in clear.
  if (options.removeHttp) outcome.removed.http += RemoveRanges(buffer, kHttp, {});
}

}  // namespace carvemontrix
