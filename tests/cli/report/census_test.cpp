// The census: one entry per distinct fragment, counted once per file, most files first, its
// text shown up to a limit and named by the hash of the whole.
#include "cli/report/census.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>

#include "cli/backup/sha256.h"
#include "cli/keep_list.h"
#include "engine/fragment_removal.h"
#include "engine/text/memory_edit_buffer.h"

namespace carvemontrix {
namespace {

// The fragments a collector reports for removals at these places of `text`.
CollectedFragments Collect(const std::string& text,
                           const std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>>& at,
                           FragmentKind kind) {
  // Nothing is deleted from this buffer, so each start is an offset into `text` as the caller
  // wrote it, and two places may name equal fragments. Remove, further down, is the helper whose
  // offsets shift.
  MemoryEditBuffer buffer;
  buffer.SetText(text);
  FragmentCollector collector;
  collector.TextBegins(CleanedText::WholeFile, buffer);
  for (const auto& [start, length] : at) collector.FragmentRemoved({buffer, kind, start, length});
  return collector.Take();
}

// A text of `count` scripts each unlike the others, and where each stands.
struct ManyScripts {
  // The scripts stand end to end with nothing between them. The starts and lengths in `at` hold
  // while the text stays unedited, as in Collect.
  std::string text;
  std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> at;
};
ManyScripts DistinctScripts(std::size_t count) {
  ManyScripts many;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string script = "<script>" + std::to_string(i) + "</script>";
    // The place is taken before the script is appended, while the text's size is still the offset
    // where the script will begin. Script 0 is 18 bytes long and gives (0, 18), so script 1 gives
    // (18, 18).
    many.at.emplace_back(static_cast<std::ptrdiff_t>(many.text.size()),
                         static_cast<std::ptrdiff_t>(script.size()));
    many.text += script;
  }
  return many;
}

// The census's lines of an iframe: its kind, label, files, removals and hash, its text, why
// and where it was.
std::string IframeLines(const std::string& label, const std::string& counts,
                        const std::string& fragment, const std::string& why,
                        const std::string& paths) {
  // `counts` holds two columns, files and times, with the two spaces between them supplied by the
  // caller. The fragment is printed as given, so this suits short texts without line breaks: the
  // report shortens long ones and writes a line break as \n.
  return "  iframe  " + label + "  " + counts + "  " + Sha256Hex(fragment) + "\n    " + fragment +
         "\n    why: " + why + "\n    in " + paths + "\n";
}

TEST(Census, CountsEachFragmentOncePerFileAndRanksByFiles) {
  // Each iframe is 19 bytes: the first a at 0, then the x at 19, the second a at 20 and b at 39.
  const std::string page = "<iframe a></iframe>x<iframe a></iframe><iframe b></iframe>";
  Census census;
  // Two removals of the same text in one file make a count of 2 but a file count of 1.
  census.Add("one.html", Collect(page, {{0, 19}, {20, 19}}, FragmentKind::Iframe));
  census.Add("two.html", Collect(page, {{39, 19}}, FragmentKind::Iframe));
  census.Add("three.html", Collect(page, {{39, 19}}, FragmentKind::Iframe));
  // A file with nothing removed adds no fragment, and its name appears in no list of paths.
  census.Add("four.html", {});
  std::ostringstream text;
  census.WriteText(text);
  // Both fragments were removed twice in all, so the count cannot rank them. b comes first because
  // it was in two files and a in one, although a was added earlier.
  const std::string b = Sha256Hex("<iframe b></iframe>");
  const std::string a = Sha256Hex("<iframe a></iframe>");
  EXPECT_EQ(text.str(),
            "census: 2 distinct fragments (1 likely injected, 1 likely the site's own, 0 unsure)\n"
            "  iframe  likely the site's own  2 files  2 times  " +
                b +
                "\n    <iframe b></iframe>\n"
                "    why: inline code, in most pages\n"
                "    in two.html, three.html\n"
                "  iframe  likely injected  1 file  2 times  " +
                a +
                "\n    <iframe a></iframe>\n"
                "    why: at the first byte, inline code, in one page only\n"
                "    in one.html\n");
  EXPECT_EQ(census.Json(),
            "{\"distinct\": 2, \"fragments\": [{\"kind\": \"iframe\", \"text\": \"<iframe "
            "b></iframe>\", \"length\": 19, \"sha256\": \"" +
                b +
                "\", \"count\": 2, \"files\": 2, \"paths\": [\"two.html\", \"three.html\"], "
                "\"label\": \"likely the site's own\", \"reasons\": [\"inline code\", \"in most "
                "pages\"]}, {\"kind\": \"iframe\", \"text\": \"<iframe a></iframe>\", \"length\": "
                "19, \"sha256\": \"" +
                a +
                "\", \"count\": 2, \"files\": 1, \"paths\": [\"one.html\"], \"label\": \"likely "
                "injected\", \"reasons\": [\"at the first byte\", \"inline code\", \"in one page "
                "only\"]}]}");
}

TEST(Census, ShowsTheStartOfALongFragmentAndNamesTheFirstFiles) {
  // The whole is 318 bytes: 9 for the opening tag with its line break, 300 of filler and 9 for the
  // closing tag.
  const std::string script = "<script>\n" + std::string(300, 'x') + "</script>";
  Census census;
  for (int i = 0; i < 5; ++i)
    census.Add(
        "p" + std::to_string(i) + ".html",
        Collect(script, {{0, static_cast<std::ptrdiff_t>(script.size())}}, FragmentKind::Script));
  std::ostringstream text;
  census.WriteText(text);
  // The line break is one byte of the kCensusShown shown, though it prints as two characters,
  // which leaves kCensusShown - 9 for the filler. The hash and the 318 still speak of the whole
  // fragment. Three of the five paths are named and the other two are counted.
  EXPECT_EQ(text.str(),
            "census: 1 distinct fragment (1 likely injected, 0 likely the site's own, 0 unsure)\n"
            "  script  likely injected  5 files  5 times  " +
                Sha256Hex(script) + "\n    <script>\\n" + std::string(kCensusShown - 9, 'x') +
                "... (318 bytes)\n    why: at the first byte, inline code, in most pages\n"
                "    in p0.html, p1.html, p2.html and 2 more\n");
}

// A page of tiny scripts each unlike the others: what a census keeps of it stays within the
// page's size, the rest is counted, and a fragment already kept is still met as itself.
TEST(Census, ACollectorKeepsNoMoreOfAFileThanItsSize) {
  ManyScripts page = DistinctScripts(80000);  // about 1.4 MB: past the least a collector keeps
  // A smaller page would be measured against the collector's fixed minimum instead of its own
  // size, and the checks below would then prove nothing about the page's size.
  ASSERT_GT(page.text.size(), kCollectedAtLeast);
  page.at.push_back(page.at.front());  // the first script once more, after the limit
  const CollectedFragments collected = Collect(page.text, page.at, FragmentKind::Script);
  ASSERT_FALSE(collected.distinct.empty());
  // This sums the cost of the kept entries as the limit sees it: a fixed number of bytes for each
  // entry plus the text it shows.
  std::size_t kept = 0;
  for (const RemovedFragment& fragment : collected.distinct)
    kept += kCensusEntryBytes + fragment.shown().size();
  EXPECT_LE(kept, page.text.size());
  // The lower bound matters as much as the upper one, since a collector that kept a single entry
  // would pass the check above. One more entry with about 20 bytes of text must no longer fit.
  EXPECT_GT(kept + kCensusEntryBytes + 20, page.text.size()) << "it keeps as much as it may";
  // There were 80001 removals, but the repeated first script is matched to its kept entry. It
  // therefore adds neither a distinct fragment nor an unlisted one.
  EXPECT_EQ(collected.distinct.size() + collected.unlisted, 80000u);
  EXPECT_EQ(collected.distinct.front().shown(), "<script>0</script>");
}

TEST(Census, ARunsCensusKeepsNoMoreThanItMayAndSaysHowManyItLeftOut) {
  const std::string page = "<iframe a></iframe><iframe b></iframe><iframe c></iframe>";
  // Room for the first file's two fragments only.
  Census census(2 * (kCensusEntryBytes + 19 + 8));
  census.Add("one.html", Collect(page, {{0, 19}, {19, 19}}, FragmentKind::Iframe));
  CollectedFragments second = Collect(page, {{19, 19}, {38, 19}}, FragmentKind::Iframe);
  second.unlisted = 4;  // what the file's collector had no room for
  // b is already listed, so it gains a file and a count even though the room is used up; c would
  // need a new entry and is refused. With the 4 the file brought along, that makes the 5 left out.
  census.Add("two.html", second);
  std::ostringstream text;
  census.WriteText(text);
  // With two files in the census, the reasons say nothing of most pages or of one page only,
  // unlike in the first test with its larger run.
  EXPECT_EQ(
      text.str(),
      "census: 2 distinct fragments (1 likely injected, 1 likely the site's own, 0 unsure)\n" +
          IframeLines("likely the site's own", "2 files  2 times", "<iframe b></iframe>",
                      "inline code", "one.html, two.html") +
          IframeLines("likely injected", "1 file  1 time", "<iframe a></iframe>",
                      "at the first byte, inline code", "one.html") +
          "  and 5 more not listed: a census keeps no more of them than the size limit, nor "
          "more of one file than its size\n");
  // Searching backwards from position 0 can match at the start alone, so this is a test of the
  // prefix. The "unlisted" member appears here because something was left out; the first test's
  // JSON has none.
  EXPECT_EQ(census.Json().rfind("{\"distinct\": 2, \"unlisted\": 5, \"fragments\": [", 0), 0u)
      << census.Json();
}

// Removes the fragments at these places of `text` as a cleaner does, each told to the
// collector just before it goes: later places are in the text as the removals left it.
CollectedFragments Remove(
    const std::string& text,
    const std::vector<std::tuple<FragmentKind, std::ptrdiff_t, std::ptrdiff_t>>& at) {
  MemoryEditBuffer buffer;
  buffer.SetText(text);
  FragmentCollector collector;
  collector.TextBegins(CleanedText::WholeFile, buffer);
  for (const auto& [kind, start, length] : at) {
    // The collector is given a place in the buffer and not the text itself. After the deletion
    // that place would hold the bytes that followed the fragment, so this call has to come first.
    collector.FragmentRemoved({buffer, kind, start, length});
    buffer.SetSelectionStart(start);
    buffer.SetSelectionLength(length);
    buffer.DeleteSelection();
  }
  return collector.Take();
}

TEST(Census, EachLinkHostIsAnEntryOfItsOwnKeptByItsHash) {
  const std::string page =
      "<a href=\"http://Example.com/a\">a</a><a href='http://example.com/b'>b</a>"
      "<a href=http://other.org:8080/>c</a> http://";
  // Each search starts one byte past the previous match. The last link is found from the end of
  // the page, where no host follows it.
  const std::size_t first = page.find("http://"), second = page.find("http://", first + 1),
                    third = page.find("http://", second + 1), last = page.rfind("http://");
  const std::vector<std::tuple<FragmentKind, std::ptrdiff_t, std::ptrdiff_t>> at = {
      {FragmentKind::Http, first, 7},
      {FragmentKind::Http, second - 7, 7},
      {FragmentKind::Http, third - 14, 7},
      {FragmentKind::Http, last - 21, 7}};
  const std::vector<RemovedFragment> fragments = Remove(page, at).distinct;
  // Four removals give three entries. Example.com and example.com become one host in lower case
  // with a count of 2, and other.org is named without its port.
  ASSERT_EQ(fragments.size(), 3u);
  EXPECT_EQ(fragments[0].shown(), "http://example.com");
  EXPECT_EQ(fragments[0].sha256(), Sha256Hex("http://example.com"));
  EXPECT_EQ(fragments[0].count, 2u);
  EXPECT_EQ(fragments[1].shown(), "http://other.org");
  EXPECT_EQ(fragments[1].count, 1u);
  EXPECT_EQ(fragments[2].shown(), "http://");  // a link to no host is named as it stands

  Census census;
  census.Add("p.html", {fragments, 0});
  const std::string json = census.Json();
  EXPECT_NE(json.find("{\"kind\": \"http\", \"text\": \"http://example.com\", \"host\": "
                      "\"example.com\", \"length\": 7, \"sha256\": \"" +
                      Sha256Hex("http://example.com") + "\", \"count\": 2, \"files\": 1"),
            std::string::npos)
      << json;
  std::ostringstream text;
  census.WriteText(text);
  EXPECT_NE(text.str().find("  http  unsure  1 file  2 times  " + Sha256Hex("http://example.com") +
                            "\n    http://example.com\n    why: foreign host\n"),
            std::string::npos)
      << text.str();

  // The hash keeps every link to that host, in any case, and no other.
  std::string error;
  const std::optional<KeepList> list = KeepList::Parse(Sha256Hex("http://example.com"), error);
  ASSERT_TRUE(list) << error;
  const struct {
    std::string_view behind;
    bool kept;
  } cases[] = {{"example.com/x", true},
               {"EXAMPLE.com\"", true},
               {"example.com.evil.org/", false},
               {"www.example.com/", false},
               {"other.org", false}};
  for (const auto& c : cases)
    EXPECT_EQ(list->Keeps(FragmentKind::Http, c.behind), c.kept) << c.behind;
}

TEST(Census, ShowsAnOpeningTagUpToItsSourceHoweverLong) {
  // At this length the source or link address begins beyond the usual limit, so a plain cut at
  // kCensusShown bytes would hide where the fragment leads.
  const std::string attributes(300, 'a');
  const struct {
    std::string fragment;
    std::string shown;
  } cases[] = {
      {"<script data-x=\"" + attributes + "\" src=\"http://a.example/x.js\"></script>",
       "<script data-x=\"" + attributes + "\" src=\"http://a.example/x.js\""},
      {"<iframe style=" + attributes + " src=//a.example/f width=1></iframe>",
       "<iframe style=" + attributes + " src=//a.example/f"},
      {"<noscript><a title=\"" + attributes + "\" href='http://a.example/'>",
       "<noscript><a title=\"" + attributes + "\" href='http://a.example/'"},
      {"<script>" + attributes + "</script>", "<script>" + attributes.substr(0, kCensusShown - 8)},
      {"<script src=x.js></script>", "<script src=x.js></script>"},
  };
  // All the cases are collected as scripts, even the iframe and the noscript, so the shown part
  // depends on the text and not on the kind. It ends right after the address with its closing
  // quote; without an address the usual limit applies, and a short fragment is shown whole.
  for (const auto& c : cases) {
    const std::vector<RemovedFragment> fragments =
        Collect(c.fragment, {{0, static_cast<std::ptrdiff_t>(c.fragment.size())}},
                FragmentKind::Script)
            .distinct;
    ASSERT_EQ(fragments.size(), 1u);
    EXPECT_EQ(fragments[0].shown(), c.shown);
  }
}

TEST(Census, SaysWhereInThePageAFragmentStood) {
  const std::string top = "<script>a()</script>";
  const std::string page = top +
                           "<!DOCTYPE html><html><body><p>x</p><script>b()</script></body>"
                           "</html>\n<script>c()</script>";
  // These are offsets in the untouched page. Each script is 20 bytes, so b is removed at 20 less
  // and c at 40 less.
  const std::size_t b = page.find("<script>b"), c = page.find("<script>c");
  const std::vector<RemovedFragment> fragments =
      Remove(page, {{FragmentKind::Script, 0, 20},
                    {FragmentKind::Script, static_cast<std::ptrdiff_t>(b - 20), 20},
                    {FragmentKind::Script, static_cast<std::ptrdiff_t>(c - 40), 20}})
          .distinct;
  ASSERT_EQ(fragments.size(), 3u);
  // The first script is at byte 0 and ahead of the doctype, so it has both marks. The second is
  // inside the body and has none, and the third follows the closing html tag.
  const struct {
    bool firstByte, beforePage, afterPage;
  } places[] = {{true, true, false}, {false, false, false}, {false, false, true}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fragments[i].place.firstByte, places[i].firstByte);
    EXPECT_EQ(fragments[i].place.beforePage, places[i].beforePage);
    EXPECT_EQ(fragments[i].place.afterPage, places[i].afterPage);
  }
}

// Around the page of an archive rebuilt for the last pass stand its headers: nothing there is
// before or after a page.
TEST(Census, AnArchivesHeadersAreNoPlaceBeforeThePage) {
  const std::string archive = "Content-Location: http://www.example.com/\r\n\r\n<html></html>";
  MemoryEditBuffer buffer;
  buffer.SetText(archive);
  FragmentCollector collector;
  // The same bytes and the same link, 18 bytes in behind "Content-Location: ", go through one
  // collector twice. The kind of text announced to TextBegins is all that differs, so it alone
  // decides whether the link counts as before the page.
  for (const CleanedText text : {CleanedText::RebuiltArchive, CleanedText::WholeFile}) {
    collector.TextBegins(text, buffer);
    collector.FragmentRemoved({buffer, FragmentKind::Http, 18, 7});
    const std::vector<RemovedFragment> fragments = collector.Take().distinct;
    ASSERT_EQ(fragments.size(), 1u);
    EXPECT_EQ(fragments[0].place.beforePage, text == CleanedText::WholeFile);
  }
}

TEST(Census, SaysWhichLinksStandInABlockOutOfSight) {
  const struct {
    std::string before;  // the text before the link
    bool hidden;
  } cases[] = {
      {"<div style=\"display:none\"><a href=\"", true},
      {"<DIV STYLE='position:absolute; LEFT: -3000px'><a href='http://b.example'>b</a> <a href='",
       true},
      {"<span style=\"visibility:hidden\">" + std::string(400, 'x') + "<a href=\"", true},
      {"<div style=\"display:none\">menu</div><a href=\"", false},
      {"<div style=\"display:none\">" + std::string(600, 'x') + "<a href=\"", false},
      {"<p style=\"color:red\"><a href=\"", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    // `before` stops where the address begins, so its size is the link's offset. The empty case
    // puts the link at byte 0, with nothing to look back at.
    const std::string page = c.before + "http://a.example/\">a</a>";
    const std::vector<RemovedFragment> fragments =
        Remove(page, {{FragmentKind::Http, static_cast<std::ptrdiff_t>(c.before.size()), 7}})
            .distinct;
    ASSERT_EQ(fragments.size(), 1u);
    EXPECT_EQ(fragments[0].place.hiddenLink, c.hidden);
  }
}

// Links one after the other in a pass: each answer stands for the text between them too.
TEST(Census, FollowsABlockOutOfSightFromLinkToLink) {
  const std::string page =
      "<p><a href=\"http://a.example/\">a</a></p><div style=\"display: none\"><a "
      "href=\"http://b.example/\">b</a> <a href=\"http://c.example/\">c</a></div><a "
      "href=\"http://d.example/\">d</a><span style='left:-999px'><a href='http://e.example'>";
  std::vector<std::tuple<FragmentKind, std::ptrdiff_t, std::ptrdiff_t>> at;
  std::ptrdiff_t removed = 0;
  // The search runs over the untouched page while `removed` counts the bytes already gone from the
  // buffer. The second link is found at 76 and removed at 69.
  for (std::size_t found = page.find("http://"); found != std::string::npos;
       found = page.find("http://", found + 1), removed += 7)
    at.emplace_back(FragmentKind::Http, static_cast<std::ptrdiff_t>(found) - removed, 7);
  const std::vector<RemovedFragment> fragments = Remove(page, at).distinct;
  ASSERT_EQ(fragments.size(), 5u);
  // The second and third links share the open div, the fourth comes after it is closed, and the
  // fifth is in a span moved off to the left. Each has a host of its own, since links to one host
  // would merge into a single entry.
  const bool hidden[] = {false, true, true, false, true};
  for (std::size_t i = 0; i < 5; ++i)
    EXPECT_EQ(fragments[i].place.hiddenLink, hidden[i]) << fragments[i].shown();
}

// The draft lists the site's own fragments to keep and the unsure ones commented out, never
// a likely injected one; the keep-list read from it keeps exactly the first.
TEST(Census, DraftsAKeepListOfTheSitesOwnFragments) {
  // These three differ in what the label rests on: inline code, a foreign host, and a foreign host
  // in a frame of width 0. All of them are in each of the four files, so how widely they are
  // spread cannot tell them apart.
  const std::string own = "<script>menu()</script>";
  const std::string unsure = "<iframe src=\"http://partner.example/\"></iframe>";
  const std::string injected = "<iframe src=\"http://a.example/\" width=0></iframe>";
  const std::string page = "<html><body>" + own + unsure + injected + "</body></html>";
  Census census;
  for (int i = 0; i < 4; ++i) {
    MemoryEditBuffer buffer;
    buffer.SetText(page);
    FragmentCollector collector;
    // Nothing is deleted between the calls, so offsets found in `page` hold for all three.
    // Comparing the pointers picks the kind: the first fragment is a script and the other two are
    // iframes.
    for (const std::string* fragment : {&own, &unsure, &injected})
      collector.FragmentRemoved({buffer,
                                 fragment == &own ? FragmentKind::Script : FragmentKind::Iframe,
                                 static_cast<std::ptrdiff_t>(page.find(*fragment)),
                                 static_cast<std::ptrdiff_t>(fragment->size())});
    census.Add("site/p" + std::to_string(i) + ".html", collector.Take());
  }
  const std::string draft = census.KeepDraft();
  // The hash stands alone on its line, which makes it an active line of the keep-list. The
  // description and the text above it are comments.
  EXPECT_NE(draft.find("\n# script, likely the site's own (inline code, in most pages), 4 files, "
                       "first site/p0.html\n#   <script>menu()</script>\n" +
                       Sha256Hex(own) + "\n"),
            std::string::npos)
      << draft;
  // Here the hash is behind a # too, so the line has no effect until someone removes the mark.
  EXPECT_NE(draft.find("\n# iframe, unsure (foreign host, in most pages), 4 files, first "
                       "site/p0.html\n#   <iframe src=\"http://partner.example/\"></iframe>\n# " +
                       Sha256Hex(unsure) + "\n"),
            std::string::npos)
      << draft;
  EXPECT_EQ(draft.find(Sha256Hex(injected)), std::string::npos) << draft;
  EXPECT_EQ(census.CountDraft().kept, 1u);
  EXPECT_EQ(census.CountDraft().unsure, 1u);
  std::string error;
  // Reading the draft back shows that it is a valid keep-list as written, with the fragments'
  // texts in its comments causing no error.
  const std::optional<KeepList> list = KeepList::Parse(draft, error);
  ASSERT_TRUE(list) << error;
  EXPECT_TRUE(list->Keeps(FragmentKind::Script, own));
  EXPECT_FALSE(list->Keeps(FragmentKind::Iframe, unsure));
  EXPECT_FALSE(list->Keeps(FragmentKind::Iframe, injected));
}

}  // namespace
}  // namespace carvemontrix
