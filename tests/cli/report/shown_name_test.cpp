// How names are shown in the readable report: as they stand when harmless, quoted with
// escapes otherwise, one shown form for each byte string.
#include "cli/report/shown_name.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace carvemontrix {
namespace {

TEST(ShownName, HarmlessNamesStandAndOthersAreQuotedWithEscapes) {
  const struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"", ""},
      {"site/index.html", "site/index.html"},
      {"name with spaces.htm", "name with spaces.htm"},
      {"caf\xc3\xa9 \xd0\x9f.htm", "caf\xc3\xa9 \xd0\x9f.htm"},  // UTF-8 letters
      {"C:\\site\\a.htm", "C:\\site\\a.htm"},                    // a backslash alone is itself
      {"say \"hi\".htm", "say \"hi\".htm"},
      {"\"quoted\".htm", R"("\"quoted\".htm")"},  // a leading quote would read as quoting
      {"a\nalready-cleaned  b.htm", R"("a\nalready-cleaned  b.htm")"},
      {"\x1b]0;owned\a\x1b[2J.htm", R"("\x1b]0;owned\a\x1b[2J.htm")"},
      {"a\tb\rc\bd\fe\vf", R"("a\tb\rc\bd\fe\vf")"},
      {std::string("nul\0.htm", 8), R"("nul\x00.htm")"},
      {"del\x7f.htm", R"("del\x7f.htm")"},
      {"caf\xe9.htm", R"("caf\xe9.htm")"},              // Latin-1, not UTF-8
      {"\xc3\xbf and \xff", "\"\xc3\xbf and \\xff\""},  // U+00FF stays, the byte does not
      {"\xc2\x9b"
       "2J",
       R"("\xc2\x9b2J")"},  // C1 CSI, written in UTF-8
      {"gpj.\xe2\x80\xae"
       "exe",
       R"("gpj.\xe2\x80\xaeexe")"},   // right-to-left override
      {"a\\b\n", R"("a\\b\n")"},      // inside quotes, \ is escaped
      {"\xe2\x82", R"("\xe2\x82")"},  // cut short
  };
  for (const auto& c : cases) EXPECT_EQ(ShownName(c.bytes), c.shown) << c.shown;
}

TEST(ShownName, NoTwoByteStringsLookAlike) {
  const std::string names[] = {
      "a\nb",      "a\\nb",      "\"a\\nb\"", "a\\x0ab", "\"a\nb\"", "a\xff", "a\\xff",
      "a\xc3\xbf", "\"a\\xff\"", "a\x1b",     "\"a\"",   "a",        "\"",    "\\\"",
  };
  std::set<std::string> shown;
  for (const std::string& name : names) {
    const std::string form = ShownName(name);
    EXPECT_TRUE(shown.insert(form).second) << form;
    EXPECT_EQ(form.find_first_of("\n\r\x1b\x7f"), std::string::npos) << form;
  }
}

TEST(ShownText, APagesTextKeepsItsLettersAndLosesWhatATerminalObeys) {
  const struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"<script src=\"x\">", "<script src=\"x\">"},      // quotes stand, never quoted
      {"caf\xc3\xa9 \xd0\x9f", "caf\xc3\xa9 \xd0\x9f"},  // UTF-8 letters
      {"a\\b", "a\\\\b"},                                // a backslash always escaped
      {"\x1b]0;owned\a\x1b[2J", "\\x1b]0;owned\\a\\x1b[2J"},
      {"line\r\nnext\t", "line\\r\\nnext\\t"},
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},  // C1 CSI in UTF-8
      {"\x9b"
       "2J",
       "\\x9b2J"},  // C1 CSI as one byte
      {"gpj.\xe2\x80\xae"
       "exe",
       "gpj.\\xe2\\x80\\xaeexe"},  // right-to-left override
      {"a\xe2\x81\xa6"
       "b\xe2\x80\x8b",
       "a\\xe2\\x81\\xa6b\\xe2\\x80\\x8b"},  // isolate, zero width
      {"\xe2\x80\xa8", "\\xe2\\x80\\xa8"},   // line separator
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShownText(c.bytes), c.shown) << c.shown;
    EXPECT_EQ(UnescapedText(c.shown), c.bytes) << c.shown;
  }
}

TEST(ShownText, OnlyItsOwnEscapesReadBack) {
  for (const std::string shown : {"\\q", "\\x4", "\\x4g", "end\\"})
    EXPECT_EQ(UnescapedText(shown), std::nullopt) << shown;
  EXPECT_EQ(UnescapedText("\\\"\\a\\b\\v\\f\\x41"), "\"\a\b\v\fA");
}

}  // namespace
}  // namespace carvemontrix
