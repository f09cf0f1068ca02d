// The patterns of --exclude and --include: what each form of glob matches, where in a path it
// is matched, and the patterns that are none.
#include "batch/path_patterns.h"

#include <gtest/gtest.h>

#include <string>

namespace carvemontrix {
namespace {

TEST(PathPatterns, EachFormMatchesWhatItSays) {
  const struct {
    std::string pattern;
    std::string path;
    bool isFolder;
    bool matches;
  } cases[] = {
      // Without "/": the entry's own name, at any depth.
      {"cache", "cache", true, true},
      {"cache", "a/b/cache", true, true},
      {"cache", "a/cache/b.html", false, false},
      {"*.bak.html", "news/x.bak.html", false, true},
      {"*.html", "news/x.htm", false, false},
      {"?.html", "a/b.html", false, true},
      {"?.html", "ab.html", false, false},
      {"[ab].html", "b.html", false, true},
      {"[!ab].html", "b.html", false, false},
      {"[^ab].html", "c.html", false, true},
      {"[a-c]*", "b9", false, true},
      {"[a-c]*", "d", false, false},
      {"[]]x", "]x", false, true},
      {"\\*.html", "*.html", false, true},
      {"\\*.html", "a.html", false, false},
      {"Index.html", "index.html", false, false},  // letter case counts
      // With "/": the whole path from the root.
      {"uploads/*.html", "uploads/a.html", false, true},
      {"uploads/*.html", "uploads/x/a.html", false, false},
      {"uploads/*.html", "site/uploads/a.html", false, false},
      {"/tmp", "tmp", true, true},
      {"/tmp", "a/tmp", true, false},
      {"*/index.html", "a/index.html", false, true},
      {"*/index.html", "a/b/index.html", false, false},
      // "**" as a whole name crosses folders, none too.
      {"**/index.html", "index.html", false, true},
      {"**/index.html", "a/b/index.html", false, true},
      {"uploads/**", "uploads/a/b.html", false, true},
      {"uploads/**", "uploadsx/a.html", false, false},
      {"a/**/b.html", "a/b.html", false, true},
      {"a/**/b.html", "a/x/y/b.html", false, true},
      {"a/**/b.html", "ax/b.html", false, false},
      {"a/**/b", "a/c/xb", false, false},  // behind the folders, "b" is a whole name
      {"**/b", "xb", false, false},
      {"a**b", "a/b", false, false},  // not a whole name: one star
      {"a**b", "axxb", false, true},
      // A "/" at the end: folders only.
      {"vendor/", "vendor", true, true},
      {"vendor/", "vendor", false, false},
      {"a/vendor/", "a/vendor", true, true},
  };
  for (const auto& c : cases) {
    PathPatterns patterns;
    ASSERT_EQ(patterns.Exclude(c.pattern), "") << c.pattern;
    EXPECT_EQ(patterns.Excludes(c.path, c.isFolder), c.matches) << c.pattern << " " << c.path;
    EXPECT_FALSE(patterns.Includes(c.path, c.isFolder)) << c.pattern;
  }
}

TEST(PathPatterns, APatternThatIsNoneIsRefusedWithItsReason) {
  const struct {
    std::string pattern;
    std::string error;
  } cases[] = {
      {"", "'' is not a pattern: it names nothing"},
      {"/", "'/' is not a pattern: it names nothing"},
      {"[ab", "'[ab' is not a pattern: a [ without its ]"},
      {"x[", "'x[' is not a pattern: a [ without its ]"},
      {"[\\", "'[\\' is not a pattern: a [ without its ]"},
      {"a\\", "'a\\' is not a pattern: it ends in a \\ that stands before nothing"},
      {std::string(4097, 'a'), "a pattern is at most 4096 bytes"},
  };
  for (const auto& c : cases) {
    PathPatterns patterns;
    EXPECT_EQ(patterns.Include(c.pattern), c.error);
    EXPECT_TRUE(patterns.empty());
  }
}

// Patterns a backtracking matcher takes exponential time over; these answer at once.
TEST(PathPatterns, StarsAgainstALongNameCostInProportionToBoth) {
  PathPatterns patterns;
  ASSERT_EQ(patterns.Exclude("*a*a*a*a*a*a*a*a*a*a*a*a*b"), "");
  ASSERT_EQ(patterns.Exclude("**/a/**/a/**/a/**/a/**/a/**/b"), "");
  const std::string name(100000, 'a');
  std::string path;
  for (int i = 0; i < 5000; ++i) path += "a/";
  EXPECT_FALSE(patterns.Excludes(name, false));
  EXPECT_FALSE(patterns.Excludes(path + "c", false));
  EXPECT_TRUE(patterns.Excludes(path + "b", false));
}

}  // namespace
}  // namespace carvemontrix
