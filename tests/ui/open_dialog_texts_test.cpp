// The open dialog's texts: the filter handed in and the choice handed back.
#include "ui/open_dialog_texts.h"

#include <gtest/gtest.h>

namespace carvemontrix::ui {
namespace {

using namespace std::string_literals;

// Results are compared as whole std::strings, so embedded zeros and the length count: the filter
// text must end in its own zero, and the answer is built from a raw buffer and its size.
TEST(OpenDialogFilter, BarsBecomeZerosAndTheListIsEnded) {
  EXPECT_EQ(OpenDialogFilter("HTML|*.htm;*.html"), "HTML\0*.htm;*.html\0"s);
  EXPECT_EQ(OpenDialogFilter("A|*.a|B|*.b"), "A\0*.a\0B\0*.b\0"s);
}

TEST(OpenDialogAnswer, OnePathOrTheFolderAndTheNamesSeparatedByCr) {
  const struct {
    std::string buffer;
    std::string answer;
  } cases[] = {
      {"C:\\site\\index.htm\0\0"s, "C:\\site\\index.htm"},
      {"C:\\site\0a.htm\0b.htm\0c.mht\0\0"s, "C:\\site\ra.htm\rb.htm\rc.mht"},
      {"C:\\\0a.htm\0b.htm\0\0"s, "C:\\\ra.htm\rb.htm"},
      {"\0\0"s, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OpenDialogAnswer(c.buffer.data(), c.buffer.size()), c.answer) << c.answer;
  }
}

// The last name has no zero within the given size, so the size has to end it, and abc must still
// come through whole.
TEST(OpenDialogAnswer, StopsAtTheBufferEndWithoutTerminator) {
  std::string buffer = "C:\\site\0abc"s;
  EXPECT_EQ(OpenDialogAnswer(buffer.data(), buffer.size()), "C:\\site\rabc");
}

}  // namespace
}  // namespace carvemontrix::ui
