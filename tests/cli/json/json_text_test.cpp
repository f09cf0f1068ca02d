// JSON strings: every byte sequence gives valid JSON, valid UTF-8 stays as it is, and no two
// byte sequences give the same string.
#include "cli/json/json_text.h"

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
      {"caf\xe9", R"("caf\udce9")"},                          // Latin-1
      {"\xcf\xf0\xe8", R"("\udccf\udcf0\udce8")"},            // code page 1251
      {"\xc3", R"("\udcc3")"},                                // cut short at the end
      {"\xc3(", R"("\udcc3(")"},                              // cut short before ASCII
      {"\xe2\x82", R"("\udce2\udc82")"},                      // cut short
      {"\xc0\xaf", R"("\udcc0\udcaf")"},                      // overlong "/"
      {"\xe0\x80\xaf", R"("\udce0\udc80\udcaf")"},            // overlong
      {"\xf0\x80\x80\xaf", R"("\udcf0\udc80\udc80\udcaf")"},  // overlong
      {"\xed\xa0\x80", R"("\udced\udca0\udc80")"},            // a surrogate
      {"\xf4\x90\x80\x80", R"("\udcf4\udc90\udc80\udc80")"},  // above U+10FFFF
      {"\xf5\x80\x80\x80", R"("\udcf5\udc80\udc80\udc80")"},
      {"\x80", R"("\udc80")"},  // a lone continuation byte
      {"\xff\xfe", R"("\udcff\udcfe")"},
      // A bad byte does not swallow the valid sequence after it.
      {"\xe2\xc3\xa9", "\"\\udce2\xc3\xa9\""},
  };
  for (const auto& c : cases) EXPECT_EQ(Json(c.bytes), c.json) << c.json;
}

// The byte 0xFF and the character U+00FF, a byte 0x80 and U+0080: a reader tells each pair
// apart, as every escape a raw byte gets is a surrogate that no UTF-8 text can hold.
TEST(JsonText, ARawByteNeverLooksLikeTheCharacterOfTheSameNumber) {
  const struct {
    std::string byte;
    std::string character;         // its UTF-8 bytes
    std::string characterEscaped;  // the character as JSON may also write it
  } pairs[] = {{"\xff", "\xc3\xbf", R"("\u00ff")"},
               {"\x80", "\xc2\x80", R"("\u0080")"},
               {"\xe9", "\xc3\xa9", R"("\u00e9")"}};
  for (const auto& p : pairs) {
    EXPECT_NE(Json(p.byte), Json(p.character)) << Json(p.byte);
    EXPECT_NE(Json(p.byte), p.characterEscaped) << Json(p.byte);
  }
}

}  // namespace
}  // namespace carvemontrix
