// The block search against a plain reference search, over every alignment and length.
#include "engine/text_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace carvemontrix {
namespace {

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::size_t ReferenceFind(const std::string& text, const std::string& needle, bool last) {
  std::size_t found = std::string::npos;
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
    bool equal = true;
    for (std::size_t j = 0; j < needle.size() && equal; ++j)
      equal = Fold(text[i + j]) == Fold(needle[j]);
    if (equal) {
      found = i;
      if (!last) break;
    }
  }
  return found;
}

TEST(TextSearch, AgreesWithAReferenceOnRandomTexts) {
  std::mt19937 random(7);
  const std::string alphabet = "<sScCrR/>i\r\n\0\xC0\xE0";
  const std::string needles[] = {"<script", "</SCRIPT>", "s", "<!--Carvemont", "\xC0<"};
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 80, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    for (const std::string& needle : needles) {
      // Plant an occurrence now and then, in a random letter case.
      if (random() % 2 && text.size() >= needle.size()) {
        std::string planted = needle;
        for (char& c : planted)
          if (random() % 2 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        text.replace(random() % (text.size() - needle.size() + 1), needle.size(), planted);
      }
      ASSERT_EQ(FindIgnoringCase(text, needle), ReferenceFind(text, needle, false)) << text;
      ASSERT_EQ(FindLastIgnoringCase(text, needle), ReferenceFind(text, needle, true)) << text;
      ASSERT_EQ(FindExactly(text, needle), text.find(needle)) << text;
    }
  }
}

TEST(TextSearch, ExactSearchKeepsLetterCase) {
  EXPECT_EQ(FindExactly("x<!--CARVEMONT <!--Carvemont", "<!--Carvemont"), 15u);
  EXPECT_EQ(FindExactly("content-type: text/html;", "Content-Type"), std::string_view::npos);
  EXPECT_EQ(FindExactly(std::string(40, '\r') + "\r\n", "\r\n"), 40u);
}

TEST(TextSearch, LetterFoldingTouchesOnlyAToZ) {
  // '@' and '`' differ from 'A' and 'a' only in the bit that folding sets.
  EXPECT_EQ(FindIgnoringCase("@`[{", "a"), std::string_view::npos);
  EXPECT_EQ(FindIgnoringCase("x[", "{"), std::string_view::npos);
  EXPECT_EQ(FindIgnoringCase("xA", "a"), 1u);
}

}  // namespace
}  // namespace carvemontrix
