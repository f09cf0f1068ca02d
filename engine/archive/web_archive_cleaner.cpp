// The archive is taken out of the buffer as it is held (a large one stays in its file's mapping)
// and walked once; each HTML body goes into the buffer alone for the removal passes, and a text
// rebuilt from the archive's own stretches around the cleaned bodies replaces it at the end. The
// searches of the fixed rules are exact and case-sensitive, unlike the buffer's; the walker's are
// not.
//
// So that a large archive is never held twice, a Base64 body is decoded from its lines where
// they stand, its pages let go as they are read, and its cleaned page goes back unencoded: the
// buffer makes its encoding only where it is read, and the file is written a stretch of it at a
// time. Every step is a single pass over its text; the last "http://" pass does not read the
// bodies it encoded. A quoted-printable body is decoded whole and written back from its
// decoding and the cleaned text (engine/archive/internal/quoted_printable_codec.h): a few copies of
// it at once, each made in one pass.
#include "engine/archive/web_archive_cleaner.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/archive/internal/base64_body_codec.h"
#include "engine/archive/internal/mime_walker.h"
#include "engine/archive/internal/quoted_printable_codec.h"
#include "engine/fragment_removal.h"
#include "engine/html_page_cleaner.h"
#include "engine/text/edit_buffer.h"
#include "engine/text/large_text.h"
#include "engine/text/rebuilt_text.h"
#include "engine/text/text_search.h"

namespace carvemontrix {
namespace {

constexpr std::size_t npos = std::string_view::npos;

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
std::size_t HtmlPartEnd(SharedExactSearch& searches, std::size_t start) {
  const std::string_view archive = searches.text();
  const std::size_t boundary = searches.Find(kPartBoundaryMark, start, archive.size());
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

// The removals of an archive's text, each kind followed by its milestone: the elements, then
// "http://" (and the elements again where a removal joined text into markup).
void RemoveFragments(const CleaningContext& context) {
  ExpectChosenSearches(context);
  RemoveChosenElements(context);
  if (context.options.removeScripts) context.progress.SetProgress(kAfterScriptsProgress);
  context.progress.SetProgress(kAfterIframesProgress);
  RemoveChosenHttpTexts(context, true);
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
  bool closed = false;      // a delimiter line follows it
  std::string_view reason;  // why an Unsupported part is left
  bool markerFound = false;
  JoinedBase64 joined;  // a Base64 body's characters without its line breaks
  // A Base64 body whose lines are not as an encoder writes them (line breaks of both kinds,
  // blanks), read from its characters without them.
  std::optional<std::string> withoutBlanks;
  std::string decoded;  // a quoted-printable body's text, once the marker was looked for in it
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

// The line break that ends a body's first line, or `otherwise` for a body of one line.
std::string_view BodyLineBreak(std::string_view body, std::string_view otherwise) {
  const std::size_t lf = body.find('\n');
  if (lf == npos) return otherwise;
  return lf > 0 && body[lf - 1] == '\r' ? kLineBreak : std::string_view("\n");
}

// The encoding the part's own header names.
PartEncoding DeclaredEncoding(const MimeLeaf& leaf) {
  const std::string_view encoding = leaf.transferEncoding;
  const auto is = [&](std::string_view name) {
    return encoding.size() == name.size() &&
           EqualIgnoringCase(encoding.data(), name.data(), name.size());
  };
  if (is("base64")) return PartEncoding::Base64;
  if (is("quoted-printable")) return PartEncoding::QuotedPrintable;
  return PartEncoding::Unsupported;
}

// Measures the Base64 body of `part`; false, with the reason, when it is no Base64 to clean.
bool MeasureBase64(std::string_view body, HtmlPart& part) {
  const auto refuse = [&](std::string_view reason) {
    part.reason = reason;
    return false;
  };
  const std::string_view lineBreak = part.layout.lineBreak;
  part.joined = MeasureJoinedBase64(body, lineBreak, MarkerPrefix);
  if (!IsLaidOutAsBase64(part.joined)) {
    part.withoutBlanks = WithoutBlanks(body);
    if (!part.withoutBlanks) return refuse(kNotBase64);
    part.joined = MeasureJoinedBase64(*part.withoutBlanks, lineBreak, MarkerPrefix);
  }
  // A body that no delimiter ends may be cut short: its groups say so.
  if (!part.closed && Base64CharacterCount(body) % 4 != 0) return refuse(kBase64CutShort);
  if (part.joined.length == 0) return refuse(kEmptyBase64Body);
  if (!IsLaidOutAsBase64(part.joined)) return refuse(kNotBase64);
  return true;
}

HtmlPart PartOf(std::string_view archive, const MimeLeaf& leaf, const ArchiveBody& fixed) {
  HtmlPart part;
  if (!leaf.hasBody) {
    part.reason = kNoBody;
    return part;
  }
  // The part's own header decides its encoding, never a label the fixed rules find elsewhere.
  part.encoding = DeclaredEncoding(leaf);
  if (part.encoding == PartEncoding::Unsupported) {
    part.reason = kUnsupportedEncoding;
    return part;
  }
  part.start = leaf.bodyStart;
  part.length = leaf.end - leaf.bodyStart;
  part.closed = leaf.closed;
  std::string_view body = archive.substr(part.start, part.length);
  // A body keeps the line break it was written in, whatever its header's is.
  const std::string_view lineBreak = BodyLineBreak(body, leaf.lineBreak);
  // The fixed rules' body, where they read the same encoding, begin with this body, do not run
  // past it and its lines end in CR LF as they expect: cleaned as those rules always cleaned it.
  if (fixed.encoding == part.encoding && fixed.start == part.start && fixed.length <= part.length &&
      lineBreak == kLineBreak) {
    part.length = fixed.length;
    part.fixedRules = true;
    body = body.substr(0, part.length);
  } else {
    part.layout.lineBreak = lineBreak;
    if (part.encoding == PartEncoding::Base64)
      part.layout.groupsPerLine = GroupsPerLine(body, lineBreak);
  }
  if (part.encoding == PartEncoding::Base64 && !MeasureBase64(body, part))
    part.encoding = PartEncoding::Unsupported;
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
    if (HoldsPartsNotWalked(leaf)) {
      // What it may hold is left as it is, and said.
      HtmlPart unread;
      unread.reason = kPartsNotWalked;
      plan.parts.push_back(unread);
      continue;
    }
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

// A cleaned page's Base64 encoding in the lines of its part, made where it is read. It holds
// only the alphabet, "=" and its line breaks, so a search for a text with any other character
// need not make it: none of "http://" lies inside it.
class EncodedPage final : public ProducedText {
 public:
  EncodedPage(std::string page, const Base64LineLayout& layout)
      : page_(std::move(page)),
        lineBreak_(layout.lineBreak),
        layout_{layout.groupsPerLine, lineBreak_},
        size_(EncodedBodyLength(page_.size(), layout_)) {}
  EncodedPage(const EncodedPage&) = delete;
  EncodedPage& operator=(const EncodedPage&) = delete;

  std::size_t size() const override { return size_; }
  void Produce(std::size_t from, std::span<char> out) const override {
    EncodeBase64Stretch(page_, layout_, from, out);
  }
  bool MayHold(std::string_view needle) const override {
    return std::all_of(needle.begin(), needle.end(), [&](char c) {
      return kBase64Alphabet.find(c) != npos || c == kBase64Pad || lineBreak_.find(c) != npos;
    });
  }

 private:
  const std::string page_;
  const std::string lineBreak_;
  const Base64LineLayout layout_;  // its line break is lineBreak_
  const std::size_t size_;
};

// The archive back into the buffer as it was.
void PutBack(HeldText archive, const CleaningContext& context) {
  std::vector<RebuiltPart> whole;
  whole.emplace_back(HeldStretch{0, archive.bytes().size()});
  context.buffer.PutRebuiltText(std::move(archive), std::move(whole));
}

// An archive that is not cleaned goes back into the buffer as it was.
void LeaveAsItWas(HeldText archive, CleaningResult result, const CleaningContext& context) {
  PutBack(std::move(archive), context);
  context.outcome.result = result;
}

// The characters a Base64 body is decoded from.
std::string_view Base64Characters(std::string_view archive, const HtmlPart& part) {
  return part.withoutBlanks ? std::string_view(*part.withoutBlanks)
                            : archive.substr(part.start, part.length);
}

// Cleans a quoted-printable body as the text it decodes to and writes that back in its lines.
std::string CleanQuotedPrintable(std::string_view body, HtmlPart& part,
                                 const CleaningContext& context) {
  const std::string_view lineBreak = part.layout.lineBreak;
  const std::string decoded = std::move(part.decoded);
  std::string text = decoded;
  CleanText(text, part.markerFound, lineBreak, CleanedText::ArchiveHtmlPart, context);
  const std::size_t kept = text.size() - (part.markerFound ? 0 : CleanedMarker.size());
  text += lineBreak;
  const std::string_view cleaned = text;
  return RewriteQuotedPrintable(body, decoded, cleaned.substr(0, kept), cleaned.substr(kept),
                                lineBreak);
}

// Decodes the Base64 characters of a body, measured as `joined`, onto `page` and drops its pad
// bytes; false when a character a decoder refuses stands among them.
bool DecodePage(std::string_view characters, const JoinedBase64& joined, std::string_view lineBreak,
                std::size_t progressStep, const std::function<void(std::size_t)>& readThrough,
                const CleaningContext& context, std::string& page) {
  const std::size_t outside = DecodeBase64Lines(characters, lineBreak, joined.length, progressStep,
                                                context.progress, page, readThrough);
  if (outside != joined.padCharacters) return false;
  page.resize(StrictDecodedLength(joined));
  return true;
}

// Cleans the HTML body of `part` in `archive` and gives what takes its place: a quoted-printable
// body written anew, or a Base64 body's cleaned page to be encoded where it is written. None when
// the Base64 body turns out to be no Base64 (`left` says so), or, read again without the blanks
// its even lines held, to be marked as cleaned (`left` empty): it is left as it is.
std::optional<RebuiltPart> CleanBody(const HeldText& archive, HtmlPart& part,
                                     const CleaningContext& context, std::string_view& left) {
  const std::string_view body = archive.bytes().substr(part.start, part.length);
  const std::string_view lineBreak = part.layout.lineBreak;
  if (part.encoding != PartEncoding::Base64) return CleanQuotedPrintable(body, part, context);
  const std::size_t encodedLength = part.joined.length;
  const std::size_t progressStep = encodedLength / kDecodingProgressRange;
  const std::size_t decodedLength = DecodedBodyLength(encodedLength);
  // With room for the marker, so that the cleaned page taken out of the buffer stays where it is.
  // Its first pages are small ones: a huge page taken before the body let go as it is read has
  // given back as much would hold the archive and 2 MiB more.
  constexpr std::size_t kSmallPagesFirst = std::size_t{2} << 20;
  std::string page;
  ReserveLargeText(page, decodedLength + CleanedMarker.size(),
                   part.withoutBlanks ? 0 : kSmallPagesFirst);
  // The body's pages go as it is decoded, so that the archive is not held beside its page, and
  // the page's are made ready a little ahead, never more of them than the body has given back.
  PagesAhead ahead(page.data(), decodedLength, part.withoutBlanks ? SIZE_MAX : 0);
  bool markerFound = part.markerFound;
  if (!DecodePage(
          Base64Characters(archive.bytes(), part), part.joined, lineBreak, progressStep,
          [&](std::size_t read) {
            if (part.withoutBlanks) {
              ahead.Written(page.size());
              return;
            }
            archive.LetGo(part.start, part.start + read);
            ahead.Written(page.size(), read);
          },
          context, page)) {
    // Lines of one length may still hold a blank or a line break of the other kind.
    left = kNotBase64;
    if (part.withoutBlanks) return std::nullopt;
    const std::optional<std::string> characters = WithoutBlanks(body);
    if (!characters) return std::nullopt;
    const JoinedBase64 joined = MeasureJoinedBase64(*characters, lineBreak);
    page.clear();
    if (joined.length == 0 || !IsLaidOutAsBase64(joined) ||
        !DecodePage(*characters, joined, lineBreak, progressStep, nullptr, context, page))
      return std::nullopt;
    markerFound = FindExactly(page, MarkerPrefix) != npos;
    if (markerFound && !context.options.allowRepeatedProcessing) {
      left = {};
      return std::nullopt;
    }
  }
  // The page inside keeps the line breaks it was encoded with, whatever the archive's became.
  const std::size_t firstBreak = page.find('\n');
  const bool lfPage = !part.fixedRules && firstBreak != std::string::npos &&
                      (firstBreak == 0 || page[firstBreak - 1] != '\r');
  CleanText(page, markerFound, lfPage ? "\n" : kLineBreak, CleanedText::ArchiveHtmlPart, context);
  SetEncodingProgress(page.size(), encodedLength, progressStep, context.progress);
  return std::unique_ptr<ProducedText>(new EncodedPage(std::move(page), part.layout));
}

std::size_t SizeOf(const RebuiltPart& part) {
  if (const auto* text = std::get_if<std::string>(&part)) return text->size();
  return std::get<std::unique_ptr<ProducedText>>(part)->size();
}

// Cleans the parts of `toClean` (indices into `parts`, in the archive's order), puts the rebuilt
// archive into the buffer (the archive's stretches around them, and the new bodies) and notes
// where the new bodies lie in it. False when none of them could be cleaned after all: the
// archive goes back as it was.
bool CleanParts(HeldText archive, std::vector<HtmlPart>& parts,
                const std::vector<std::size_t>& toClean, const CleaningContext& context,
                std::vector<HeldStretch>& cleanedBodies) {
  std::vector<RebuiltPart> rebuilt;
  std::size_t from = 0;
  std::size_t rebuiltSize = 0;
  for (const std::size_t index : toClean) {
    HtmlPart& part = parts[index];
    std::string_view left;
    std::optional<RebuiltPart> body = CleanBody(archive, part, context, left);
    if (!body) {
      if (left.empty()) {
        context.outcome.markedPartsLeft = true;
      } else if (context.outcome.reason.empty()) {
        context.outcome.reason = left;
      }
      continue;  // the body stays in the stretch of the archive around it
    }
    rebuiltSize += part.start - from;
    cleanedBodies.push_back({rebuiltSize, SizeOf(*body)});
    rebuiltSize += cleanedBodies.back().length;
    rebuilt.emplace_back(HeldStretch{from, part.start - from});
    rebuilt.push_back(std::move(*body));
    from = part.start + part.length;
  }
  if (rebuilt.empty()) {
    const bool onlyMarked = context.outcome.markedPartsLeft && context.outcome.reason.empty();
    context.outcome.markedPartsLeft = false;
    LeaveAsItWas(std::move(archive),
                 onlyMarked ? CleaningResult::AlreadyCleaned : CleaningResult::NotApplicable,
                 context);
    return false;
  }
  rebuilt.emplace_back(HeldStretch{from, archive.bytes().size() - from});
  context.buffer.PutRebuiltText(std::move(archive), std::move(rebuilt));
  return true;
}

// An archive without an HTML part is cleaned as one text; false when it is left as it was.
bool CleanWholeText(std::string archive, const CleaningContext& context) {
  const bool markerFound = Find(archive, MarkerPrefix) != npos;
  if (markerFound && !context.options.allowRepeatedProcessing) {
    LeaveAsItWas({std::move(archive), nullptr}, CleaningResult::AlreadyCleaned, context);
    return false;
  }
  CleanText(archive, markerFound, kLineBreak, CleanedText::WholeFile, context);
  archive += kLineBreak;
  context.buffer.PutText(std::move(archive));
  return true;
}

// Whether the Base64 body of `part` decodes, checked without decoding it: as it stands, or
// without the blanks that even lines may hold.
bool DecodesAsBase64(std::string_view body, const HtmlPart& part) {
  const std::string_view lineBreak = part.layout.lineBreak;
  if (part.withoutBlanks) return HoldsOnlyBase64(*part.withoutBlanks, lineBreak, part.joined);
  if (HoldsOnlyBase64(body, lineBreak, part.joined)) return true;
  const std::optional<std::string> characters = WithoutBlanks(body);
  if (!characters) return false;
  const JoinedBase64 joined = MeasureJoinedBase64(*characters, lineBreak);
  return joined.length > 0 && IsLaidOutAsBase64(joined) &&
         HoldsOnlyBase64(*characters, lineBreak, joined);
}

// The parts to clean: every HTML part in an encoding we read, less the marked ones unless
// repeats are allowed. Notes the first unread part's reason and whether any part was marked.
std::vector<std::size_t> PartsToClean(std::string_view archive, std::vector<HtmlPart>& parts,
                                      const CleaningContext& context, bool& anyMarked) {
  std::vector<std::size_t> toClean;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    HtmlPart& part = parts[i];
    if (part.encoding == PartEncoding::Unsupported) {
      if (context.outcome.reason.empty()) context.outcome.reason = part.reason;
      continue;
    }
    const std::string_view body = archive.substr(part.start, part.length);
    part.markerFound = part.encoding == PartEncoding::Base64
                           ? DecodedBodyHolds(Base64Characters(archive, part),
                                              part.layout.lineBreak, part.joined, MarkerPrefix)
                           : Find(part.decoded = DecodeQuotedPrintable(body), MarkerPrefix) != npos;
    if (part.markerFound && !context.options.allowRepeatedProcessing) {
      // A marked body passed over is still no Base64 when it holds what a decoder refuses.
      if (part.encoding == PartEncoding::Base64 && !DecodesAsBase64(body, part)) {
        if (context.outcome.reason.empty()) context.outcome.reason = kNotBase64;
        continue;
      }
      anyMarked = true;
      continue;
    }
    toClean.push_back(i);
  }
  return toClean;
}

// Cleans the archive's HTML parts and notes where their new bodies lie; false when none was
// cleaned and the archive is as it was.
bool CleanHtmlParts(HeldText archive, std::vector<HtmlPart>& parts, const CleaningContext& context,
                    std::vector<HeldStretch>& cleanedBodies) {
  bool anyMarked = false;
  const std::vector<std::size_t> toClean = PartsToClean(archive.bytes(), parts, context, anyMarked);
  if (toClean.empty()) {
    if (anyMarked) context.outcome.reason = {};
    LeaveAsItWas(std::move(archive),
                 anyMarked ? CleaningResult::AlreadyCleaned : CleaningResult::NotApplicable,
                 context);
    return false;
  }
  context.outcome.markedPartsLeft = anyMarked;
  return CleanParts(std::move(archive), parts, toClean, context, cleanedBodies);
}

// Keeps, in the last "http://" pass, what stands in the bodies just cleaned: their own passes
// removed what was to go, and what is left there in clear (a link the keeper kept, now written
// as quoted-printable, where the keeper cannot tell it again) stays. The context's keeper, when
// there is one, decides the rest.
class CleanedBodiesKeeper final : public FragmentKeeper {
 public:
  CleanedBodiesKeeper(std::vector<HeldStretch> bodies, FragmentKeeper* inner)
      : bodies_(std::move(bodies)), inner_(inner) {}

  void TextBegins(CleanedText text, EditBuffer& buffer) override {
    if (inner_) inner_->TextBegins(text, buffer);
  }
  void PassBegins() override {
    MoveBodiesBack();
    if (inner_) inner_->PassBegins();
  }
  bool Keeps(const Fragment& fragment) override {
    if (InBody(static_cast<std::size_t>(fragment.start) + shift_,
               static_cast<std::size_t>(fragment.length)))
      return true;
    return inner_ != nullptr && inner_->Keeps(fragment);
  }
  void FragmentRemoved(const Fragment& fragment) override {
    const auto length = static_cast<std::size_t>(fragment.length);
    removals_.push_back({static_cast<std::size_t>(fragment.start) + shift_, length});
    shift_ += length;
    if (inner_) inner_->FragmentRemoved(fragment);
  }

 private:
  // Whether [start, start + length) of the text as the pass began meets a body.
  bool InBody(std::size_t start, std::size_t length) const {
    const auto after = std::upper_bound(
        bodies_.begin(), bodies_.end(), start + length,
        [](std::size_t end, const HeldStretch& body) { return end <= body.start; });
    return after != bodies_.begin() && std::prev(after)->start + std::prev(after)->length > start;
  }
  // The bodies where they stand once the removals of the pass that ended are made: none lay in
  // one, so each moves back by those before it.
  void MoveBodiesBack() {
    std::size_t removal = 0;
    std::size_t removed = 0;
    for (HeldStretch& body : bodies_) {
      for (; removal < removals_.size() && removals_[removal].start < body.start; ++removal)
        removed += removals_[removal].length;
      body.start -= removed;
    }
    removals_.clear();
    shift_ = 0;
  }

  std::vector<HeldStretch> bodies_;  // in the rebuilt archive, in order
  FragmentKeeper* inner_;
  std::vector<HeldStretch> removals_;  // of this pass, where the text stood as it began
  std::size_t shift_ = 0;              // characters removed so far in this pass
};

// The headers and the other parts may carry links too; the buffer does not read the bodies
// just encoded for them (EncodedPage), and none is taken from a cleaned body. Without a keeper
// the bodies' own passes left no "http://" in them to protect.
void RemoveLinksFromWholeArchive(const CleaningContext& context,
                                 std::vector<HeldStretch> cleanedBodies) {
  if (!context.options.removeHttp) return;
  CleanedBodiesKeeper keeper(std::move(cleanedBodies), context.listeners.keeper);
  CleaningContext whole = context;
  if (context.listeners.keeper) whole.listeners.keeper = &keeper;
  TellTextBegins(whole, CleanedText::RebuiltArchive);
  RemoveChosenHttpTexts(whole, false);
}

}  // namespace

// A header longer than this is no archive's: the page cleaner takes the file.
constexpr std::size_t kLongestArchiveHeader = 64 * 1024;

// A page's first characters are no header field: it is passed on without its header read.
void CleanPageOrArchive(const CleaningContext& context) {
  EditBuffer& buffer = context.buffer;
  const Position length = buffer.TextLength();
  std::string scratch;
  if (length <= 0 || !BeginsWithFieldName(buffer.ReadText(0, scratch))) {
    CleanHtmlPage(context);
    return;
  }
  std::string head;
  while (static_cast<Position>(head.size()) < length && head.size() < kLongestArchiveHeader &&
         FindExactly(head, "\n\n") == npos && FindExactly(head, "\n\r\n") == npos) {
    const std::string_view piece = buffer.ReadText(static_cast<Position>(head.size()), scratch);
    if (piece.empty()) break;
    head.append(piece.substr(0, kLongestArchiveHeader - head.size()));
  }
  if (BeginsMultipartMessage(head)) {
    CleanWebArchive(context);
  } else {
    CleanHtmlPage(context);
  }
}

void CleanWebArchive(const CleaningContext& context) {
  HeldText archive = context.buffer.TakeHeldText();
  ArchivePlan plan = PlanArchive(archive.bytes());
  std::vector<HeldStretch> cleanedBodies;
  switch (plan.kind) {
    case ArchivePlan::Kind::Refused:
      context.outcome.reason = plan.reason;
      LeaveAsItWas(std::move(archive), CleaningResult::NotApplicable, context);
      return;
    case ArchivePlan::Kind::WholeText:
      // Cleaned as one text, taken out of the buffer as a page is.
      PutBack(std::move(archive), context);
      if (!CleanWholeText(context.buffer.TakeText(), context)) return;
      break;
    case ArchivePlan::Kind::Parts:
      if (!CleanHtmlParts(std::move(archive), plan.parts, context, cleanedBodies)) return;
      break;
  }
  RemoveLinksFromWholeArchive(context, std::move(cleanedBodies));
}

}  // namespace carvemontrix
