// The removal passes, on the worked examples and the edge cases that matter.
#include "engine/fragment_removal.h"

#include <gtest/gtest.h>

#include "tests/support/test_buffers.h"

namespace carvemontrix::test {
namespace {

using Removal = BufferTest;

struct RangeCase {
  const char* before;
  std::string_view opening;
  std::string_view closing;
  const char* after;
  std::size_t removed;
};

TEST_P(Removal, RemoveRangesWorkedExamplesAndEdges) {
  const RangeCase cases[] = {
      {"ab<IFRAME src=x></iframe>cd", kIframeOpening, kIframeClosing, "abcd", 1},
      {"x<iframe a></iframe><iframe b></iframe>y", kIframeOpening, kIframeClosing, "xy", 2},
      {"a<iframe 1><iframe 2></iframe>b</iframe>c", kIframeOpening, kIframeClosing,
       "ab</iframe>c", 1},
      {"<iframe a></iframe>x<iframe b></iframe>", kIframeOpening, kIframeClosing, "x", 2},
      {"see http://x and HTTP://y", kHttp, {}, "see x and y", 2},
      {"x https://a http://b", kHttp, {}, "x https://a b", 1},
      {"hthttp://tp://x", kHttp, {}, "http://x", 1},
      {"plain text", kIframeOpening, kIframeClosing, "plain text", 0},
      {"a<IfRaMeS x></IFRAME>b", kIframeOpening, kIframeClosing, "ab", 1},
      {"a</iframe>b<iframe>c</iframe>", kIframeOpening, kIframeClosing, "a</iframe>b", 1},
      {"a<noscript>n</noscript>b", kNoscriptOpening, kNoscriptClosing, "ab", 1},
      // An unmatched opening ends the pass and nothing after it is touched.
      {"a<iframe x><iframe y>", kIframeOpening, kIframeClosing, "a<iframe x><iframe y>", 0},
      {"<iframe x>a</iframe", kIframeOpening, kIframeClosing, "<iframe x>a</iframe", 0},
      {"a<iframe></iframe>b<iframe", kIframeOpening, kIframeClosing, "ab<iframe", 1},
      // A closing that ends the text ends its range.
      {"a<iframe>b</iframe>", kIframeOpening, kIframeClosing, "a", 1},
  };
  for (const RangeCase& c : cases) {
    Put(c.before);
    EXPECT_EQ(RemoveRanges(*buffer_, c.opening, c.closing), c.removed) << c.before;
    EXPECT_EQ(Text(), c.after) << c.before;
  }
}

TEST_P(Removal, RemoveScriptBlocksWorkedExamplesAndEdges) {
  const struct {
    const char* before;
    const char* after;
    std::size_t removed;
  } cases[] = {
      {"ab<SCRIPT>x=1</script>cd", "abcd", 1},
      {"a<script></script>b", "ab", 1},
      {"a<script>b<script>c</script>d</script>e", "ae", 1},
      {"k<script>A<script>B</script>C<script>D</script>E</script>F", "kF", 1},
      {"x<script>1</script>y<script>2</script>z", "xyz", 2},
      {"a<<script>x</script>script>y</script>b", "ab", 2},
      {"<script>x</script>y<script>z</script>", "y", 2},
      {"<script>x</scrip", "<script>x</scrip", 0},
      {"a<script</script>b", "a<script</script>b", 0},  // closing at p + 7 is not seen
      {"a<scripts>x</script>b", "ab", 1},
      {"none here", "none here", 0},
      // Fewer closings than nested openings: unmatched, the pass ends.
      {"a<script><script></script>b", "a<script><script></script>b", 0},
      // Two nested openings need the third closing.
      {"a<script>1<script>2<script>3</script></script></script>b", "ab", 1},
      // The opening after a block is the one its end was found before, nested or not.
      {"k<script>A<script>B</script>C</script>F<script>G</script>H", "kFH", 2},
      {"a<script<script>x</script>b<script>y</script>", "ab", 2},  // one at p + 7 is not seen
      {"<script>1</script><script>2</script><<script>3</script>script>", "<script>", 3},
  };
  for (const auto& c : cases) {
    Put(c.before);
    EXPECT_EQ(RemoveScriptBlocks(*buffer_), c.removed) << c.before;
    EXPECT_EQ(Text(), c.after) << c.before;
  }
}

// Every pass finds its opening at the first character, at the second and as the last fragment
// of the text, and goes on to the occurrences after one it removed at the first character.
TEST_P(Removal, EachPassRemovesOpeningsAtTheStartAndAtTheEnd) {
  const struct {
    const char* kind;
    std::string fragment;
    std::size_t (*remove)(EditBuffer&);
  } passes[] = {
      {"iframe", "<IFRAME src=x></iframe>",
       [](EditBuffer& b) { return RemoveRanges(b, kIframeOpening, kIframeClosing); }},
      {"noscript", "<noscript>n</NOSCRIPT>",
       [](EditBuffer& b) { return RemoveRanges(b, kNoscriptOpening, kNoscriptClosing); }},
      {"script", "<Script>s<script>t</script></script>",
       [](EditBuffer& b) { return RemoveScriptBlocks(b); }},
      {"http", "HTTP://", [](EditBuffer& b) { return RemoveRanges(b, kHttp, {}); }},
  };
  // F stands for the pass's fragment.
  const struct {
    const char* before;
    const char* after;
    std::size_t removed;
  } places[] = {
      {"F", "", 1},           // at 0, and the whole text
      {"Fy", "y", 1},         // at 0
      {"xFy", "xy", 1},       // at 1
      {"xF", "x", 1},         // at the end
      {"FxF", "x", 2},        // at 0 and at the end
      {"FF", "", 2},          // at 0, then at 0 again once the first is gone
      {"F\r\nF", "\r\n", 2},  // at 0 and after a line break
  };
  for (const auto& pass : passes) {
    for (const auto& place : places) {
      std::string before;
      for (const char* c = place.before; *c; ++c)
        before += *c == 'F' ? pass.fragment : std::string(1, *c);
      Put(before);
      EXPECT_EQ(pass.remove(*buffer_), place.removed) << pass.kind << ": " << place.before;
      EXPECT_EQ(Text(), place.after) << pass.kind << ": " << place.before;
    }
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
  EXPECT_EQ(RemoveRanges(*buffer_, kIframeOpening, kIframeClosing), 2000u);
  EXPECT_EQ(Text(), expected);
}

// A fragment the hooks keep stays as it stands, the pass goes on behind it, and the removals
// told are only of the others.
TEST_P(Removal, AKeptFragmentStaysAndTheSearchGoesOnBehindIt) {
  struct KeepCase {
    const char* before;
    const char* keep;  // the fragment text to keep
    const char* after;
    std::size_t removed;
    std::size_t kept;
    bool scripts;  // the script pass, else the iframe pass
  };
  const KeepCase cases[] = {
      {"a<iframe k></iframe>b<iframe x></iframe>c", "<iframe k></iframe>",
       "a<iframe k></iframe>bc", 1, 1, false},
      {"<iframe k></iframe><iframe k></iframe>", "<iframe k></iframe>",
       "<iframe k></iframe><iframe k></iframe>", 0, 2, false},
      // The openings inside a kept fragment are its own.
      {"<iframe k><iframe x></iframe>y</iframe>", "<iframe k><iframe x></iframe>",
       "<iframe k><iframe x></iframe>y</iframe>", 0, 1, false},
      {"<script>k</script><<script>x</script>script>z</script>", "<script>k</script>",
       "<script>k</script>", 2, 1, true},
      {"<script>a<script>b</script></script>x<script>c</script>",
       "<script>a<script>b</script></script>", "<script>a<script>b</script></script>x", 1, 1,
       true},
  };
  for (const KeepCase& c : cases) {
    Put(c.before);
    std::string told;
    RemovalHooks hooks;
    hooks.keeping = [&](Position start, Position length) {
      return Text().substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length)) ==
             c.keep;
    };
    hooks.removing = [&](Position start, Position length) {
      told += Text().substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
    };
    const std::size_t removed = c.scripts ? RemoveScriptBlocks(*buffer_, &hooks)
                                          : RemoveRanges(*buffer_, kIframeOpening, kIframeClosing,
                                                         &hooks);
    EXPECT_EQ(Text(), c.after) << c.before;
    EXPECT_EQ(removed, c.removed) << c.before;
    EXPECT_EQ(hooks.kept, c.kept) << c.before;
    EXPECT_EQ(told.find(c.keep), std::string::npos) << c.before;
  }
}

CARVEMONTRIX_INSTANTIATE_FOR_BUFFERS(Removal);

}  // namespace
}  // namespace carvemontrix::test
