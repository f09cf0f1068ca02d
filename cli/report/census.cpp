/*
 * Records the fragments removed from files, merges them by hash over a run, and writes them out
 * with a verdict as text, JSON or a keep-list draft. In the collector, TextBegins resets the
 * offsets, FragmentRemoved records one removal, and Take hands over what a file gave. Census::Add
 * merges these results, and Judged weighs them against the whole run, so the writers are to be
 * called after the last Add. Both stages count bytes and, when out of room, count a new fragment
 * as unlisted instead of storing it.
 */
#include "cli/report/census.h"

#include <algorithm>
#include <set>

#include "cli/backup/sha256.h"
#include "cli/json/json_text.h"
#include "cli/report/fragment_preview.h"
#include "cli/report/shown_name.h"
#include "cli/report/tag_source.h"
#include "engine/fragment_removal.h"
#include "engine/text/text_search.h"

namespace carvemontrix {
namespace {

// The bytes of the fragments met that are kept for the files to come.
constexpr std::size_t kMetBytes = std::size_t{4} << 20;
// How far before an "http://" a style that hides it is looked for.
constexpr std::ptrdiff_t kHidingReach = 512;
// The most of a fragment a keep-list draft's comment shows.
constexpr std::size_t kDraftShown = 160;

// Whether the ':' at `colon` of `text` is that of a style that hides what it styles:
// display none, visibility hidden, a negative left or top.
bool HidingStyleAt(std::string_view text, std::size_t colon) {
  std::size_t nameEnd = colon;
  while (nameEnd > 0 && text[nameEnd - 1] == ' ') --nameEnd;
  std::size_t name = nameEnd;
  // Only letters are walked over, so a hyphen ends the name: "margin-left: -99px" is read as a
  // negative left.
  while (name > 0 && ((text[name - 1] >= 'a' && text[name - 1] <= 'z') ||
                      (text[name - 1] >= 'A' && text[name - 1] <= 'Z')))
    --name;
  std::size_t value = colon + 1;
  while (value < text.size() && text[value] == ' ') ++value;
  const std::string_view property = text.substr(name, nameEnd - name);
  const std::string_view rest = text.substr(value);
  const auto is = [](std::string_view a, std::string_view b) {
    return a.size() >= b.size() && EqualIgnoringCase(a.data(), b.data(), b.size());
  };
  if (property.size() == 7 && is(property, "display")) return is(rest, "none");
  if (property.size() == 10 && is(property, "visibility")) return is(rest, "hidden");
  if ((property.size() == 4 && is(property, "left")) ||
      (property.size() == 3 && is(property, "top")))
    return rest.size() >= 2 && rest[0] == '-' && rest[1] >= '0' && rest[1] <= '9';
  return false;
}

// Whether no end tag but a link's ("</a>") stands in `text` from `from` on.
bool OnlyLinksClose(std::string_view text, std::size_t from) {
  for (std::size_t end = text.find("</", from); end != std::string_view::npos;
       end = text.find("</", end + 2)) {
    if (text.size() < end + 4 || !EqualIgnoringCase(text.data() + end, "</a>", 4)) return false;
  }
  return true;
}

// Whether the text before a link, up to it, opens a block styled out of sight that no end tag
// but a link's closes before it.
bool HidesLink(std::string_view before) {
  for (std::size_t colon = before.rfind(':'); colon != std::string_view::npos;
       colon = colon == 0 ? std::string_view::npos : before.rfind(':', colon - 1)) {
    // The nearest hiding style settles it: an end tag behind it also stands behind the styles
    // further left, so looking at those could not turn the answer to true.
    if (HidingStyleAt(before, colon)) return OnlyLinksClose(before, colon);
  }
  return false;
}

std::string Plural(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string ReasonList(const FragmentVerdict& verdict) {
  std::string list;
  for (const std::string_view reason : verdict.reasons) {
    if (!list.empty()) list += ", ";
    list += reason;
  }
  return list;
}

// What an entry holding `fragment` costs, as kCensusEntryBytes counts it.
std::size_t EntryBytes(const RemovedFragment& fragment) {
  return kCensusEntryBytes + fragment.shown().size();
}

// The line of the removals a census does not list.
constexpr std::string_view kUnlisted =
    " more not listed: a census keeps no more of them than the size limit, nor more of one "
    "file than its size";

}  // namespace

// Hands over what one file gave and starts afresh. inFile_ must be cleared with collected_, since
// it holds indexes into the list given away and keys that view its hashes.
CollectedFragments FragmentCollector::Take() {
  CollectedFragments taken;
  std::swap(taken, collected_);
  inFile_.clear();
  kept_ = 0;
  mostKept_ = kCollectedAtLeast;
  placeTold_ = true;
  pageKnown_ = false;
  // Dropped between files once more than half full, so a new file finds at least 2 MiB of the 4
  // free. Fragments handed out share ownership of their readings and keep them.
  if (metBytes_ * 2 > kMetBytes) {
    met_.clear();
    metBytes_ = 0;
  }
  return taken;
}

// Must run before a text's first removal, as offsets from the text before mean nothing in this
// one. The room for entries is not reset here: it grows to the longest text of the file.
void FragmentCollector::TextBegins(CleanedText text, EditBuffer& buffer) {
  mostKept_ = std::max(mostKept_, static_cast<std::size_t>(buffer.TextLength()));
  // Around a rebuilt archive's page stand its headers, which come before any page.
  placeTold_ = text != CleanedText::RebuiltArchive;
  pageKnown_ = false;
  lastLink_ = -1;
}

// Also moves the cached page bounds as the removal will move the text, so it must run once per
// removal, in order, while the fragment still stands in the buffer.
FragmentPlace FragmentCollector::PlaceOf(const Fragment& fragment) {
  EditBuffer& buffer = fragment.buffer;
  const std::ptrdiff_t start = fragment.start;
  const std::ptrdiff_t length = fragment.length;
  constexpr std::string_view kHtml = "<html", kDoctype = "<!doctype", kEnd = "</html";
  if (!placeTold_) return {};
  const std::ptrdiff_t textLength = buffer.TextLength();
  if (!pageKnown_ && textLength > 0) {
    const std::ptrdiff_t html =
        buffer.SearchText(kHtml, 0, textLength - 1, SearchDirection::Forward);
    const std::ptrdiff_t doctype =
        buffer.SearchText(kDoctype, 0, textLength - 1, SearchDirection::Forward);
    // The earlier of the two opens the page: a doctype at 0 and "<html" at 16 give 0. With neither
    // it is -1, and nothing counts as before the page.
    opening_ = html < 0 ? doctype : doctype < 0 ? html : std::min(html, doctype);
    closing_ = buffer.SearchText(kEnd, textLength - 1, 0, SearchDirection::Backward);
    pageKnown_ = true;
  }
  FragmentPlace place;
  place.firstByte = start == 0;
  place.beforePage = opening_ >= 0 && start + length <= opening_;
  // The 1 is for the ">" behind "</html": with the tag at 100 the page ends at 107, and a fragment
  // from 107 on is after it.
  place.afterPage =
      closing_ >= 0 && start >= closing_ + static_cast<std::ptrdiff_t>(kEnd.size()) + 1;
  // The removal moves what stands behind it; one that cuts into a bound sends it to be found
  // again.
  const auto follow = [&](std::ptrdiff_t& bound, std::size_t size) {
    // A bound before the fragment stays. With the bound at 50, taking 20 bytes from 10 moves it to
    // 30; taking 10 from 45 cuts into it, and the next removal searches again.
    if (bound < 0 || start >= bound + static_cast<std::ptrdiff_t>(size)) return;
    if (start + length <= bound) {
      bound -= length;
    } else {
      pageKnown_ = false;
    }
  };
  follow(opening_, kDoctype.size());
  follow(closing_, kEnd.size() + 1);
  return place;
}

// Works on text_, which the caller has filled. A text found in met_ is not hashed again; without
// room there, the reading is still returned, only not remembered.
std::shared_ptr<const FragmentReading> FragmentCollector::Read(FragmentKind kind) {
  const auto found = met_.find(text_);
  if (found != met_.end()) return found->second;
  auto reading = std::make_shared<FragmentReading>();
  reading->sha256 = Sha256Hex(text_);
  reading->shown =
      text_.substr(0, kind == FragmentKind::Http ? text_.size() : ShownLength(text_, kCensusShown));
  reading->signs = SignsOfText(kind, text_, known_);
  if (metBytes_ + text_.size() <= kMetBytes) {
    metBytes_ += text_.size();
    met_.emplace(text_, reading);
  }
  return reading;
}

// Gives a view without copying when the piece at `from` reaches `to`, and else gathers the pieces
// in `room`. Use the view up before the next read or change of `room`.
std::string_view FragmentCollector::TextOf(EditBuffer& buffer, std::ptrdiff_t from,
                                           std::ptrdiff_t to, std::string& room) {
  to = std::min(to, buffer.TextLength());
  if (from >= to) return {};
  const std::string_view first = buffer.ReadText(from, piece_);
  if (first.size() >= static_cast<std::size_t>(to - from))
    return first.substr(0, static_cast<std::size_t>(to - from));
  CopyText(buffer, from, to, room);
  return room;
}

void FragmentCollector::CopyText(EditBuffer& buffer, std::ptrdiff_t from, std::ptrdiff_t to,
                                 std::string& into) {
  into.clear();
  to = std::min(to, buffer.TextLength());
  while (from < to) {
    const std::string_view view = buffer.ReadText(from, piece_);
    const std::size_t taken = std::min(view.size(), static_cast<std::size_t>(to - from));
    // An empty piece would not move `from`, and the loop would not end.
    if (taken == 0) break;
    into.append(view.substr(0, taken));
    from += static_cast<std::ptrdiff_t>(taken);
  }
}

// Reuses the answer for the link before when no ':' stands between the two: no style can have
// begun there, so only an end tag can bring links back in sight. A long list of links thus stays
// hidden even when its style lies further back than kHidingReach.
bool FragmentCollector::LinkHidden(EditBuffer& buffer, std::ptrdiff_t start) {
  if (lastLink_ >= 0 && start >= lastLink_ && start - lastLink_ <= kHidingReach) {
    const std::string_view between = TextOf(buffer, lastLink_, start, around_);
    if (between.find(':') == std::string_view::npos) {
      lastLinkHidden_ = lastLinkHidden_ && OnlyLinksClose(between, 0);
      lastLink_ = start;
      return lastLinkHidden_;
    }
  }
  lastLinkHidden_ =
      HidesLink(TextOf(buffer, std::max<std::ptrdiff_t>(0, start - kHidingReach), start, around_));
  lastLink_ = start;
  return lastLinkHidden_;
}

void FragmentCollector::FragmentRemoved(const Fragment& removed) {
  EditBuffer& buffer = removed.buffer;
  const FragmentKind kind = removed.kind;
  const std::ptrdiff_t start = removed.start;
  const std::ptrdiff_t length = removed.length;
  FragmentPlace place = PlaceOf(removed);
  if (kind == FragmentKind::Http) {
    // A link is told apart by what follows the removed part, not by that part. text_ holds its own
    // copy, so LinkHidden may then use around_ anew.
    text_ = LinkEntryText(TextOf(buffer, start + length, start + length + kLongestHost, around_));
    place.hiddenLink = LinkHidden(buffer, start);
  } else {
    // This removal may shift the text the last link stood in, so its offset no longer holds.
    lastLink_ = -1;
    CopyText(buffer, start, start + length, text_);
  }
  std::shared_ptr<const FragmentReading> reading = Read(kind);
  auto found = inFile_.find(reading->sha256);
  if (found == inFile_.end()) {
    RemovedFragment fragment;
    fragment.kind = kind;
    fragment.length = static_cast<std::size_t>(length);
    fragment.reading = std::move(reading);
    const std::size_t bytes = EntryBytes(fragment);
    // The min keeps the subtraction from wrapping below zero. With 1000 allowed and 900 kept, an
    // entry of 150 is refused, while a later one of 80 still fits.
    if (bytes > mostKept_ - std::min(kept_, mostKept_)) {
      ++collected_.unlisted;
      return;
    }
    kept_ += bytes;
    // The key is the hash the fragment's reading holds, which lives as long as the fragment.
    found = inFile_.emplace(fragment.sha256(), collected_.distinct.size()).first;
    collected_.distinct.push_back(std::move(fragment));
  }
  RemovedFragment& fragment = collected_.distinct[found->second];
  ++fragment.count;
  fragment.place.Add(place);
}

// Counts a file even when nothing was removed from it, since Judged compares an entry's files with
// files_. Call it once per file, or the shares come out wrong.
void Census::Add(const std::string& path, const CollectedFragments& fragments) {
  ++files_;
  unlisted_ += fragments.unlisted;
  for (const RemovedFragment& fragment : fragments.distinct) {
    auto found = byHash_.find(fragment.sha256());
    if (found == byHash_.end()) {
      const std::uint64_t bytes = EntryBytes(fragment) + path.size();
      if (bytes > mostBytes_ - std::min(kept_, mostBytes_)) {
        ++unlisted_;
        continue;
      }
      kept_ += bytes;
      found = byHash_.try_emplace(fragment.sha256()).first;
      found->second.fragment = fragment;
      found->second.order = byHash_.size();
    } else {
      found->second.fragment.count += fragment.count;
      found->second.fragment.place.Add(fragment.place);
    }
    Entry& entry = found->second;
    ++entry.files;
    if (entry.paths.size() < kCensusPaths) {
      // The first path was paid for with the entry. Later ones are added without a look at the
      // limit, so kept_ may pass mostBytes_, which the min above allows for.
      if (!entry.paths.empty()) kept_ += path.size();
      entry.paths.push_back(path);
    }
  }
}

// Takes two passes, because the verdicts need the whole set of site hosts. The result points into
// byHash_, so it must not outlive the census.
std::vector<Census::JudgedEntry> Census::Judged() const {
  std::vector<JudgedEntry> judged;
  // The hosts the site links to throughout: from half its pages or more, never from outside a
  // page or out of sight, and not under a lookalike's name.
  std::set<std::string> siteHosts;
  for (const auto& [hash, entry] : byHash_) {
    const RemovedFragment& fragment = entry.fragment;
    if (fragment.kind != FragmentKind::Http || fragment.signs().sourceHost.empty()) continue;
    const FragmentPlace& place = fragment.place;
    // In a run of 10 files 5 are enough and 4 are not. The floor of 2 matters in a run of one or
    // two, where a single file would already be half.
    if (entry.files >= 2 && entry.files * 2 >= files_ && !place.firstByte && !place.beforePage &&
        !place.afterPage && !place.hiddenLink &&
        !(known_ && known_->IsLookalike(fragment.signs().sourceHost)))
      siteHosts.insert(fragment.signs().sourceHost);
  }
  for (const auto& [hash, entry] : byHash_) {
    FragmentFacts facts;
    facts.kind = entry.fragment.kind;
    facts.signs = &entry.fragment.signs();
    facts.place = entry.fragment.place;
    facts.files = entry.files;
    facts.runFiles = files_;
    facts.siteHosts = &siteHosts;
    facts.known = known_;
    judged.push_back({&entry, JudgeFragment(facts)});
  }
  // Widest spread first; `order` differs between entries, so ties come out in the order the
  // fragments were first met, however byHash_ holds them.
  std::sort(judged.begin(), judged.end(), [](const JudgedEntry& a, const JudgedEntry& b) {
    return a.entry->files != b.entry->files ? a.entry->files > b.entry->files
                                            : a.entry->order < b.entry->order;
  });
  return judged;
}

void Census::WriteText(std::ostream& out) const {
  const std::vector<JudgedEntry> judged = Judged();
  std::size_t labelled[3] = {0, 0, 0};
  // The label's value is the index, and the line written below pairs 0, 1 and 2 with Injected,
  // SitesOwn and Unsure; a further label needs a wider array and its own count there.
  for (const JudgedEntry& one : judged) ++labelled[static_cast<int>(one.verdict.label)];
  out << "census: " << Plural(byHash_.size(), "distinct fragment", "distinct fragments");
  if (!judged.empty()) {
    out << " (" << labelled[0] << " " << FragmentLabelName(FragmentLabel::Injected) << ", "
        << labelled[1] << " " << FragmentLabelName(FragmentLabel::SitesOwn) << ", " << labelled[2]
        << " " << FragmentLabelName(FragmentLabel::Unsure) << ")";
  }
  out << "\n";
  for (const JudgedEntry& one : judged) {
    const Entry& entry = *one.entry;
    const RemovedFragment& fragment = entry.fragment;
    out << "  " << FragmentKindName(fragment.kind) << "  " << FragmentLabelName(one.verdict.label)
        << "  " << Plural(entry.files, "file", "files") << "  "
        << Plural(fragment.count, "time", "times") << "  " << fragment.sha256() << "\n    "
        << ShownText(fragment.shown());
    // For a link, `length` is that of the removed part while the shown text is what followed it,
    // so the two are not compared.
    if (fragment.kind != FragmentKind::Http && fragment.length > fragment.shown().size())
      out << "... (" << fragment.length << " bytes)";
    out << "\n    why: " << ReasonList(one.verdict) << "\n    in ";
    for (std::size_t i = 0; i < entry.paths.size(); ++i)
      out << (i ? ", " : "") << ShownName(entry.paths[i]);
    if (entry.files > entry.paths.size())
      out << " and " << entry.files - entry.paths.size() << " more";
    out << "\n";
  }
  if (unlisted_ != 0) out << "  and " << unlisted_ << kUnlisted << "\n";
}

// "unlisted" is left out when it is 0. Kind names and hashes go in unescaped, so neither may hold
// a quote or a backslash.
std::string Census::Json() const {
  std::string json = "{\"distinct\": " + std::to_string(byHash_.size());
  if (unlisted_ != 0) json += ", \"unlisted\": " + std::to_string(unlisted_);
  json += ", \"fragments\": [";
  bool first = true;
  for (const JudgedEntry& one : Judged()) {
    const Entry& entry = *one.entry;
    const RemovedFragment& fragment = entry.fragment;
    json += first ? "{\"kind\": \"" : ", {\"kind\": \"";
    first = false;
    json += std::string(FragmentKindName(fragment.kind)) + "\", \"text\": ";
    AppendJsonString(json, fragment.shown());
    if (fragment.kind == FragmentKind::Http) {
      json += ", \"host\": ";
      AppendJsonString(json, fragment.signs().sourceHost);
    }
    json += ", \"length\": " + std::to_string(fragment.length) + ", \"sha256\": \"" +
            fragment.sha256() + "\", \"count\": " + std::to_string(fragment.count) +
            ", \"files\": " + std::to_string(entry.files) + ", \"paths\": [";
    for (std::size_t i = 0; i < entry.paths.size(); ++i) {
      if (i) json += ", ";
      AppendJsonString(json, entry.paths[i]);
    }
    json += "], \"label\": ";
    AppendJsonString(json, FragmentLabelName(one.verdict.label));
    json += ", \"reasons\": [";
    for (std::size_t i = 0; i < one.verdict.reasons.size(); ++i) {
      if (i) json += ", ";
      AppendJsonString(json, one.verdict.reasons[i]);
    }
    json += "]}";
  }
  return json + "]}";
}

std::string Census::KeepDraft() const {
  std::string draft =
      "# A keep-list drafted by the census: each fragment it took for the site's own, a hash a\n"
      "# line under a comment saying what it is; the unsure ones commented out. Read them,\n"
      "# take the \"# \" off an unsure one to keep it, delete a line not to, and pass the file\n"
      "# to --keep-file. Fragments likely injected are not listed.\n";
  const std::vector<JudgedEntry> judged = Judged();
  // Two passes over one sorted list put the site's own first and the unsure after them, each group
  // by number of files; injected ones match neither.
  for (const FragmentLabel label : {FragmentLabel::SitesOwn, FragmentLabel::Unsure}) {
    for (const JudgedEntry& one : judged) {
      if (one.verdict.label != label) continue;
      const Entry& entry = *one.entry;
      const RemovedFragment& fragment = entry.fragment;
      std::string shown = ShownText(fragment.shown().substr(0, kDraftShown));
      if (fragment.kind != FragmentKind::Http && fragment.length > kDraftShown) shown += "...";
      // The shown text and name stand in comment lines, where a line break would end the comment
      // and leave the rest to be read as an entry.
      draft += "\n# " + std::string(FragmentKindName(fragment.kind)) + ", " +
               std::string(FragmentLabelName(label)) + " (" + ReasonList(one.verdict) + "), " +
               Plural(entry.files, "file", "files") + ", first " + ShownName(entry.paths.front()) +
               "\n#   " + shown + "\n" + (label == FragmentLabel::Unsure ? "# " : "") +
               fragment.sha256() + "\n";
    }
  }
  return draft;
}

// Judges afresh, so the counts match a draft only when no Add came between the two.
Census::DraftCounts Census::CountDraft() const {
  DraftCounts counts;
  for (const JudgedEntry& one : Judged()) {
    if (one.verdict.label == FragmentLabel::SitesOwn) ++counts.kept;
    if (one.verdict.label == FragmentLabel::Unsure) ++counts.unsure;
  }
  return counts;
}

}  // namespace carvemontrix
