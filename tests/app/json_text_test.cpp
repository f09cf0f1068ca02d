// JSON strings: every byte sequence gives valid JSON, valid UTF-8 stays as it is.
#include "app/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace carvemontrix {
namespace {

std::string Json(std::string_view bytes) {
  std::string out;
  AppendJsonString(out, bytes);
  return out;
}

TEST(JsonText, EscapesEveryByteThatNeedsIt) {
  const struct {
    std::string bytes;
    std::string json;
  } cases[] = {
      {"", R"("")"},
      {"site/index.html", R"("site/index.html")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\site\\a.htm", R"("C:\\site\\a.htm")"},
      {"a\nb\rc\td\be\ff", R"("a\nb\rc\td\be\ff")"},
      {std::string("\0\x01\x1f\x7f", 4), R"("\u0000\u0001\u001f\u007f")"},
      {" ~/", R"(" ~/")"},
      // Valid UTF-8: two, three and four bytes.
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"\xd0\x9f\xd1\x80\xd0\xb8", "\"\xd0\x9f\xd1\x80\xd0\xb8\""},
      {"\xe2\x82\xac", "\"\xe2\x82\xac\""},
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
      {"\xef\xbf\xbf", "\"\xef\xbf\xbf\""},
      {"\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\""},
      // Not UTF-8: each offending byte on its own.
      {"caf\xe9", R"("caf\u00e9")"},                          // Latin-1
      {"\xcf\xf0\xe8", R"("\u00cf\u00f0\u00e8")"},            // code page 1251
      {"\xc3", R"("\u00c3")"},                                // cut short at the end
      {"\xc3(", R"("\u00c3(")"},                              // cut short before ASCII
      {"\xe2\x82", R"("\u00e2\u0082")"},                      // cut short
      {"\xc0\xaf", R"("\u00c0\u00af")"},                      // overlong "/"
      {"\xe0\x80\xaf", R"("\u00e0\u0080\u00af")"},            // overlong
      {"\xf0\x80\x80\xaf", R"("\u00f0\u0080\u0080\u00af")"},  // overlong
      {"\xed\xa0\x80", R"("\u00ed\u00a0\u0080")"},            // a surrogate
      {"\xf4\x90\x80\x80", R"("\u00f4\u0090\u0080\u0080")"},  // above U+10FFFF
      {"\xf5\x80\x80\x80", R"("\u00f5\u0080\u0080\u0080")"},
      {"\x80", R"("\u0080")"},  // a lone continuation byte
      {"\xff\xfe", R"("\u00ff\u00fe")"},
      // A bad byte does not swallow the valid sequence after it.
      {"\xe2\xc3\xa9", "\"\\u00e2\xc3\xa9\""},
  };
  for (const auto& c : cases) EXPECT_EQ(Json(c.bytes), c.json) << c.json;
}

}  // namespace
}  // namespace carvemontrix
