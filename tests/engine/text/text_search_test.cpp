// The block search against a plain reference search, over every alignment and length, across
// several blocks of the widest kind: the search functions, and each width's loops the processor
// runs, since the search runs only the widest and the others would go untested.
#include "engine/text/text_search.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/internal/text_search_kernels.h"
#include "tests/support/reference_search.h"

namespace carvemontrix {
namespace {

using test::ReferenceFind;

// The search functions as the program calls them, their listing read in parts (side by side
// where there are threads) whatever the text's length too, with occurrences across the parts'
// bounds and parts that reach the limit together, then every width the processor runs.
std::vector<TextSearchKernels> SearchesToTest() {
  std::vector<TextSearchKernels> searches{
      {"chosen", FindIgnoringCase, FindExactly, FindLastIgnoringCase,
       [](std::string_view haystack, std::span<NeedleOccurrences> needles, std::size_t limit) {
         ListOccurrencesIgnoringCase(haystack, needles, limit);
       }},
      {"chosen, listed in parts", FindIgnoringCase, FindExactly, FindLastIgnoringCase,
       [](std::string_view haystack, std::span<NeedleOccurrences> needles, std::size_t limit) {
         ListOccurrencesIgnoringCase(haystack, needles, limit, 0);
       }}};
  for (const TextSearchKernels& kernels : TextSearchWidths())
    if (ProcessorRuns(kernels)) searches.push_back(kernels);
  return searches;
}

TEST(TextSearch, EveryBuildHasTheLoopsOfOneByteAtATime) {
  ASSERT_FALSE(TextSearchWidths().empty());
  EXPECT_EQ(TextSearchWidths().front().width, "bytes");
  EXPECT_TRUE(ProcessorRuns(TextSearchWidths().front()));
#if defined(__x86_64__)
  EXPECT_GE(TextSearchWidths().size(), 2u);  // SSE2 is every x86-64 processor's
#endif
}

TEST(TextSearch, AgreesWithAReferenceOnRandomTexts) {
  for (const TextSearchKernels& search : SearchesToTest()) {
    SCOPED_TRACE(search.width);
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
        ASSERT_EQ(search.findIgnoringCase(text, needle), ReferenceFind(text, needle, false))
            << text;
        ASSERT_EQ(search.findLastIgnoringCase(text, needle), ReferenceFind(text, needle, true))
            << text;
        ASSERT_EQ(search.findExactly(text, needle), text.find(needle)) << text;
      }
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
  for (const TextSearchKernels& search : SearchesToTest()) {
    SCOPED_TRACE(search.width);
    std::mt19937 random(11);
    // With bytes that differ from a needle's first or last only in bit 5, which the block test
    // sets.
    const std::string alphabet = "<sScCrRiI/>pt\xC0\xE0\x1C";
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
      search.listOccurrencesIgnoringCase(text, listed, kLimit);
      for (const NeedleOccurrences& occurrences : listed) {
        const std::vector<std::size_t> expected =
            ReferenceOffsets(text, std::string(occurrences.needle));
        ASSERT_EQ(occurrences.complete, expected.size() <= kLimit) << occurrences.needle;
        ASSERT_EQ(occurrences.offsets, occurrences.complete ? expected : std::vector<std::size_t>{})
            << text << " / " << occurrences.needle;
      }
    }
  }
}

TEST(TextSearch, SharedSearchesAgreeWithSearchesApart) {
  // Needles that hold one another (at the start, inside, at the end, twice) and one that holds
  // none, looked for in turn from anywhere to anywhere, as the fixed rules and the MIME walk look
  // through one archive.
  std::mt19937 random(13);
  const std::string alphabet = "-=_NPx\n";
  const std::string needles[] = {"=_NP", "--=_NP", "--=_NPx", "x=_NP=_NP", "=_", "-x-", "P"};
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 200, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    SharedExactSearch shared(text, 0);  // every stretch read is noted
    for (int step = 0; step < 12; ++step) {
      const std::string& needle = needles[random() % std::size(needles)];
      const std::size_t from = random() % (text.size() + 2);
      const std::size_t to = from + random() % (text.size() + 3);
      const std::size_t apart =
          from > text.size() ? std::string::npos
                             : FindExactly(std::string_view(text).substr(from, to - from), needle);
      ASSERT_EQ(shared.Find(needle, from, to), apart == std::string::npos ? apart : from + apart)
          << text << " / " << needle << " " << from << ".." << to;
    }
  }
}

// What the sharing is for: a needle that holds one searched for before is not looked for where
// that one is known not to start. Told of an absence that is not so (the text changed beneath
// the searches), the search does not see what lies there.
TEST(TextSearch, SharedSearchDoesNotReadWhereAPartOfItsNeedleIsAbsent) {
  std::string text = "a=_NP" + std::string(100, 'x') + "--=_NP";
  SharedExactSearch shared(text, 0);
  ASSERT_EQ(shared.Find("=_NP", 5, text.size()), 107u);
  text.replace(10, 6, "--=_NP");
  EXPECT_EQ(shared.Find("--=_NP", 0, text.size()), 105u);
  // Before the stretch it read, and for a needle that does not hold it, the text is read.
  text.replace(0, 1, "-");
  EXPECT_EQ(shared.Find("-=_NP", 0, text.size()), 0u);
  EXPECT_EQ(shared.Find("--=_N", 0, text.size()), 10u);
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
