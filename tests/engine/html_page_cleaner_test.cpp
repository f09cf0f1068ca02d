// The HTML page cleaner: marker test, removal order, milestones and the appended marker.
#include "engine/html_page_cleaner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fragment_removal.h"
#include "tests/support/recorded_progress.h"
#include "tests/support/test_buffers.h"

namespace carvemontrix::test {
namespace {

const std::string kMarker(CleanedMarker);

class PageCleaner : public BufferTest {
 protected:
  // Cleans `page` with the current options and returns the text afterwards.
  std::string Clean(const std::string& page) {
    Put(page);
    outcome_ = {};
    progress_.values.clear();
    CleanHtmlPage({*buffer_, options_, progress_, outcome_});
    return Text();
  }

  CleaningOptions options_;
  FileOutcome outcome_;
  RecordedProgress progress_;
};

TEST_P(PageCleaner, WorkedExample) {
  const std::string page =
      "<html><iframe src=a></iframe><script>s</script><noscript>n</noscript>"
      "<a href=http://b>l</a></html>";
  ASSERT_EQ(page.size(), 98u);
  const std::string cleaned = Clean(page);
  EXPECT_EQ(cleaned, "<html><a href=b>l</a></html><!--Carvemontrix-->");
  EXPECT_EQ(cleaned.size(), 47u);
  EXPECT_EQ(outcome_.result, CleaningResult::Cleaned);
  EXPECT_EQ(progress_.values, (std::vector<int>{25, 60, 100}));
  EXPECT_EQ(outcome_.removed.iframe, 1u);
  EXPECT_EQ(outcome_.removed.script, 1u);
  EXPECT_EQ(outcome_.removed.noscript, 1u);
  EXPECT_EQ(outcome_.removed.http, 1u);

  EXPECT_EQ(Clean(cleaned), cleaned);
  EXPECT_EQ(outcome_.result, CleaningResult::AlreadyCleaned);
  EXPECT_TRUE(progress_.values.empty());
}

// Many infected pages begin with the injection: an iframe put before <!DOCTYPE, a skimmer
// script saved as the whole page.
TEST_P(PageCleaner, PageThatBeginsWithItsInjectionLosesIt) {
  const struct {
    std::string page;
    std::string cleaned;
    FragmentCounts removed;
  } cases[] = {
      {"<iframe src=http://evil></iframe><!DOCTYPE html>\r\n<html>x</html>",
       "<!DOCTYPE html>\r\n<html>x</html><!--Carvemontrix-->",
       {.iframe = 1}},
      {"<script>skim()</script>", "<!--Carvemontrix-->", {.script = 1}},
      {"<noscript><img src=t></noscript><p>x</p>", "<p>x</p><!--Carvemontrix-->", {.noscript = 1}},
      {"http://evil/<p>x</p>", "evil/<p>x</p><!--Carvemontrix-->", {.http = 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Clean(c.page), c.cleaned) << c.page;
    EXPECT_EQ(outcome_.result, CleaningResult::Cleaned) << c.page;
    EXPECT_EQ(outcome_.removed.iframe, c.removed.iframe) << c.page;
    EXPECT_EQ(outcome_.removed.script, c.removed.script) << c.page;
    EXPECT_EQ(outcome_.removed.noscript, c.removed.noscript) << c.page;
    EXPECT_EQ(outcome_.removed.http, c.removed.http) << c.page;
  }
}

// A page of `length` characters with the marker starting at `at`.
std::string MarkedAt(std::size_t length, std::size_t at) {
  std::string page(length, 'y');
  page.replace(at, CleanedMarker.size(), CleanedMarker);
  return page;
}

TEST_P(PageCleaner, MarkerCountsWhereverItStands) {
  // The last 4 KiB of a long page are looked at first, the rest after.
  constexpr std::size_t kTailStart = 5000 - 4096;
  const struct {
    std::string page;
    bool alreadyCleaned;
  } cases[] = {
      {"x<!--Carvemontrix-->" + std::string(20, 'y'), true},
      {"x<!--Carvemontrix-->" + std::string(21, 'y'), true},
      {"<html>x<!--CARVEMONTRIX--> and more text after the marker</html>", true},
      // At the very first character, on a short page and on a long one.
      {"<!--Carvemontrix--> a page that holds no other occurrence of it", true},
      {"<!--carvemontrix-->", true},
      {"<!--Carvemontrix-->" + std::string(5000, 'y'), true},
      {"<!--Carvemon", false},
      {"", false},
      // A page of some kilobytes: the marker near its end, or far before its end.
      {std::string(5000, 'y') + "<!--Carvemontrix-->\n", true},
      {"x<!--Carvemontrix-->" + std::string(5000, 'y'), true},
      {std::string(5000, 'y'), false},
      // Around where the tail begins: at its start, across it, just before it.
      {MarkedAt(5000, kTailStart), true},
      {MarkedAt(5000, kTailStart - 1), true},
      {MarkedAt(5000, kTailStart - MarkerPrefix.size()), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Clean(c.page), c.alreadyCleaned ? c.page : c.page + kMarker) << c.page.substr(0, 60);
    EXPECT_EQ(outcome_.result == CleaningResult::AlreadyCleaned, c.alreadyCleaned)
        << c.page.substr(0, 60);
  }
}

// A page that was nothing but its injection is cleaned to the marker alone; the next run leaves
// it as it is, as it leaves the pages earlier versions grew one marker a run.
TEST_P(PageCleaner, APageCleanedToTheMarkerAloneStaysSo) {
  const std::string twice = kMarker + kMarker;
  for (const std::string& page : {std::string("<script>skim()</script>"), kMarker, twice}) {
    const std::string cleaned = Clean(page);
    const std::string again = Clean(cleaned);
    EXPECT_EQ(outcome_.result, CleaningResult::AlreadyCleaned) << page;
    EXPECT_EQ(again, cleaned) << page;
  }
  EXPECT_EQ(Clean("<script>skim()</script>"), kMarker);
}

TEST_P(PageCleaner, OptionsDecideRemovalsAndMilestones) {
  const std::string page = "<p><iframe></iframe><script></script>http://x</p>";
  options_ = {.removeIframes = false,
              .removeHttp = false,
              .removeScripts = false,
              .keepOldFile = false,
              .allowRepeatedProcessing = false};
  EXPECT_EQ(Clean(page), page + "<!--Carvemontrix-->");
  EXPECT_EQ(progress_.values, (std::vector<int>{25, 100}));

  options_ = {};
  options_.removeScripts = false;
  EXPECT_EQ(Clean(page), "<p><script></script>x</p><!--Carvemontrix-->");
  EXPECT_EQ(progress_.values, (std::vector<int>{25, 100}));
}

TEST_P(PageCleaner, RepeatedProcessingCleansAgainWithoutASecondMarker) {
  options_.allowRepeatedProcessing = true;
  EXPECT_EQ(Clean("<p>http://a</p><!--Carvemontrix-->"), "<p>a</p><!--Carvemontrix-->");
  EXPECT_EQ(outcome_.result, CleaningResult::Cleaned);
}

TEST_P(PageCleaner, MarkerFollowsATrailingLineBreak) {
  EXPECT_EQ(Clean("<p>x</p>\r\n"), "<p>x</p>\r\n<!--Carvemontrix-->");
}

// Answers that the cleaning is to stop from its `asksBefore`+1-th ask on.
class StopsAfter final : public ProgressIndicator {
 public:
  explicit StopsAfter(int asksBefore) : asksLeft_(asksBefore) {}
  void SetProgress(int) override {}
  bool StopRequested() override { return asksLeft_-- <= 0; }

 private:
  int asksLeft_;
};

// A cleaning asked to stop ends its passes where they stand, asking every so many fragments,
// and says so: the half-cleaned text is not to be written.
TEST_P(PageCleaner, AStopAskedWhileCleaningEndsThePassesWhereTheyStand) {
  constexpr std::size_t kScripts = 3000;
  std::string page = "<p>";
  for (std::size_t i = 0; i < kScripts; ++i) page += "<script>s</script>http://";
  const struct {
    int asksBefore;
    std::size_t scripts;
    std::size_t http;
    bool stopped;
  } cases[] = {
      {0, 0, 0, true},                            // before the first fragment
      {1, kFragmentsBetweenStopChecks, 0, true},  // at the second look
      {1000, kScripts, kScripts, false},          // never
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asksBefore);
    Put(page);
    FileOutcome outcome;
    StopsAfter progress(c.asksBefore);
    CleanHtmlPage({*buffer_, options_, progress, outcome});
    EXPECT_EQ(outcome.stopped, c.stopped);
    EXPECT_EQ(outcome.removed.script, c.scripts);
    EXPECT_EQ(outcome.removed.http, c.http);
  }
}

CARVEMONTRIX_INSTANTIATE_FOR_BUFFERS(PageCleaner);

}  // namespace
}  // namespace carvemontrix::test
