// The removal passes judged by a WHATWG parser over pages made of the pieces real pages and
// their injections are made of, in every order: after the passes the parser finds none of their
// elements, and the page shows the words it showed outside them, no fewer and no more. SVG and
// MathML have cases of their own in the removal tests: this parser reads them by an older
// standard.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/fragment_removal.h"
#include "engine/html_page_cleaner.h"
#include "engine/text/memory_edit_buffer.h"
#include "tests/support/browser_judge.h"

namespace carvemontrix::test {
namespace {

// Text, tags and markup of real pages, the shapes of injections, and half-made markup that
// leaves the tokenizer in a state the next piece must be read in.
constexpr const char* kPieces[] = {
    "alpha ",
    "beta",
    " gamma\n",
    "a < b ",
    "x&amp;y ",
    "<",
    ">",
    "\"",
    "'",
    "=",
    "/",
    "-",
    "<p>",
    "</p>",
    "<div class=\"a>b\">",
    "</div>",
    "<a href='/x'>",
    "</a>",
    "<b>",
    "<br/>",
    "<img src=x alt=\"<script>\">",
    "<textarea>",
    "</textarea>",
    "<title>",
    "</title>",
    "<style>",
    "</style>",
    "<code>",
    "</code>",
    "<xmp>",
    "</xmp>",
    "<table>",
    "<td>",
    "<!--",
    "-->",
    "<!-- <script -->",
    "<!-->",
    "<!DOCTYPE html>",
    "<?php x ?>",
    "</ x>",
    "<![CDATA[",
    "]]>",
    "<script>",
    "</script>",
    "<SCRIPT src=http://evil/x.js>",
    "</script >",
    "</SCRIPT/>",
    "</script\n>",
    "<script>document.write(\"<script src=a.js><\\/script>\")</script>",
    "<script>w('<scr'+'ipt></scr'+'ipt>')</script>",
    "<script><!--",
    "<script><!--<script>x",
    "<iframe src=http://e width=0>",
    "</iframe>",
    "</IFRAME >",
    "<iframe/src=x>",
    "<iframes>",
    "<noscript>",
    "</noscript>",
    "<noscript><iframe src=gtm></iframe></noscript>",
    "<scripts>",
    "<script</p>",
    "http://",
    "ht",
    "tp://x",
    "<ifr",
    "ame>",
    "</scr",
    "ipt>",
    "--",
};

// The page cleaner's result with every removal on.
std::string CleanedPage(const std::string& page) {
  MemoryEditBuffer buffer;
  buffer.SetText(page);
  const CleaningOptions options;
  NoProgress progress;
  FileOutcome outcome;
  CleanHtmlPage({buffer, options, progress, outcome});
  return buffer.GetText();
}

TEST(BrowserView, AfterThePassesNoElementIsLeftAndTheShownWordsStay) {
  std::mt19937 random(20270102);
  std::uniform_int_distribution<std::size_t> pieceCount(1, 24);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::size_t judged = 0;
  for (int round = 0; round < 4000; ++round) {
    // In the body, where a noscript's text is the noscript's own.
    std::string page = "<!DOCTYPE html><body>";
    for (std::size_t n = pieceCount(random); n > 0; --n) page += kPieces[piece(random)];
    MemoryEditBuffer buffer;
    const JudgedRemoval removal = JudgeElementRemoval(buffer, page);
    EXPECT_TRUE(removal.judged) << page;
    EXPECT_EQ(removal.elementsLeft, 0u) << page;
    EXPECT_TRUE(removal.wordsKept) << page << "\n->\n" << removal.cleaned;
    if (removal.wordsJudged) ++judged;
    // The page cleaner removes "http://" too, which may join text into a tag.
    const BrowserView afterCleaner = ViewAsBrowser(CleanedPage(page));
    EXPECT_EQ(afterCleaner.iframes + afterCleaner.scripts + afterCleaner.noscripts, 0u) << page;
  }
  // Most pages are judged on their words too.
  EXPECT_GT(judged, 2000u);
}

// Each shape of the removal tests, judged the same way.
TEST(BrowserView, TheShapesOfRealPagesComeOutClean) {
  const char* pages[] = {
      "<p>news</p><script>document.write(\"<script src=ad.js><\\/script>\")</script><p>more</p>"
      "<script src=http://evil/x.js></script><p>end</p>",
      "<!-- <script --><p>a</p><script>evil()</script><p>b</p>",
      "<p>a</p><script>x</script ><p>b</p><SCRIPT>y</SCRIPT/><p>c</p>",
      "<p>shop</p><iframe src=http://evil width=0 height=0><p>hidden by the iframe</p>",
      "<script><!--</script><p>text</p>",
      "<p>a</p><!-- <iframe src=x></iframe> --><iframe src=http://evil></iframe ><p>b</p>",
  };
  for (const char* page : pages) {
    MemoryEditBuffer buffer;
    const JudgedRemoval removal = JudgeElementRemoval(buffer, page);
    EXPECT_EQ(removal.elementsLeft, 0u) << page;
    EXPECT_TRUE(removal.wordsJudged) << page;
    EXPECT_TRUE(removal.wordsKept) << page << "\n->\n" << removal.cleaned;
  }
}

}  // namespace
}  // namespace carvemontrix::test
