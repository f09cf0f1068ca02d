// The removal passes: the worked examples that keep their results, and the shapes real pages
// hold, where an element ends where a browser ends it.
#include "engine/fragment_removal.h"

#include <gtest/gtest.h>

#include "tests/support/test_buffers.h"

namespace carvemontrix::test {
namespace {

using Removal = BufferTest;

struct RemovalCase {
  const char* before;
  const char* after;
  std::size_t removed;
};

// The pass that looks for one kind of element.
ElementKinds Only(FragmentKind kind) {
  return {kind == FragmentKind::Iframe, kind == FragmentKind::Script,
          kind == FragmentKind::Noscript};
}

class ElementRemoval : public BufferTest {
 protected:
  // Runs the pass for `kind` over each case's text.
  void Expect(FragmentKind kind, std::initializer_list<RemovalCase> cases) {
    for (const RemovalCase& c : cases) {
      Put(c.before);
      EXPECT_EQ(RemoveElements(*buffer_, Only(kind)).removed.Total(), c.removed) << c.before;
      EXPECT_EQ(Text(), c.after) << c.before;
    }
  }
};

TEST_P(ElementRemoval, WorkedExamplesKeepTheirResults) {
  Expect(FragmentKind::Iframe, {
                                   {"ab<IFRAME src=x></iframe>cd", "abcd", 1},
                                   {"x<iframe a></iframe><iframe b></iframe>y", "xy", 2},
                                   {"a<iframe 1><iframe 2></iframe>b</iframe>c", "ab</iframe>c", 1},
                                   {"<iframe a></iframe>x<iframe b></iframe>", "x", 2},
                                   {"a</iframe>b<iframe>c</iframe>", "a</iframe>b", 1},
                                   {"plain text", "plain text", 0},
                               });
  Expect(FragmentKind::Noscript, {{"a<noscript>n</noscript>b", "ab", 1}});
  Expect(FragmentKind::Script,
         {
             {"ab<SCRIPT>x=1</script>cd", "abcd", 1},
             {"a<script></script>b", "ab", 1},
             // Nested openings are matched by count where the text after the script's first
             // end tag is text and scripts up to the closing that balances them.
             {"a<script>b<script>c</script>d</script>e", "ae", 1},
             {"k<script>A<script>B</script>C<script>D</script>E</script>F", "kF", 1},
             {"a<script>1<script>2<script>3</script></script></script>b", "ab", 1},
             {"k<script>A<script>B</script>C</script>F<script>G</script>H", "kFH", 2},
             {"x<script>1</script>y<script>2</script>z", "xyz", 2},
             // A "<" before a removed script stands before the text behind it.
             {"a<<script>x</script>script>y</script>b", "ab", 2},
             {"<script>x</script>y<script>z</script>", "y", 2},
             {"none here", "none here", 0},
         });
}

// Each shape seen on real pages, where the openings and closings do not balance by count.
TEST_P(ElementRemoval, ScriptsEndWhereABrowserEndsThem) {
  Expect(
      FragmentKind::Script,
      {
          // A script that writes a script: its closing hidden from the tokenizer.
          {"a<script>document.write(\"<script src=a.js><\\/script>\")</script>b"
           "<script>evil()</script>c",
           "abc", 2},
          {"a<script>document.write(\"<script src=x></scr\"+\"ipt>\")</script>b"
           "<script>evil()</script>c",
           "abc", 2},
          // Openings a browser reads as text or as another tag.
          {"<!-- <script -->a<script>evil()</script>b", "<!-- <script -->ab", 1},
          {"<code><script</code>a<script>evil()</script>b", "<code><script</code>ab", 1},
          {"<a title=\"<script>\">t</a><script>e()</script>", "<a title=\"<script>\">t</a>", 1},
          {"<a title='x'<script>e()</script>", "<a title='x'<script>e()</script>", 0},
          {"<style>/*<script>*/</style><script>e()</script>x", "<style>/*<script>*/</style>x", 1},
          {"<textarea><script>e()</script></textarea>", "<textarea><script>e()</script></textarea>",
           0},
          {"<title>a<script>b</title>c", "<title>a<script>b</title>c", 0},
          {"a<scripts>x</script>b", "a<scripts>x</script>b", 0},
          {"a<script</script>b", "a<script</script>b", 0},
          {"<!DOCTYPE html><?php <script> ?>a<script>e()</script>",
           "<!DOCTYPE html><?php <script> ?>a", 1},
          // End tags a browser ends a script at.
          {"a<script>x</script >b", "ab", 1},
          {"a<script>x</script\n>b", "ab", 1},
          {"a<SCRIPT>x</SCRIPT/>b", "ab", 1},
          {"a<script>x</script foo=\">\">b", "ab", 1},
          // A comment inside a script: an opening in it holds the end tag back.
          {"<script><!--<script>x</script>--></script>b", "b", 1},
          {"<script><!--</script>x", "x", 1},
          {"<script><!-- a --></script>b", "b", 1},
          // No end tag: the script runs to the text's end, as the browser reads it.
          {"a<script src=evil>b", "a", 1},
          {"a<script src=\"evil", "a", 1},
          {"a<script>x</scrip", "a", 1},
          // A count that would run across the page's own markup ends where the browser does.
          {"a<script>s='<script'</script><p>text</p></script>b", "a<p>text</p></script>b", 1},
          {"a<script>s='<script'</script>t<!--c--></script>b", "at<!--c--></script>b", 1},
          {"a<script><script></script>b", "ab", 1},
          // A tag-like text inside an attribute does not end the tag.
          {"<script data-x=\"</script>\">e()</script>y", "y", 1},
      });
}

TEST_P(ElementRemoval, IframesAndNoscriptsEndWhereABrowserEndsThem) {
  Expect(FragmentKind::Iframe,
         {
             {"a<iframe src=x>b", "a", 1},
             {"a<iframe x><iframe y>", "a", 1},
             {"a<iframe></iframe>b<iframe", "ab", 2},
             {"a<iframe src=x></iframe >b", "ab", 1},
             {"a<IFRAME src=x></IFRAME\t>b", "ab", 1},
             {"<iframe title=\"</iframe>\">c</iframe>x", "x", 1},
             {"<noscript><iframe src=gtm></iframe></noscript>x", "<noscript></noscript>x", 1},
             {"<!--<iframe src=x></iframe>-->y", "<!--<iframe src=x></iframe>-->y", 0},
             {"<script>w('<iframe src=x></iframe>')</script>",
              "<script>w('<iframe src=x></iframe>')</script>", 0},
             {"a<IfRaMeS x></IFRAME>b", "a<IfRaMeS x></IFRAME>b", 0},
             {"<iframe/src=x></iframe>y", "y", 1},
             // Inside SVG an element may close itself; outside it, it does not.
             {"<svg><iframe src='x'/></svg>y", "<svg></svg>y", 1},
             {"<svg><iframe src=x/></svg>y", "<svg></svg>y", 1},  // "x/" is the value
             {"<svg><g><iframe><b>y", "<svg><g><b>y", 1},
             {"<svg><p><iframe src=x/>y</iframe>z", "<svg><p>z", 1},
         });
  Expect(FragmentKind::Noscript,
         {
             {"<noscript><p>a</noscript>b", "b", 1},
             {"<noscript>a<noscript>b</noscript>c</noscript>d", "d", 1},
             {"<noscript><!--</noscript>-->x</noscript>y", "y", 1},
             {"<noscript><script>'</noscript>'</script></noscript>y", "y", 1},
             {"a<noscript>b", "a", 1},
             {"a<NOSCRIPT>b</NOSCRIPT >c", "ac", 1},
         });
}

// Every pass finds its element at the first character, at the second and as the last fragment
// of the text, and goes on to the elements after one it removed at the first character.
TEST_P(ElementRemoval, EachPassRemovesElementsAtTheStartAndAtTheEnd) {
  const struct {
    FragmentKind kind;
    std::string fragment;
  } passes[] = {
      {FragmentKind::Iframe, "<IFRAME src=x></iframe>"},
      {FragmentKind::Noscript, "<noscript>n</NOSCRIPT>"},
      {FragmentKind::Script, "<Script>s<script>t</script></script>"},
  };
  // F stands for the pass's fragment.
  const RemovalCase places[] = {
      {"F", "", 1},           // at 0, and the whole text
      {"Fy", "y", 1},         // at 0
      {"xFy", "xy", 1},       // at 1
      {"xF", "x", 1},         // at the end
      {"FxF", "x", 2},        // at 0 and at the end
      {"FF", "", 2},          // at 0, then at 0 again once the first is gone
      {"F\r\nF", "\r\n", 2},  // at 0 and after a line break
  };
  for (const auto& pass : passes) {
    for (const RemovalCase& place : places) {
      std::string before;
      for (const char* c = place.before; *c; ++c)
        before += *c == 'F' ? pass.fragment : std::string(1, *c);
      Put(before);
      EXPECT_EQ(RemoveElements(*buffer_, Only(pass.kind)).removed.Total(), place.removed)
          << pass.fragment << place.before;
      EXPECT_EQ(Text(), place.after) << pass.fragment << ": " << place.before;
    }
  }
}

// A tag's name ends at a blank, "/" or ">" however long it is, short or running over many
// blocks of the scan: behind a blank or "/" an attribute's quoted value holds a script that is
// no element; behind ">" the script is one.
TEST_P(ElementRemoval, ATagsNameOfAnyLengthEndsAtEachCharacterThatEndsIt) {
  const struct {
    char ends;
    std::size_t removed;
  } endings[] = {{' ', 0}, {'\t', 0}, {'\n', 0}, {'\f', 0}, {'\r', 0}, {'/', 0}, {'>', 1}};
  // Names shorter than a block, about the longest the scanner tells apart, and about the ends
  // of the first and second block.
  constexpr std::size_t kLengths[] = {1, 2, 3, 9, 10, 11, 14, 15, 16, 17, 31, 32, 33, 40};
  for (const std::size_t length : kLengths) {
    for (const auto& ending : endings) {
      // The text before the tag moves its name across the blocks the scan reads.
      const std::string before = std::string(length % 16, 'x') + "<" + std::string(length, 'n') +
                                 ending.ends + "a=\"><script>s</script>\">";
      std::string after = before;
      if (ending.removed)
        after.erase(after.find("<script>"), std::string_view("<script>s</script>").size());
      Put(before);
      EXPECT_EQ(RemoveElements(*buffer_, Only(FragmentKind::Script)).removed.Total(),
                ending.removed)
          << length << " " << static_cast<int>(ending.ends);
      EXPECT_EQ(Text(), after) << length << " " << static_cast<int>(ending.ends);
    }
  }
}

TEST_P(Removal, EveryHttpTextIsRemoved) {
  const RemovalCase cases[] = {
      {"see http://x and HTTP://y", "see x and y", 2},
      {"x https://a http://b", "x https://a b", 1},
      {"hthttp://tp://x", "http://x", 1},  // the one the removal forms begins before the search
      {"http://evil/<p>x</p>", "evil/<p>x</p>", 1},
      {"http://http://", "", 2},
      {"none", "none", 0},
  };
  for (const RemovalCase& c : cases) {
    Put(c.before);
    EXPECT_EQ(RemoveHttpTexts(*buffer_).removed, c.removed) << c.before;
    EXPECT_EQ(Text(), c.after) << c.before;
  }
}

// One fragment a line: under Wine the rich edit control lays out the whole line again after
// each deletion, which for 2,000 deletions in one 80 KB line takes minutes.
TEST_P(Removal, ManyFragmentsAreAllRemoved) {
  std::string page = "<html>";
  std::string expected = "<html>";
  for (int i = 0; i < 2000; ++i) {
    page += "<p>" + std::to_string(i) + "<iframe src=http://evil></iframe>\r\n";
    expected += "<p>" + std::to_string(i) + "\r\n";
  }
  Put(page);
  EXPECT_EQ(RemoveElements(*buffer_, Only(FragmentKind::Iframe)).removed.iframe, 2000u);
  EXPECT_EQ(Text(), expected);
}

// A fragment the keeper keeps stays as it stands, the pass goes on behind it, and the removals
// told are only of the others.
TEST_P(Removal, AKeptFragmentStaysAndTheSearchGoesOnBehindIt) {
  struct KeepCase {
    const char* before;
    const char* keep;  // the fragment text to keep
    const char* after;
    std::size_t removed;
    std::size_t kept;
    FragmentKind kind;
  };
  const KeepCase cases[] = {
      {"a<iframe k></iframe>b<iframe x></iframe>c", "<iframe k></iframe>", "a<iframe k></iframe>bc",
       1, 1, FragmentKind::Iframe},
      {"<iframe k></iframe><iframe k></iframe>", "<iframe k></iframe>",
       "<iframe k></iframe><iframe k></iframe>", 0, 2, FragmentKind::Iframe},
      // What stands inside a kept element is its own.
      {"<iframe k><iframe x></iframe>y</iframe>", "<iframe k><iframe x></iframe>",
       "<iframe k><iframe x></iframe>y</iframe>", 0, 1, FragmentKind::Iframe},
      {"<noscript k><noscript>x</noscript></noscript>",
       "<noscript k><noscript>x</noscript></noscript>",
       "<noscript k><noscript>x</noscript></noscript>", 0, 1, FragmentKind::Noscript},
      {"<script>k</script><<script>x</script>script>z</script>", "<script>k</script>",
       "<script>k</script>", 2, 1, FragmentKind::Script},
      {"<script>a<script>b</script></script>x<script>c</script>",
       "<script>a<script>b</script></script>", "<script>a<script>b</script></script>x", 1, 1,
       FragmentKind::Script},
  };
  // Keeps the fragments of one text and notes the others as they go.
  class TextKeeper final : public FragmentKeeper {
   public:
    explicit TextKeeper(std::string_view keep) : keep_(keep) {}
    void TextBegins(CleanedText, EditBuffer&) override {}
    void PassBegins() override {}
    bool Keeps(const Fragment& fragment) override { return fragment.Text() == keep_; }
    void FragmentRemoved(const Fragment& fragment) override { told += fragment.Text(); }
    std::string told;

   private:
    std::string_view keep_;
  };
  for (const KeepCase& c : cases) {
    Put(c.before);
    TextKeeper keeper(c.keep);
    const auto removal = RemoveElements(*buffer_, Only(c.kind), {{}, &keeper});
    const std::size_t removed = removal.removed.Total();
    EXPECT_EQ(Text(), c.after) << c.before;
    EXPECT_EQ(removed, c.removed) << c.before;
    EXPECT_EQ(removal.kept.Total(), c.kept) << c.before;
    EXPECT_EQ(keeper.told.find(c.keep), std::string::npos) << c.before;
  }
}

CARVEMONTRIX_INSTANTIATE_FOR_BUFFERS(Removal);
CARVEMONTRIX_INSTANTIATE_FOR_BUFFERS(ElementRemoval);

}  // namespace
}  // namespace carvemontrix::test
