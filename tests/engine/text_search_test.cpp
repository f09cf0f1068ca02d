// The block search against a plain reference search, over every alignment and length, across
// several blocks of the widest kind.
#include "engine/text_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/reference_search.h"

namespace carvemontrix {
namespace {

using test::ReferenceFind;

TEST(TextSearch, AgreesWithAReferenceOnRandomTexts) {
  std::mt19937 random(7);
  const std::string alphabet = "<sScCrR/>i\r\n\0\xC0\xE0";
  const std::string needles[] = {"<script", "</SCRIPT>", "s", "<!--Carvemont", "\xC0<"};
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 200, ' ');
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

std::vector<std::size_t> ReferenceOffsets(const std::string& text, const std::string& needle) {
  std::vector<std::size_t> offsets;
  for (std::size_t from = 0;; ++from) {
    const std::size_t at = ReferenceFind(text.substr(from), needle, false);
    if (at == std::string::npos) return offsets;
    offsets.push_back(from += at);
  }
}

TEST(TextSearch, ListingFindsEveryOccurrenceOfEachNeedleAndGivesUpPastItsLimit) {
  // Texts long enough for the block loops and their tails; needles sharing a first byte, of
  // different lengths, one overlapping itself.
  std::mt19937 random(11);
  const std::string alphabet = "<sScCrRiI/>pt\xC0";
  const std::string needles[] = {"<script", "s", "<!--Carvemont", "<s<s", "\xC0<"};
  constexpr std::size_t kLimit = 12;
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 300, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    for (const std::string& needle : needles)
      if (random() % 2 && text.size() >= needle.size())
        text.replace(random() % (text.size() - needle.size() + 1), needle.size(), needle);
    std::vector<NeedleOccurrences> listed;
    for (const std::string& needle : needles) listed.push_back({needle, {}, true});
    ListOccurrencesIgnoringCase(text, listed, kLimit);
    for (const NeedleOccurrences& occurrences : listed) {
      const std::vector<std::size_t> expected =
          ReferenceOffsets(text, std::string(occurrences.needle));
      ASSERT_EQ(occurrences.complete, expected.size() <= kLimit) << occurrences.needle;
      ASSERT_EQ(occurrences.offsets,
                occurrences.complete ? expected : std::vector<std::size_t>{})
          << text << " / " << occurrences.needle;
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
