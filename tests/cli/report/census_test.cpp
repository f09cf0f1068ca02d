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
std::vector<RemovedFragment> Collect(
    const std::string& text, const std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>>& at,
    FragmentKind kind) {
  MemoryEditBuffer buffer;
  buffer.SetText(text);
  FragmentCollector collector(buffer);
  for (const auto& [start, length] : at) collector.FragmentRemoved(kind, start, length);
  return collector.Take();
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
  EXPECT_EQ(text.str(),
            "census: 2 distinct fragments\n"
            "  iframe  2 files  " +
                b +
                "\n    <iframe b></iframe>\n"
                "    in two.html, three.html\n"
                "  iframe  1 file  " +
                a +
                "\n    <iframe a></iframe>\n"
                "    in one.html\n");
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

}  // namespace
}  // namespace carvemontrix
