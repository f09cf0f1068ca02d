// What only the byte-exact buffer promises: every byte kept, and the text limit.
#include "engine/text/memory_edit_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "tests/support/buffer_files.h"
#include "tests/support/copied_production.h"
#include "tests/support/reference_search.h"
#include "tests/support/temp_folder.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace carvemontrix::test {
namespace {

TEST(MemoryEditBuffer, KeepsEveryByteOfAFileThroughLoadAndSave) {
  TempFolder folder;
  std::string bytes = "a\r\nb\rc\nd";
  bytes += std::string("\0\0x\0", 4);
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  const std::string path = folder.Write("all.htm", bytes);
  auto files = MakeSystemFileSystem();
  MemoryEditBuffer buffer;
  ASSERT_TRUE(LoadPath(buffer, *files, path));
  EXPECT_EQ(buffer.TextLength(), static_cast<Position>(bytes.size()));
  EXPECT_EQ(buffer.GetText(), bytes);
  // A zero byte does not hide what follows it from a search.
  EXPECT_EQ(buffer.SearchText("x", 0, buffer.TextLength() - 1, SearchDirection::Forward), 10);
  ASSERT_TRUE(SavePath(buffer, *files, folder.File("copy.htm")));
  EXPECT_EQ(folder.Read("copy.htm"), bytes);
}

// The search the buffer must agree with, over a plain string: the first (or last) occurrence
// starting at or after `from` and ending before `to`.
Position ModelFind(const std::string& text, const std::string& needle, Position from, Position to,
                   bool last) {
  const Position begin = std::max<Position>(from, 0);
  const Position end = std::min<Position>(to, static_cast<Position>(text.size()));
  if (end <= begin) return -1;
  const std::size_t found =
      ReferenceFind(std::string_view(text).substr(static_cast<std::size_t>(begin),
                                                  static_cast<std::size_t>(end - begin)),
                    needle, last);
  return found == std::string_view::npos ? -1 : begin + static_cast<Position>(found);
}

// How the searches for some needles are announced: not at all (read as ever), or listed (some
// texts pass the listing's limit); or not at all, the text put in rebuilt from parts of each
// kind.
enum class Announced { No, Listed, Rebuilt };

// `text` as a rebuilt text cut at random into stretches of a held text (which holds them apart,
// among other bytes), texts of their own and produced ones.
void PutRebuilt(MemoryEditBuffer& buffer, const std::string& text, std::mt19937& random) {
  HeldText held;
  std::vector<RebuiltPart> parts;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = std::min<std::size_t>(random() % 12, text.size() - at);
    const std::string part = text.substr(at, length);
    switch (random() % 3) {
      case 0:
        held.owned += std::string(random() % 3, '#');
        parts.emplace_back(HeldStretch{held.owned.size(), length});
        held.owned += part;
        break;
      case 1:
        parts.emplace_back(part);
        break;
      default:
        parts.push_back(Produced(part));
    }
    at += length;
  }
  buffer.PutRebuiltText(std::move(held), std::move(parts));
}

class MemoryEditBufferSearches : public testing::TestWithParam<Announced> {};

TEST_P(MemoryEditBufferSearches, AgreeWithAStringThroughRandomDeletionsSearchesAndAppends) {
  // Texts of a few letters cut into many short pieces, so that occurrences run across one join
  // or several; the searches start and end anywhere.
  const Announced announced = GetParam();
  const bool listed = announced == Announced::Listed;
  const std::string_view expected[] = {"<script", "s", "<s<s"};
  std::mt19937 random(17);
  const std::string alphabet = "<sScCrRiI/>pt";
  const std::string needles[] = {"<script", "</SCRIPT>", "s", "ip", "<s<s"};
  for (int round = 0; round < 400; ++round) {
    std::string model(random() % 300, ' ');
    for (char& c : model) c = alphabet[random() % alphabet.size()];
    MemoryEditBuffer buffer(listed ? 0 : std::numeric_limits<std::size_t>::max());
    if (announced == Announced::Rebuilt)
      PutRebuilt(buffer, model, random);
    else
      buffer.SetText(model);
    if (listed) buffer.ExpectSearches(expected);
    for (int step = 0; step < 60; ++step) {
      const std::string& needle = needles[random() % std::size(needles)];
      const auto length = static_cast<Position>(model.size());
      const Position a = length ? static_cast<Position>(random() % (length + 1)) : 0;
      const Position b = length ? static_cast<Position>(random() % (length + 1)) : 0;
      switch (random() % 4) {
        case 0: {  // delete a short span
          const Position count = std::min<Position>(random() % 4, length - a);
          buffer.SetSelectionStart(a);
          buffer.SetSelectionLength(count);
          buffer.DeleteSelection();
          model.erase(static_cast<std::size_t>(a), static_cast<std::size_t>(count));
          break;
        }
        case 1:
          ASSERT_EQ(buffer.SearchText(needle, a, b, SearchDirection::Forward),
                    ModelFind(model, needle, a, b + 1, false))
              << model << " / " << needle << " " << a << ".." << b;
          break;
        case 2:
          ASSERT_EQ(buffer.SearchText(needle, b, a, SearchDirection::Backward),
                    ModelFind(model, needle, a, b + 1, true))
              << model << " / " << needle << " " << b << ".." << a;
          break;
        default:
          if (random() % 8 == 0) {
            buffer.AppendText("<sc");
            model += "<sc";
          }
          ASSERT_EQ(buffer.TextRange(a, b), a < b ? model.substr(a, b - a) : "");
          break;
      }
      ASSERT_EQ(buffer.TextLength(), static_cast<Position>(model.size()));
    }
    ASSERT_EQ(buffer.GetText(), model);
    ASSERT_EQ(buffer.TakeText(), model);
    ASSERT_EQ(buffer.TextLength(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Announced, MemoryEditBufferSearches,
                         testing::Values(Announced::No, Announced::Listed, Announced::Rebuilt),
                         [](const testing::TestParamInfo<Announced>& info) {
                           switch (info.param) {
                             case Announced::No:
                               return "Read";
                             case Announced::Listed:
                               return "Listed";
                             case Announced::Rebuilt:
                               break;
                           }
                           return "Rebuilt";
                         });

TEST(MemoryEditBuffer, TakesTheTextOfAMappedFileWithItsCutsAndAppends) {
  // Large enough to be mapped and copied in several stretches, with the pages of those ahead
  // asked for beside the copy; the cuts fall about the 2 MiB steps of the copy and inside one
  // page, so pieces end and begin on the pages let go.
  constexpr Position kMiB = Position{1} << 20;
  std::string model(9 * kMiB + 123, ' ');
  std::mt19937 random(5);
  for (char& c : model) c = static_cast<char>(random());
  TempFolder folder;
  const std::string path = folder.Write("large.mht", model);
  auto files = MakeSystemFileSystem();
  MemoryEditBuffer buffer;
  ASSERT_TRUE(LoadPath(buffer, *files, path));
  const struct {
    Position start, length;
  } cuts[] = {
      {10, 5}, {2 * kMiB - 3, 7}, {2 * kMiB + 100, 50}, {4 * kMiB, kMiB / 2}, {8 * kMiB - 1, 3}};
  for (auto it = std::rbegin(cuts); it != std::rend(cuts); ++it) {
    buffer.SetSelectionStart(it->start);
    buffer.SetSelectionLength(it->length);
    buffer.DeleteSelection();
    model.erase(static_cast<std::size_t>(it->start), static_cast<std::size_t>(it->length));
  }
  buffer.AppendText("<!-- appended -->");
  model += "<!-- appended -->";
  EXPECT_EQ(buffer.TakeText(), model);
  EXPECT_EQ(buffer.TextLength(), 0);
}

// A produced text is searched and saved a stretch at a time: an occurrence across two stretches
// is found both ways, a search for what it cannot hold does not make it, and the file saved is
// the text.
TEST(MemoryEditBuffer, MakesAProducedTextAStretchAtATime) {
  constexpr std::size_t kStretch = std::size_t{256} << 10;  // the buffer's, as it stands
  std::string made(3 * kStretch + 1000, 'a');
  const std::size_t occurrences[] = {kStretch - 10, kStretch - 3, 2 * kStretch - 1,
                                     3 * kStretch - 6, made.size() - 7};
  for (std::size_t at : occurrences) made.replace(at, 7, "<script");
  std::size_t produced = 0;
  MemoryEditBuffer buffer;
  std::vector<RebuiltPart> parts;
  parts.emplace_back(std::string("x:"));
  parts.push_back(Produced(made, &produced));
  buffer.PutRebuiltText({}, std::move(parts));
  const std::string text = "x:" + made;
  const auto end = static_cast<Position>(text.size());
  for (std::size_t at : occurrences) {
    const auto found = static_cast<Position>(at + 2);
    EXPECT_EQ(buffer.SearchText("<SCRIPT", found - 1, end - 1, SearchDirection::Forward), found);
    EXPECT_EQ(buffer.SearchText("<script", found + 6, 0, SearchDirection::Backward), found);
    EXPECT_EQ(buffer.SearchText("<script", found + 5, found, SearchDirection::Backward),
              ModelFind(text, "<script", found, found + 6, true));
  }
  produced = 0;
  EXPECT_EQ(buffer.SearchText("x:", 1, end - 1, SearchDirection::Forward), -1);
  EXPECT_EQ(buffer.SearchText("a:", end - 1, 0, SearchDirection::Backward), -1);
  EXPECT_EQ(produced, 0u) << "the bytes before the join begin neither, so none is made";
  EXPECT_EQ(buffer.SearchText(":A", 0, end - 1, SearchDirection::Forward), 1);
  EXPECT_EQ(buffer.SearchText(":a", end - 1, 0, SearchDirection::Backward), 1);
  EXPECT_EQ(produced, 2u) << "only the join's bytes are made";

  TempFolder folder;
  auto files = MakeSystemFileSystem();
  ASSERT_TRUE(SavePath(buffer, *files, folder.File("made.htm")));
  EXPECT_EQ(folder.Read("made.htm"), text);
}

// A new file that takes its first `good` writes and refuses the rest.
class RefusingTempFile final : public TempFile {
 public:
  explicit RefusingTempFile(int good) : good_(good) {}
  IoStatus Write(const std::vector<std::string_view>& pieces) override {
    if (++writes > good_) return IoStatus::Failure("No space left on device");
    for (std::string_view piece : pieces) bytes.append(piece);
    return IoStatus::Ok();
  }
  std::uint64_t size() const override { return bytes.size(); }
  IoStatus Commit(const std::string&, const OpenedFile*, bool) override {
    return IoStatus::Failure("not made to be committed");
  }
  IoStatus CommitNew(const std::string&, const OpenedFile*, bool) override {
    return IoStatus::Failure("not made to be committed");
  }
  IoStatus SetModified(std::int64_t) override { return IoStatus::Ok(); }
  IoStatus Discard() override { return IoStatus::Ok(); }

  int writes = 0;
  std::string bytes;

 private:
  int good_;
};

// A produced text written a stretch at a time stops at the first write refused and says why.
TEST(MemoryEditBuffer, SavingAProducedTextStopsAtARefusedWrite) {
  MemoryEditBuffer buffer;
  std::vector<RebuiltPart> parts;
  parts.emplace_back(std::string("head "));
  parts.push_back(Produced(std::string(std::size_t{3} << 20, 'b')));
  parts.emplace_back(std::string(" tail"));
  buffer.PutRebuiltText({}, std::move(parts));
  RefusingTempFile file(1);
  const IoStatus saved = buffer.SaveFile(file);
  EXPECT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "No space left on device");
  EXPECT_EQ(file.writes, 2);
  EXPECT_EQ(file.bytes.substr(0, 6), "head b");
}

#if !defined(_WIN32)  // files are mapped where the system is POSIX
// A buffer that holds a file large enough to be mapped, as a web archive's cleaner gets it.
class MemoryEditBufferMapped : public testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.Write("large.mht", std::string(3 << 20, 'a'));
    ASSERT_TRUE(LoadPath(buffer_, *files_, path_));
  }

  TempFolder folder_;
  std::string path_;
  std::unique_ptr<FileSystem> files_ = MakeSystemFileSystem();
  MemoryEditBuffer buffer_;
};

// The web archive's cleaner works in the text it takes out and rebuilds the archive there; an
// archive that only gets its marker grows by a little. Had the string to move for that, the
// file would be held twice.
TEST_F(MemoryEditBufferMapped, ATextTakenOutGrowsWhereItIs) {
  std::string text = buffer_.TakeText();
  const char* const storage = text.data();
  text.resize(text.size() + text.size() / 16 + (64 << 10), '=');
  EXPECT_EQ(text.data(), storage);
}

// The web archive's cleaner reads the file where it is mapped and puts back a text rebuilt from
// it; while anything else has been done to the text, it is handed over as a copy.
TEST_F(MemoryEditBufferMapped, AHeldTextIsTheFilesMappingUntilTheTextChanges) {
  HeldText held = buffer_.TakeHeldText();
  ASSERT_NE(held.mapping, nullptr);
  EXPECT_EQ(held.bytes(), std::string(3 << 20, 'a'));
  EXPECT_EQ(buffer_.TextLength(), 0);
  std::vector<RebuiltPart> parts;
  parts.emplace_back(HeldStretch{0, 10});
  parts.emplace_back(std::string("<!-- m -->"));
  buffer_.PutRebuiltText(std::move(held), std::move(parts));
  EXPECT_EQ(buffer_.GetText(), "aaaaaaaaaa<!-- m -->");
  ASSERT_TRUE(SavePath(buffer_, *files_, folder_.File("copy.mht")));
  EXPECT_EQ(folder_.Read("copy.mht"), "aaaaaaaaaa<!-- m -->");

  ASSERT_TRUE(LoadPath(buffer_, *files_, path_));
  buffer_.AppendText("b");
  held = buffer_.TakeHeldText();
  EXPECT_EQ(held.mapping, nullptr);
  EXPECT_EQ(held.owned, std::string(3 << 20, 'a') + "b");
}

TEST_F(MemoryEditBufferMapped, ARebuiltTextOfAFileCutWhileMappedIsNeverWritten) {
  HeldText held = buffer_.TakeHeldText();
  ASSERT_EQ(::truncate(path_.c_str(), 1 << 20), 0);
  std::vector<RebuiltPart> parts;
  parts.emplace_back(HeldStretch{0, held.bytes().size()});
  buffer_.PutRebuiltText(std::move(held), std::move(parts));
  const IoStatus saved = SavePath(buffer_, *files_, folder_.File("copy.mht"));
  EXPECT_FALSE(saved.ok());
  EXPECT_NE(saved.error().find("changed while it was read"), std::string::npos) << saved.error();
}

TEST_F(MemoryEditBufferMapped, ATextTakenFromAFileCutWhileMappedIsNeverWritten) {
  // What a web archive's cleaner does: the text out of the buffer, cleaned, and back in. Cut
  // beneath the mapping before it is copied, the file gives zeros; the copy must not be saved.
  ASSERT_EQ(::truncate(path_.c_str(), 1 << 20), 0);
  std::string text = buffer_.TakeText();
  ASSERT_EQ(text.size(), std::size_t{3} << 20);
  EXPECT_EQ(text[(2 << 20) + 5], '\0');
  buffer_.PutText(std::move(text));
  const IoStatus saved = SavePath(buffer_, *files_, folder_.File("copy.mht"));
  EXPECT_FALSE(saved.ok());
  EXPECT_NE(saved.error().find("changed while it was read"), std::string::npos) << saved.error();
  // A text put in afresh is the caller's own again.
  buffer_.SetText("fresh");
  EXPECT_TRUE(SavePath(buffer_, *files_, folder_.File("fresh.mht")).ok());
}
#endif

TEST(MemoryEditBuffer, RefusesAFileLongerThanItsLimit) {
  TempFolder folder;
  const std::string path = folder.Write("big.htm", "0123456789X");
  auto files = MakeSystemFileSystem();
  MemoryEditBuffer buffer;
  buffer.SetTextLimit(10);
  EXPECT_FALSE(LoadPath(buffer, *files, path).ok());
  EXPECT_EQ(buffer.TextLength(), 0);
  buffer.SetTextLimit(11);
  EXPECT_TRUE(LoadPath(buffer, *files, path).ok());
}

}  // namespace
}  // namespace carvemontrix::test
