// Archives of every shape, each read by the MIME walker before and after cleaning: the same
// parts, every non-HTML part byte for byte, every HTML part free of the chosen fragments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "engine/archive/internal/mime_walker.h"
#include "engine/archive/web_archive_cleaner.h"
#include "engine/text/text_search.h"
#include "tests/support/test_buffers.h"
#include "tests/support/web_archive_samples.h"

namespace carvemontrix::test {
namespace {

std::string_view Whole(std::string_view text, const MimeLeaf& leaf) {
  return text.substr(leaf.headerStart, leaf.end - leaf.headerStart);
}

bool Is(std::string_view encoding, std::string_view name) {
  return encoding.size() == name.size() &&
         EqualIgnoringCase(encoding.data(), name.data(), encoding.size());
}

// The text a part carries, decoded as its header says.
std::string Carried(std::string_view text, const MimeLeaf& leaf) {
  const std::string_view body = text.substr(leaf.bodyStart, leaf.end - leaf.bodyStart);
  if (Is(leaf.transferEncoding, "base64")) return DecodeStrictly(body);
  if (Is(leaf.transferEncoding, "quoted-printable")) return DecodeQuotedPrintableStrictly(body);
  return std::string(body);
}

// The words of a page that begin with a capital: the samples' page text, and no injected code.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] < 'A' || text[at] > 'Z' ||
        (at > 0 && std::isalpha(static_cast<unsigned char>(text[at - 1]))))
      continue;
    std::size_t end = at + 1;
    while (end < text.size() && text[end] >= 'a' && text[end] <= 'z') ++end;
    if (end - at > 2) words.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// What the last "http://" pass leaves of a text outside the HTML bodies.
std::string AfterLastPass(std::string_view text, bool removeHttp) {
  std::string left(text);
  if (!removeHttp) return left;
  for (std::size_t at = left.find("http://"); at != std::string::npos;
       at = left.find("http://", at))
    left.erase(at, 7);
  return left;
}

class ArchiveShapes : public BufferTest {};

TEST_P(ArchiveShapes, EveryPartIsKeptAndEveryHtmlPartCleaned) {
  for (const SampleArchive& archive : OtherShapeArchives()) {
    for (const bool removeHttp : {true, false}) {
      SCOPED_TRACE(archive.name + (removeHttp ? "" : ", http:// kept"));
      Put(archive.text);
      CleaningOptions options;
      options.removeHttp = removeHttp;
      NoProgress progress;
      FileOutcome outcome;
      CleanWebArchive({*buffer_, options, progress, outcome});
      const std::string cleaned = Text();
      EXPECT_EQ(outcome.result, CleaningResult::Cleaned);
      EXPECT_TRUE(outcome.reason.empty()) << outcome.reason;

      const MimeStructure before = WalkMime(archive.text);
      const MimeStructure after = WalkMime(cleaned);
      ASSERT_TRUE(before.isMime && after.isMime);
      EXPECT_TRUE(before.problem.empty() && after.problem.empty());
      ASSERT_EQ(after.leaves.size(), before.leaves.size());
      std::size_t htmlParts = 0;
      for (std::size_t i = 0; i < before.leaves.size(); ++i) {
        const MimeLeaf& old = before.leaves[i];
        const MimeLeaf& now = after.leaves[i];
        EXPECT_EQ(now.mediaType, old.mediaType);
        EXPECT_EQ(now.closed, old.closed);
        EXPECT_EQ(now.lineBreak, old.lineBreak);
        if (!HasMediaType(old, "text/html")) {
          // Only the last "http://" pass, where the user chose it, touches a part that is not HTML.
          EXPECT_EQ(Whole(cleaned, now), AfterLastPass(Whole(archive.text, old), removeHttp)) << i;
          if (!removeHttp) {
            EXPECT_EQ(Carried(cleaned, now), Carried(archive.text, old)) << i;
          }
          continue;
        }
        ++htmlParts;
        EXPECT_EQ(
            cleaned.substr(now.headerStart, now.bodyStart - now.headerStart),
            AfterLastPass(archive.text.substr(old.headerStart, old.bodyStart - old.headerStart),
                          removeHttp));
        const std::string html = Carried(cleaned, now);
        const std::string page = Carried(archive.text, old);
        // Every word of the page's text is still there, in its order.
        std::size_t from = 0;
        for (const std::string& word : Words(page)) {
          from = html.find(word, from);
          EXPECT_NE(from, std::string::npos) << word << " in " << i;
        }
        if (Is(old.transferEncoding, "quoted-printable")) {
          EXPECT_LE(LongestLine(cleaned.substr(now.bodyStart, now.end - now.bodyStart)), 76u) << i;
        }
        for (const char* fragment : {"<iframe", "<script", "<noscript", "http://"}) {
          if (!removeHttp && fragment == std::string("http://")) continue;
          EXPECT_EQ(FindIgnoringCase(html, fragment), std::string::npos) << fragment << " in " << i;
        }
        EXPECT_NE(html.find("<!--Carvemontrix-->"), std::string::npos) << i;
        EXPECT_EQ(html.find("\n\n"), std::string::npos) << i;
        EXPECT_EQ(html.find("\n\r\n"), std::string::npos) << i;
      }
      EXPECT_GT(htmlParts, 0u);
      if (archive.text.find('\r') == std::string::npos) {
        EXPECT_EQ(cleaned.find('\r'), std::string::npos);
      }
      EXPECT_EQ(outcome.removed.iframe, htmlParts);  // each HTML part of the samples holds one
    }
  }
}

CARVEMONTRIX_INSTANTIATE_FOR_BUFFERS(ArchiveShapes);

}  // namespace
}  // namespace carvemontrix::test
