// The --diff preview: each fragment a cleaning removes, at its offset in the text as it was
// before any removal, however many fragments and passes came before it.
#include "cli/report/fragment_preview.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <sstream>
#include <string>

#include "engine/html_page_cleaner.h"
#include "engine/text/memory_edit_buffer.h"
#include "engine/text/text_search.h"

namespace carvemontrix {
namespace {

// The preview of cleaning `page` with every kind of fragment removed.
std::string Preview(const std::string& page) {
  MemoryEditBuffer buffer;
  buffer.SetText(page);
  FragmentPreview preview;
  FragmentObserver* const observers[] = {&preview};
  preview.Begin();
  const CleaningOptions options;
  NoProgress progress;
  FileOutcome outcome;
  CleanHtmlPage({buffer, options, progress, outcome, {observers}});
  preview.End();
  return preview.text();
}

// Every fragment starts with its opening, which no earlier removal reaches into: each line's
// offset must lead to that opening in the page as it was.
TEST(FragmentPreview, EachOffsetLeadsToItsFragmentInThePageAsItWas) {
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const std::string pieces[] = {"<iframe src=http://a></iframe>",
                                "<script>s()</script>",
                                "<noscript>n</noscript>",
                                "http://",
                                "<p>text</p>",
                                "<script><iframe></iframe>",
                                "</script>",
                                "<NOSCRIPT><script>x</script>"};
  const std::regex line(R"(  (\d+)  (iframe|script|noscript|http)  .*)");
  for (int round = 0; round < 200; ++round) {
    std::string page = "<html>";
    for (int n = std::uniform_int_distribution<int>(0, 40)(random); n > 0; --n)
      page += pieces[std::uniform_int_distribution<int>(0, 7)(random)];
    std::istringstream lines(Preview(page));
    for (std::string shown; std::getline(lines, shown);) {
      std::smatch parts;
      ASSERT_TRUE(std::regex_match(shown, parts, line)) << shown;
      const std::size_t offset = std::stoul(parts[1]);
      const std::string kind = parts[2];
      const std::string opening = kind == "http" ? std::string("http://") : "<" + kind;
      ASSERT_LE(offset + opening.size(), page.size()) << shown << "\n" << page;
      EXPECT_TRUE(EqualIgnoringCase(page.data() + offset, opening.data(), opening.size()))
          << shown << "\n"
          << page;
    }
  }
}

// A page of tiny fragments would need many times its size for a line each: the preview keeps
// no more than the page's size, shows the first fragments whole and counts the rest.
TEST(FragmentPreview, KeepsNoMoreOfAPageThanItsSizeAndCountsWhatItLeavesOut) {
  std::string page = "<html>";
  constexpr std::size_t kScripts = 150000;  // 3 MB: past the least a preview keeps
  for (std::size_t i = 0; i < kScripts; ++i) page += "<script>a</script>http://";
  ASSERT_GT(page.size(), kPreviewAtLeast);
  const std::string preview = Preview(page);
  EXPECT_LE(preview.size(), page.size() + 200);
  std::istringstream lines(preview);
  std::size_t shown = 0;
  std::string last;
  for (std::string line; std::getline(lines, line); last = line) {
    if (line.rfind("  and ", 0) != 0) ++shown;
  }
  ASSERT_GT(shown, 1000u);
  const std::string counted = "  and " + std::to_string(2 * kScripts - shown) +
                              " more not shown: a preview keeps no more of a file than its size";
  EXPECT_EQ(last, counted);
  EXPECT_EQ(preview.find("  6  script  <html>[-<script>a</script>-]http://<script>a</sc"), 0u)
      << preview.substr(0, 200);
}

// A fragment is shown up to a limit, and an opening tag always up to its source, however long:
// what it leads to is what the owner reads it for.
TEST(FragmentPreview, ShowsAnOpeningTagUpToItsSource) {
  const std::string padding(200, 'p');
  const struct {
    std::string fragment;
    std::string shown;
  } cases[] = {
      {"<script data-x=\"" + padding + "\" src=\"http://a.example/x.js\"></script>",
       "[-<script data-x=\"" + padding + "\" src=\"http://a.example/x.js\"... (" +
           std::to_string(padding.size() + 55) + " bytes)-]"},
      {"<script>" + padding + "</script>", "[-<script>" + padding.substr(0, 88) + "... (" +
                                               std::to_string(padding.size() + 17) + " bytes)-]"},
      {"<iframe src=x></iframe>", "[-<iframe src=x></iframe>-]"},
  };
  for (const auto& c : cases) {
    const std::string preview = Preview("<html>" + c.fragment + "</html>");
    EXPECT_NE(preview.find(c.shown), std::string::npos) << preview;
  }
}

}  // namespace
}  // namespace carvemontrix
