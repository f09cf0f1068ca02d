// The removal passes judged by a WHATWG parser over pages made of the pieces real pages and
// their injections are made of, in every order: after the passes the parser finds none of their
// elements, and the page shows the words it showed outside them, no fewer and no more.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/fragment_removal.h"
#include "engine/html_page_cleaner.h"
#include "engine/memory_edit_buffer.h"
#include "tests/support/browser_judge.h"

namespace carvemontrix::test {
namespace {

// Text, tags and markup of real pages, the shapes of injections, and half-made markup that
// leaves the tokenizer in a state the next piece must be read in.
constexpr const char* kPieces[] = {
    "alpha ", "beta", " gamma\n", "a < b ", "x&amp;y ", "<", ">", "\"", "'", "=", "/", "-",
    "<p>", "</p>", "<div class=\"a>b\">", "</div>", "<a href='/x'>", "</a>", "<b>", "<br/>",
    "<img src=x alt=\"<script>\">", "<textarea>", "</textarea>", "<title>", "</title>",
    "<style>", "</style>", "<code>", "</code>", "<xmp>", "</xmp>", "<table>", "<td>",
    "<!--", "-->", "<!-- <script -->", "<!-->", "<!DOCTYPE html>", "<?php x ?>", "</ x>",
    "<![CDATA[", "]]>", "<script>", "</script>", "<SCRIPT src=http://evil/x.js>", "</script >",
    "</SCRIPT/>", "</script\n>", "<script>document.write(\"<script src=a.js><\\/script>\")</script>",
    "<script>w('<scr'+'ipt></scr'+'ipt>')</script>", "<script><!--", "<script><!--<script>x",
    "<iframe src=http://e width=0>", "</iframe>", "</IFRAME >", "<iframe/src=x>", "<iframes>",
    "<noscript>", "</noscript>", "<noscript><iframe src=gtm></iframe></noscript>",
    "<svg><path d=\"M0\"/><script href=\"y\"/></svg>", "<svg><iframe src='e'/></svg>",
    "<math><mi>z</mi></math>", "<scripts>", "<script</p>", "http://", "ht", "tp://x", "<ifr",
    "ame>", "</scr", "ipt>", "--",
};

struct Removal {
  std::string text;
  bool behindLessThan = false;  // the fragment began right behind a "<"
};

// The page cleaner's passes over `page`, with each fragment as it was removed.
std::string Clean(const std::string& page, std::vector<Removal>& removals) {
  MemoryEditBuffer buffer;
  buffer.SetText(page);
  RemovalHooks hooks;
  hooks.removing = [&](FragmentKind, Position start, Position length) {
    removals.push_back({buffer.TextRange(start, start + length),
                        start > 0 && buffer.TextRange(start - 1, start) == "<"});
  };
  RemoveElements(buffer, {.iframes = true, .scripts = true, .noscripts = true}, &hooks);
  return buffer.GetText();
}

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

// Where the passes follow the rules a browser does not: a script that holds a further
// "<script" is ended by count, and a "<" that stood before a removed fragment now stands before
// the text behind it, which it may open as a tag.
bool FollowsTheCount(const std::vector<Removal>& removals) {
  for (const Removal& removal : removals) {
    std::string folded = removal.text.substr(1);
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (removal.behindLessThan || folded.find("<script") != std::string::npos) return true;
  }
  return false;
}

// A noscript goes whole, as a browser that runs scripts hides it. The parser reads it as a
// browser without scripts, where tags inside it may close it early ("<p>" in an open "<p>",
// "</div>" of a div around it) and show the rest: its words are not judged.
bool RemovedANoscript(const std::vector<Removal>& removals) {
  for (const Removal& removal : removals)
    if (removal.text.size() > 9 && std::tolower(static_cast<unsigned char>(removal.text[1])) == 'n')
      return true;
  return false;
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
    std::vector<Removal> removals;
    const std::string cleaned = Clean(page, removals);

    const BrowserView after = ViewAsBrowser(cleaned);
    EXPECT_EQ(after.iframes + after.scripts + after.noscripts, 0u) << page;
    // The page cleaner removes "http://" too, which may join text into a tag.
    const BrowserView afterCleaner = ViewAsBrowser(CleanedPage(page));
    EXPECT_EQ(afterCleaner.iframes + afterCleaner.scripts + afterCleaner.noscripts, 0u) << page;
    if (FollowsTheCount(removals) || RemovedANoscript(removals)) continue;
    ++judged;
    EXPECT_EQ(after.words, ViewAsBrowser(page).words) << page << "\n->\n" << cleaned;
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
      "<script><!--<script>x</script>--></script><p>text</p>",
  };
  for (const char* page : pages) {
    std::vector<Removal> removals;
    const std::string cleaned = Clean(page, removals);
    const BrowserView after = ViewAsBrowser(cleaned);
    EXPECT_EQ(after.iframes + after.scripts + after.noscripts, 0u) << page;
    EXPECT_EQ(after.words, ViewAsBrowser(page).words) << page << "\n->\n" << cleaned;
  }
}

}  // namespace
}  // namespace carvemontrix::test
