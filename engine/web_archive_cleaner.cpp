// The archive is taken out of the buffer once and walked once; each HTML body goes back into it
// alone for the removal passes, and the rebuilt archive replaces it at the end. The searches of
// the fixed rules are exact and case-sensitive, unlike the buffer's; the walker's are not.
//
// So that a large archive is never held twice, the largest body to clean keeps the archive's own
// storage: it is decoded from its lines where they stand to the start of that storage, cleaned
// there, and encoded from there straight to where it goes in the rebuilt archive, which is then
// completed around it. The rest of the archive (headers, the other parts) and the other bodies are
// copied out first. Every step is a single pass over its text; the last "http://" pass reads only
// what lies around the bodies it encoded.
#include "engine/web_archive_cleaner.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "engine/base64_body_codec.h"
#include "engine/edit_buffer.h"
#include "engine/fragment_removal.h"
#include "engine/mime_walker.h"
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
// The last pass's one text, announced with the bodies that cannot hold it.
constexpr std::string_view kLinkSearch[] = {kHttp};

// The first exact occurrence of `needle` at or after `from`, or npos.
std::size_t Find(std::string_view text, std::string_view needle, std::size_t from = 0) {
  if (from > text.size()) return npos;
  const std::size_t found = FindExactly(text.substr(from), needle);
  return found == npos ? npos : from + found;
}

// The end (exclusive) of the HTML part that begins at `start`: two characters before the last
// CR or LF ahead of the boundary, so that the line break before the boundary line, normally
// CR LF, stays with the text after the part.
std::size_t HtmlPartEnd(SharedExactSearch& searches, std::size_t start) {
  const std::string_view archive = searches.text();
  const std::size_t boundary = searches.Find(kBoundary, start, archive.size());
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
  if (kept == from) return size;  // nothing deleted: nothing moves
  std::memmove(text + kept, text + from, size - from);
  return kept + size - from;
}

// The removals of an archive's text, in their own order: scripts first, then iframes, then
// "http://", each followed by its milestone.
void RemoveFragments(const CleaningContext& context) {
  const CleaningOptions& options = context.options;
  ExpectChosenOpenings(context);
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
  SharedExactSearch searches(archive);
  return LocateHtmlBody(searches);
}

ArchiveBody LocateHtmlBody(SharedExactSearch& searches) {
  const std::string_view archive = searches.text();
  const std::size_t start = searches.Find(kHtmlPartStart, 0, archive.size());
  if (start == npos) return {PartEncoding::None, 0, archive.size()};
  const std::string_view part = archive.substr(start, HtmlPartEnd(searches, start) - start);
  const PartEncoding encoding = EncodingOf(part);
  if (encoding == PartEncoding::Unsupported) return {encoding, 0, 0};
  // Without a blank line the part has no body to clean. That covers every part too short to
  // hold a label: "Content-Type: text/html;" leaves no room for a blank line after it.
  const std::size_t blank = Find(part, kBlankLine);
  if (blank == npos) return {PartEncoding::Unsupported, 0, 0};
  const std::size_t bodyOffset = blank + kBlankLine.size();
  return {encoding, start + bodyOffset, part.size() - bodyOffset};
}

namespace {

// One HTML part of the archive as it will be cleaned.
struct HtmlPart {
  PartEncoding encoding = PartEncoding::Unsupported;
  std::size_t start = 0;  // its body
  std::size_t length = 0;
  Base64LineLayout layout;  // its line break, and the lines of its Base64 body
  bool fixedRules = false;  // the part the fixed rules find, and cleaned by them
  std::string_view reason;  // why an Unsupported part is left
  bool markerFound = false;
  JoinedBase64 joined;  // a Base64 body's characters without its line breaks
};

struct ArchivePlan {
  enum class Kind { WholeText, Parts, Refused } kind = Kind::Refused;
  std::vector<HtmlPart> parts;
  std::string_view reason;  // Refused: why
};

// The groups per line of a Base64 body: those of its first line, when it has whole ones.
std::size_t GroupsPerLine(std::string_view body, std::string_view lineBreak) {
  const std::size_t firstLine = std::min(Find(body, lineBreak), body.size());
  return firstLine >= 4 ? firstLine / 4 : kArchiveLineLayout.groupsPerLine;
}

HtmlPart PartOf(std::string_view archive, const MimeLeaf& leaf, const ArchiveBody& fixed) {
  HtmlPart part;
  if (!leaf.hasBody) {
    part.reason = kNoBody;
    return part;
  }
  part.start = leaf.bodyStart;
  part.length = leaf.end - leaf.bodyStart;
  // The fixed rules' body, where it begins with this one and does not run past it: cleaned as
  // those rules always cleaned it.
  if (fixed.encoding != PartEncoding::Unsupported && fixed.start == part.start &&
      fixed.length <= part.length) {
    part.encoding = fixed.encoding;
    part.length = fixed.length;
    part.fixedRules = true;
  } else {
    part.layout.lineBreak = leaf.lineBreak;
    const std::string_view encoding = leaf.transferEncoding;
    const auto is = [&](std::string_view name) {
      return encoding.size() == name.size() &&
             EqualIgnoringCase(encoding.data(), name.data(), name.size());
    };
    if (is("base64")) {
      part.encoding = PartEncoding::Base64;
      const std::string_view body = archive.substr(part.start, part.length);
      part.layout.groupsPerLine = GroupsPerLine(body, leaf.lineBreak);
      part.joined = MeasureJoinedBase64(body, leaf.lineBreak, MarkerPrefix);
      if (!leaf.closed && part.joined.length % 4 != 0) {
        part.reason = kBase64CutShort;  // the whole archive is refused
        return part;
      }
    } else if (is("quoted-printable")) {
      part.encoding = PartEncoding::QuotedPrintable;
    } else {
      part.encoding = PartEncoding::Unsupported;
      part.reason = kUnsupportedEncoding;
    }
  }
  if (part.fixedRules && part.encoding == PartEncoding::Base64)
    part.joined = MeasureJoinedBase64(archive.substr(part.start, part.length),
                                      part.layout.lineBreak, MarkerPrefix);
  if (part.encoding == PartEncoding::Base64 && part.joined.length == 0) {
    part.encoding = PartEncoding::Unsupported;
    part.reason = kEmptyBase64Body;
  }
  return part;
}

ArchivePlan PlanArchive(std::string_view archive) {
  ArchivePlan plan;
  // The fixed rules' boundary is most often a part of the archive's own: the walk then does not
  // read again the stretch in which the fixed rules found none.
  SharedExactSearch searches(archive);
  const ArchiveBody fixed = LocateHtmlBody(searches);
  const MimeStructure mime = WalkMime(searches);
  if (!mime.isMime) {
    // A page saved under an archive's name; but a text that the fixed rules take for an archive
    // and that has no MIME header cannot be bounded.
    plan.kind = fixed.encoding == PartEncoding::None ? ArchivePlan::Kind::WholeText
                                                     : ArchivePlan::Kind::Refused;
    plan.reason = kNotMime;
    return plan;
  }
  if (!mime.problem.empty()) {
    plan.reason = mime.problem;
    return plan;
  }
  for (const MimeLeaf& leaf : mime.leaves) {
    if (!HasMediaType(leaf, "text/html")) continue;
    plan.parts.push_back(PartOf(archive, leaf, fixed));
    if (plan.parts.back().reason == kBase64CutShort) {
      plan.reason = kBase64CutShort;
      return plan;
    }
  }
  if (plan.parts.empty()) {
    plan.reason = kNoHtmlPart;
    return plan;
  }
  plan.kind = ArchivePlan::Kind::Parts;
  return plan;
}

// Cleans `text` through the buffer as the single text of an archive always was: the removals,
// the marker unless one was found, then the empty lines of `lineBreak` deleted. `text` keeps
// its storage throughout.
void CleanText(std::string& text, bool markerFound, std::string_view lineBreak, CleanedText kind,
               const CleaningContext& context) {
  EditBuffer& buffer = context.buffer;
  buffer.PutText(std::move(text));
  TellTextBegins(context, kind);
  RemoveFragments(context);
  // The marker goes in before the text is read back, so the text read needs no room to grow.
  // Deleting the empty lines afterwards gives the same text: the marker holds no line break.
  if (!markerFound) buffer.AppendText(CleanedMarker);
  text = buffer.TakeText();
  const std::string emptyLine = std::string(lineBreak) + std::string(lineBreak);
  text.resize(DeleteEach(text.data(), text.size(), emptyLine, lineBreak.size()));
}

// Cleans the HTML body that lies at storage[start .. start + part.length) and leaves the new
// body at storage[at ..], the storage ending with it; what lies before `at` is left for the rest
// of the archive. The body's text to clean is taken to the start of the storage first: a Base64
// one is decoded there straight from the lines where it stands.
void CleanBody(std::string& storage, std::size_t start, std::size_t at, const HtmlPart& part,
               const CleaningContext& context) {
  const std::string_view lineBreak = part.layout.lineBreak;
  if (part.encoding != PartEncoding::Base64) {
    std::memmove(storage.data(), storage.data() + start, part.length);
    storage.resize(part.length);
    CleanText(storage, part.markerFound, lineBreak, CleanedText::ArchiveHtmlPart, context);
    storage += lineBreak;
    const std::size_t length = storage.size();
    storage.resize(at + length);
    std::memmove(storage.data() + at, storage.data(), length);
    return;
  }
  const std::size_t encodedLength = part.joined.length;
  const std::size_t progressStep = encodedLength / kDecodingProgressRange;
  const std::size_t decodedLength = DecodedBodyLength(encodedLength);
  // Only a body of a few characters without line breaks decodes to more than its room.
  if (decodedLength > storage.size()) storage.resize(decodedLength);
  DecodeBase64Lines({storage.data() + start, part.length}, lineBreak, encodedLength, progressStep,
                    context.progress, storage.data());
  storage.resize(decodedLength - part.joined.padBytes);
  // The page inside keeps the line breaks it was encoded with, whatever the archive's became.
  const std::size_t firstBreak = storage.find('\n');
  const bool lfPage = !part.fixedRules && firstBreak != std::string::npos &&
                      (firstBreak == 0 || storage[firstBreak - 1] != '\r');
  CleanText(storage, part.markerFound, lfPage ? "\n" : kLineBreak, CleanedText::ArchiveHtmlPart,
            context);
  // Encoded in the same storage, from the text at its start to the body's room behind `at`.
  const std::size_t cleanedLength = storage.size();
  storage.resize(at + EncodedBodyLength(cleanedLength, part.layout));
  EncodeBase64Body({storage.data(), cleanedLength}, encodedLength, progressStep, context.progress,
                   storage.data() + at, part.layout);
}

// Cleans the parts of `toClean` (indices into plan.parts), puts the rebuilt archive into the
// buffer and notes where its newly encoded bodies lie in it.
void CleanParts(std::string archive, const std::vector<HtmlPart>& parts,
                const std::vector<std::size_t>& toClean, const CleaningContext& context,
                std::vector<TextStretch>& encodedBodies) {
  // The largest body keeps the archive's storage; the others and the frame around them are
  // copied out.
  std::size_t largest = 0;
  for (std::size_t i = 1; i < toClean.size(); ++i)
    if (parts[toClean[i]].length > parts[toClean[largest]].length) largest = i;
  std::string frame;
  std::vector<std::size_t> frameEnds;  // where each piece of the frame ends in it
  std::vector<std::string> bodies(toClean.size());
  std::size_t from = 0;
  for (std::size_t i = 0; i < toClean.size(); ++i) {
    const HtmlPart& part = parts[toClean[i]];
    frame.append(archive, from, part.start - from);
    frameEnds.push_back(frame.size());
    if (i != largest) bodies[i].assign(archive, part.start, part.length);
    from = part.start + part.length;
  }
  frame.append(archive, from);

  // The bodies are cleaned in the archive's order; the largest one is put where it goes in the
  // rebuilt archive, behind the frame and the bodies before it, and the rest is copied around it.
  std::size_t keptAt = 0;
  for (std::size_t i = 0; i < toClean.size(); ++i) {
    const HtmlPart& part = parts[toClean[i]];
    if (i == largest) {
      keptAt += frameEnds[i];
      CleanBody(archive, part.start, keptAt, part, context);
    } else {
      CleanBody(bodies[i], 0, 0, part, context);
      if (i < largest) keptAt += bodies[i].size();
    }
  }
  const std::size_t keptLength = archive.size() - keptAt;
  std::size_t total = frame.size();
  for (std::size_t i = 0; i < bodies.size(); ++i)
    total += i == largest ? keptLength : bodies[i].size();
  archive.resize(total);
  std::size_t at = 0;
  std::size_t frameFrom = 0;
  for (std::size_t i = 0; i <= bodies.size(); ++i) {
    const std::size_t frameTo = i < bodies.size() ? frameEnds[i] : frame.size();
    std::memcpy(archive.data() + at, frame.data() + frameFrom, frameTo - frameFrom);
    at += frameTo - frameFrom;
    frameFrom = frameTo;
    if (i == bodies.size()) break;
    if (i != largest) std::memcpy(archive.data() + at, bodies[i].data(), bodies[i].size());
    const std::size_t length = i == largest ? keptLength : bodies[i].size();
    if (parts[toClean[i]].encoding == PartEncoding::Base64)
      encodedBodies.push_back({static_cast<Position>(at), static_cast<Position>(length)});
    at += length;
  }
  context.buffer.PutText(std::move(archive));
}

// An archive that is not cleaned goes back into the buffer as it was.
void LeaveAsItWas(std::string archive, CleaningResult result, const CleaningContext& context) {
  context.buffer.PutText(std::move(archive));
  context.outcome.result = result;
}

// An archive without an HTML part is cleaned as one text; false when it is left as it was.
bool CleanWholeText(std::string archive, const CleaningContext& context) {
  const bool markerFound = Find(archive, MarkerPrefix) != npos;
  if (markerFound && !context.options.allowRepeatedProcessing) {
    LeaveAsItWas(std::move(archive), CleaningResult::AlreadyCleaned, context);
    return false;
  }
  CleanText(archive, markerFound, kLineBreak, CleanedText::WholeFile, context);
  archive += kLineBreak;
  context.buffer.PutText(std::move(archive));
  return true;
}

// The parts to clean: every HTML part in an encoding we read, less the marked ones unless
// repeats are allowed. Notes the first unread part's reason and whether any part was marked.
std::vector<std::size_t> PartsToClean(const std::string& archive, std::vector<HtmlPart>& parts,
                                      const CleaningContext& context, bool& anyMarked) {
  std::vector<std::size_t> toClean;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    HtmlPart& part = parts[i];
    if (part.encoding == PartEncoding::Unsupported) {
      if (context.outcome.reason.empty()) context.outcome.reason = part.reason;
      continue;
    }
    const std::string_view body(archive.data() + part.start, part.length);
    part.markerFound =
        part.encoding == PartEncoding::Base64
            ? DecodedBodyHolds(body, part.layout.lineBreak, part.joined, MarkerPrefix)
            : Find(body, MarkerPrefix) != npos;
    if (part.markerFound && !context.options.allowRepeatedProcessing) {
      anyMarked = true;
      continue;
    }
    toClean.push_back(i);
  }
  return toClean;
}

// Cleans the archive's HTML parts; false when none was cleaned and the archive is as it was.
bool CleanHtmlParts(std::string archive, std::vector<HtmlPart>& parts,
                    const CleaningContext& context, std::vector<TextStretch>& encodedBodies) {
  bool anyMarked = false;
  const std::vector<std::size_t> toClean = PartsToClean(archive, parts, context, anyMarked);
  if (toClean.empty()) {
    if (anyMarked) context.outcome.reason = {};
    LeaveAsItWas(std::move(archive),
                 anyMarked ? CleaningResult::AlreadyCleaned : CleaningResult::NotApplicable,
                 context);
    return false;
  }
  CleanParts(std::move(archive), parts, toClean, context, encodedBodies);
  return true;
}

// The headers and the other parts may carry links too. A body just encoded is letters, digits,
// "+", "/", "=" and its line breaks: it holds no ":", so no "http://", and the buffer may leave
// it unread.
void RemoveLinksFromWholeArchive(const CleaningContext& context,
                                 std::span<const TextStretch> encodedBodies) {
  if (!context.options.removeHttp) return;
  if (!encodedBodies.empty()) context.buffer.ExpectSearches(kLinkSearch, encodedBodies);
  TellTextBegins(context, CleanedText::RebuiltArchive);
  RemoveFragmentsOf(FragmentKind::Http, context);
}

}  // namespace

void CleanWebArchive(const CleaningContext& context) {
  std::string archive = context.buffer.TakeText();
  ArchivePlan plan = PlanArchive(archive);
  std::vector<TextStretch> encodedBodies;
  switch (plan.kind) {
    case ArchivePlan::Kind::Refused:
      context.outcome.reason = plan.reason;
      LeaveAsItWas(std::move(archive), CleaningResult::NotApplicable, context);
      return;
    case ArchivePlan::Kind::WholeText:
      if (!CleanWholeText(std::move(archive), context)) return;
      break;
    case ArchivePlan::Kind::Parts:
      if (!CleanHtmlParts(std::move(archive), plan.parts, context, encodedBodies)) return;
      break;
  }
  RemoveLinksFromWholeArchive(context, encodedBodies);
}

}  // namespace carvemontrix
