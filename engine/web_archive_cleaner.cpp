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
#include "engine/text_search.h"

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

// The first exact occurrence of `needle` at or after `from`, or npos.
std::size_t Find(std::string_view text, std::string_view needle, std::size_t from = 0) {
  if (from > text.size()) return npos;
  const std::size_t found = FindExactly(text.substr(from), needle);
  return found == npos ? npos : from + found;
}

// The end (exclusive) of the HTML part that begins at `start`: two characters before the last
// CR or LF ahead of the boundary, so that the line break before the boundary line, normally
// CR LF, stays with the text after the part.
std::size_t HtmlPartEnd(std::string_view archive, std::size_t start) {
  const std::size_t boundary = Find(archive, kBoundary, start);
  if (boundary == npos) return archive.size();
  std::size_t lastBreak = archive.find_last_of(kLineBreakCharacters, boundary - 1);
  if (lastBreak == npos || lastBreak < start) lastBreak = boundary;
  return lastBreak - 1;
}

PartEncoding EncodingOf(std::string_view part) {
  if (Find(part, kBase64Label) != npos) return PartEncoding::Base64;
  if (Find(part, kQuotedPrintableLabel) != npos) return PartEncoding::QuotedPrintable;
  return PartEncoding::Unsupported;
}

// Deletes the first `count` characters of every occurrence of `pattern` in text[0..size),
// searching on from just behind each deletion, and returns the new size. The text is compacted
// in place in one pass; the search always runs ahead of what has been written.
std::size_t DeleteEach(char* text, std::size_t size, std::string_view pattern, std::size_t count) {
  const std::string_view all(text, size);
  std::size_t kept = 0;
  std::size_t from = 0;
  for (std::size_t found = Find(all, pattern); found != npos; found = Find(all, pattern, from)) {
    std::memmove(text + kept, text + from, found - from);
    kept += found - from;
    from = found + count;
  }
  std::memmove(text + kept, text + from, size - from);
  return kept + size - from;
}

// How many bytes of the last group's three are pad: 2 when the second-to-last character is "=",
// whatever the last one is; otherwise 1 when the last one is.
std::size_t PadCount(std::string_view joined) {
  if (joined.size() >= 2 && joined[joined.size() - 2] == '=') return 2;
  return joined.back() == '=' ? 1 : 0;
}

// The removals of an archive's text, in their own order: scripts first, then iframes, then
// "http://", each followed by its milestone.
void RemoveFragments(const CleaningContext& context) {
  const CleaningOptions& options = context.options;
  if (options.removeScripts) {
    RemoveFragmentsOf(FragmentKind::Script, context);
    RemoveFragmentsOf(FragmentKind::Noscript, context);
    context.progress.SetProgress(kAfterScriptsProgress);
  }
  if (options.removeIframes) RemoveFragmentsOf(FragmentKind::Iframe, context);
  context.progress.SetProgress(kAfterIframesProgress);
  if (options.removeHttp) RemoveFragmentsOf(FragmentKind::Http, context);
  context.progress.SetProgress(kAfterHttpProgress);
}

}  // namespace

ArchiveBody LocateHtmlBody(std::string_view archive) {
  const std::size_t start = Find(archive, kHtmlPartStart);
  if (start == npos) return {PartEncoding::None, 0, archive.size()};
  const std::string_view part = archive.substr(start, HtmlPartEnd(archive, start) - start);
  const PartEncoding encoding = EncodingOf(part);
  if (encoding == PartEncoding::Unsupported) return {encoding, 0, 0};
  // Without a blank line the part has no body to clean. That covers every part too short to
  // hold a label: "Content-Type: text/html;" leaves no room for a blank line after it.
  const std::size_t blank = Find(part, kBlankLine);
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
  // The body's room in our copy of the archive, where the new body goes at the end; until then
  // it serves as the room in which a Base64 body is unwrapped.
  std::size_t room = body.length;
  std::string_view textToClean(archive.data() + body.start, room);
  // Both directions of the codec measure their progress on the joined body.
  std::size_t encodedLength = 0;
  std::size_t progressStep = 0;
  if (base64) {
    // First the CR LF pairs go, then each group's three bytes are written over the four
    // characters they come from.
    encodedLength = DeleteEach(archive.data() + body.start, room, kLineBreak, kLineBreak.size());
    // An empty body leaves nothing to decode or to test for pad characters.
    if (encodedLength == 0) {
      outcome.notApplicable = true;
      return;
    }
    progressStep = encodedLength / kDecodingProgressRange;
    const std::size_t padCount = PadCount({archive.data() + body.start, encodedLength});
    const std::size_t decodedLength = DecodedBodyLength(encodedLength);
    // Only a body of a few characters without line breaks decodes to more than its room.
    if (decodedLength > room) {
      archive.insert(body.start + room, decodedLength - room, '\0');
      room = decodedLength;
    }
    char* const unwrapped = archive.data() + body.start;
    DecodeBase64Body({unwrapped, encodedLength}, encodedLength, progressStep, context.progress,
                     unwrapped);
    textToClean = {unwrapped, decodedLength - padCount};
  }

  const bool markerFound = Find(textToClean, MarkerPrefix) != npos;
  if (markerFound && !options.allowRepeatedProcessing) {
    outcome.alreadyCleaned = true;
    return;
  }
  buffer.SetText(textToClean);
  TellTextBegins(context, body.encoding == PartEncoding::None ? CleanedText::WholeFile
                                                               : CleanedText::ArchiveHtmlPart);
  RemoveFragments(context);
  // The marker goes in before the text is read back, so the text read needs no room to grow.
  // Deleting the empty lines afterwards gives the same text: the marker holds no line break.
  if (!markerFound) buffer.AppendText(CleanedMarker);
  std::string cleaned = buffer.GetText();
  // Every empty line goes: each CR LF that another CR LF follows is deleted.
  cleaned.resize(DeleteEach(cleaned.data(), cleaned.size(), kBlankLine, kLineBreak.size()));
  if (base64) {
    // Encoded straight into its place in the archive.
    archive.replace(body.start, room, EncodedBodyLength(cleaned.size()), '\0');
    EncodeBase64Body(cleaned, encodedLength, progressStep, context.progress,
                     archive.data() + body.start);
  } else {
    archive.replace(body.start, room, cleaned).insert(body.start + cleaned.size(), kLineBreak);
  }
  buffer.SetText(archive);
  // The headers and the other parts may carry links too; an encoded body holds none in clear.
  if (options.removeHttp) {
    TellTextBegins(context, CleanedText::RebuiltArchive);
    RemoveFragmentsOf(FragmentKind::Http, context);
  }
}

}  // namespace carvemontrix
