// The census: one entry per distinct fragment, counted once per file, most files first, its
// text shown up to a limit and named by the hash of the whole.
#include "cli/report/census.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/backup/sha256.h"
#include "engine/text/memory_edit_buffer.h"

namespace carvemontrix {
namespace {

// The fragments a collector reports for removals at these places of `text`.
CollectedFragments Collect(const std::string& text,
                           const std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>>& at,
                           FragmentKind kind) {
  MemoryEditBuffer buffer;
  buffer.SetText(text);
  FragmentCollector collector(buffer);
  collector.TextBegins(CleanedText::WholeFile);
  for (const auto& [start, length] : at) collector.FragmentRemoved(kind, start, length);
  return collector.Take();
}

// A text of `count` scripts each unlike the others, and where each stands.
struct ManyScripts {
  std::string text;
  std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> at;
};
ManyScripts DistinctScripts(std::size_t count) {
  ManyScripts many;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string script = "<script>" + std::to_string(i) + "</script>";
    many.at.emplace_back(static_cast<std::ptrdiff_t>(many.text.size()),
                         static_cast<std::ptrdiff_t>(script.size()));
    many.text += script;
  }
  return many;
}

// The census's lines of an iframe: its kind, files and hash, its text, and where it was.
std::string IframeLines(const std::string& files, const std::string& fragment,
                        const std::string& paths) {
  return "  iframe  " + files + "  " + Sha256Hex(fragment) + "\n    " + fragment + "\n    in " +
         paths + "\n";
}

TEST(Census, CountsEachFragmentOncePerFileAndRanksByFiles) {
  const std::string page = "<iframe a></iframe>x<iframe a></iframe><iframe b></iframe>";
  Census census;
  census.Add("one.html", Collect(page, {{0, 19}, {20, 19}}, FragmentKind::Iframe));
  census.Add("two.html", Collect(page, {{39, 19}}, FragmentKind::Iframe));
  census.Add("three.html", Collect(page, {{39, 19}}, FragmentKind::Iframe));
  census.Add("four.html", {});
  std::ostringstream text;
  census.WriteText(text);
  const std::string b = Sha256Hex("<iframe b></iframe>");
  const std::string a = Sha256Hex("<iframe a></iframe>");
  EXPECT_EQ(text.str(), "census: 2 distinct fragments\n" +
                            IframeLines("2 files", "<iframe b></iframe>", "two.html, three.html") +
                            IframeLines("1 file", "<iframe a></iframe>", "one.html"));
  EXPECT_EQ(census.Json(),
            "{\"distinct\": 2, \"fragments\": [{\"kind\": \"iframe\", \"text\": \"<iframe "
            "b></iframe>\", \"length\": 19, \"sha256\": \"" +
                b +
                "\", \"files\": 2, \"paths\": [\"two.html\", \"three.html\"]}, {\"kind\": "
                "\"iframe\", \"text\": \"<iframe a></iframe>\", \"length\": 19, \"sha256\": \"" +
                a + "\", \"files\": 1, \"paths\": [\"one.html\"]}]}");
}

TEST(Census, ShowsTheStartOfALongFragmentAndNamesTheFirstFiles) {
  const std::string script = "<script>\n" + std::string(300, 'x') + "</script>";
  Census census;
  for (int i = 0; i < 5; ++i)
    census.Add(
        "p" + std::to_string(i) + ".html",
        Collect(script, {{0, static_cast<std::ptrdiff_t>(script.size())}}, FragmentKind::Script));
  std::ostringstream text;
  census.WriteText(text);
  EXPECT_EQ(text.str(), "census: 1 distinct fragment\n  script  5 files  " + Sha256Hex(script) +
                            "\n    <script>\\n" + std::string(kCensusShown - 9, 'x') +
                            "... (318 bytes)\n    in p0.html, p1.html, p2.html and 2 more\n");
}

// A page of tiny scripts each unlike the others: what a census keeps of it stays within the
// page's size, the rest is counted, and a fragment already kept is still met as itself.
TEST(Census, ACollectorKeepsNoMoreOfAFileThanItsSize) {
  ManyScripts page = DistinctScripts(80000);  // about 1.4 MB: past the least a collector keeps
  ASSERT_GT(page.text.size(), kCollectedAtLeast);
  page.at.push_back(page.at.front());  // the first script once more, after the limit
  const CollectedFragments collected = Collect(page.text, page.at, FragmentKind::Script);
  ASSERT_FALSE(collected.distinct.empty());
  std::size_t kept = 0;
  for (const RemovedFragment& fragment : collected.distinct)
    kept += kCensusEntryBytes + fragment.shown.size();
  EXPECT_LE(kept, page.text.size());
  EXPECT_GT(kept + kCensusEntryBytes + 20, page.text.size()) << "it keeps as much as it may";
  EXPECT_EQ(collected.distinct.size() + collected.unlisted, 80000u);
  EXPECT_EQ(collected.distinct.front().shown, "<script>0</script>");
}

TEST(Census, ARunsCensusKeepsNoMoreThanItMayAndSaysHowManyItLeftOut) {
  const std::string page = "<iframe a></iframe><iframe b></iframe><iframe c></iframe>";
  // Room for the first file's two fragments only.
  Census census(2 * (kCensusEntryBytes + 19 + 8));
  census.Add("one.html", Collect(page, {{0, 19}, {19, 19}}, FragmentKind::Iframe));
  CollectedFragments second = Collect(page, {{19, 19}, {38, 19}}, FragmentKind::Iframe);
  second.unlisted = 4;  // what the file's collector had no room for
  census.Add("two.html", second);
  std::ostringstream text;
  census.WriteText(text);
  EXPECT_EQ(text.str(),
            "census: 2 distinct fragments\n" +
                IframeLines("2 files", "<iframe b></iframe>", "one.html, two.html") +
                IframeLines("1 file", "<iframe a></iframe>", "one.html") +
                "  and 5 more not listed: a census keeps no more of them than the size limit, nor "
                "more of one file than its size\n");
  EXPECT_EQ(census.Json().rfind("{\"distinct\": 2, \"unlisted\": 5, \"fragments\": [", 0), 0u)
      << census.Json();
}

}  // namespace
}  // namespace carvemontrix
