// The EditBuffer contract the cleaners rely on, run on every buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/buffer_files.h"
#include "tests/support/copied_production.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_buffers.h"

namespace carvemontrix::test {
namespace {

using Edit = BufferTest;

Position Forward(EditBuffer& buffer, std::string_view text, Position start) {
  return buffer.SearchText(text, start, buffer.TextLength() - 1, SearchDirection::Forward);
}

Position Backward(EditBuffer& buffer, std::string_view text) {
  return buffer.SearchText(text, buffer.TextLength() - 1, 0, SearchDirection::Backward);
}

TEST_P(Edit, EmptyTextFindsNothingInEitherDirection) {
  Put("");
  EXPECT_EQ(buffer_->TextLength(), 0);
  EXPECT_EQ(Forward(*buffer_, "a", 0), -1);
  EXPECT_EQ(Backward(*buffer_, "a"), -1);
}

TEST_P(Edit, SearchFindsOccurrencesAtEveryPlace) {
  struct Case {
    const char* text;
    const char* sought;
    Position start;
    Position expected;
  } cases[] = {
      {"<iframe x", "<iframe", 0, 0},        // at the first character
      {"ab<IfRaMe", "<iframe", 0, 2},        // case ignored, ends the text
      {"abHTTP://", "http://", 2, 2},        // starts exactly at the start position
      {"abhttp://", "http://", 3, -1},       // begins before the start position
      {"x</script>", "</script>", 0, 1},     // last character reached with no line break
      {"xyz", "xyzw", 0, -1},                // longer than the text
      {"\xC0<SCRIPT\xE0", "<script", 0, 1},  // bytes outside ASCII match only themselves
      {"\xE0\xC0", "\xC0", 0, 1},            // Cyrillic letters are not folded
  };
  for (const Case& c : cases) {
    Put(c.text);
    EXPECT_EQ(Forward(*buffer_, c.sought, c.start), c.expected) << c.text << " / " << c.sought;
  }
}

TEST_P(Edit, BackwardSearchGivesTheOccurrenceNearestTheEnd) {
  Put("a<!--Carvemont b <!--CARVEMONT");
  EXPECT_EQ(Backward(*buffer_, "<!--Carvemont"), 17);
  Put("<!--carvemont only at the start");
  EXPECT_EQ(Backward(*buffer_, "<!--Carvemont"), 0);
}

TEST_P(Edit, ForwardSearchHonoursItsUpperBound) {
  Put("abcdef");
  EXPECT_EQ(buffer_->SearchText("cde", 0, 4, SearchDirection::Forward), 2);
  EXPECT_EQ(buffer_->SearchText("cde", 0, 3, SearchDirection::Forward), -1);
}

TEST_P(Edit, SelectionDeletesExactlyTheSelectedCharacters) {
  Put("0123456789");
  buffer_->SetSelectionStart(3);
  buffer_->SetSelectionLength(4);
  buffer_->DeleteSelection();
  EXPECT_EQ(Text(), "012789");
  buffer_->SetSelectionStart(1);
  buffer_->DeleteSelection();  // a start alone selects nothing
  EXPECT_EQ(Text(), "012789");
}

// The observers and the keeper read a fragment and the text around it this way, near the text's
// ends too, and across the places where deletions joined it.
TEST_P(Edit, TextRangeGivesTheCharactersBetweenItsBoundsClampedToTheText) {
  Put("01.2345.6789");
  for (const Position dot : {7, 2}) {
    buffer_->SetSelectionStart(dot);
    buffer_->SetSelectionLength(1);
    buffer_->DeleteSelection();
  }
  const struct {
    Position from;
    Position to;
    const char* text;
  } cases[] = {
      {0, 10, "0123456789"},  {1, 9, "12345678"}, {-5, 3, "012"}, {7, 50, "789"},
      {-1, 11, "0123456789"}, {4, 4, ""},         {6, 2, ""},     {10, 12, ""},
      {-4, -1, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(buffer_->TextRange(c.from, c.to), c.text) << c.from << " to " << c.to;
}

TEST_P(Edit, SearchesAfterDeletionsSeeTheShortenedText) {
  Put("a<x>b<x>c<x>d");
  for (int i = 0; i < 3; ++i) {
    const Position at = Forward(*buffer_, "<x>", 0);
    ASSERT_GT(at, 0);
    buffer_->SetSelectionStart(at);
    buffer_->SetSelectionLength(3);
    buffer_->DeleteSelection();
  }
  EXPECT_EQ(Text(), "abcd");
  EXPECT_EQ(buffer_->TextLength(), 4);
  // An occurrence formed across a deletion point is found.
  Put("ab<scr.ipt");
  buffer_->SetSelectionStart(6);
  buffer_->SetSelectionLength(1);
  buffer_->DeleteSelection();
  EXPECT_EQ(Forward(*buffer_, "<script", 1), 2);
  EXPECT_EQ(Backward(*buffer_, "<script"), 2);
}

TEST_P(Edit, OccurrencesFormedAcrossSeveralDeletionsAreFound) {
  // Each text is cut at the marked spots (every "." deleted, right to left and then left to
  // right), and the needle must be found where the joined pieces form it, at the edges of the
  // search's bounds as well.
  struct Case {
    const char* text;
    const char* sought;
    Position forwardFrom;
    Position expected;
  } cases[] = {
      {"x<sc.ript", "<script", 0, 1},          // one join
      {"x<.s.c.r.i.p.t.", "<script", 0, 1},    // a join after every byte of it
      {"<..if..ra..me>", "<iframe", 0, 0},     // runs of deletions, from the first byte
      {"ab<i.frame<iframe", "<iframe", 3, 9},  // a joined one before the start is not taken
      {"http:/./x http://", "http://", 0, 0},  // the first of two, the joined one
      {"a.b.c.d", "abcd", 0, 0},               // the whole text joined
  };
  for (bool leftToRight : {false, true}) {
    for (const Case& c : cases) {
      Put(c.text);
      std::string text = c.text;
      for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t at = leftToRight ? text.find('.') : text.rfind('.');
        if (at == std::string::npos) break;
        buffer_->SetSelectionStart(static_cast<Position>(at));
        buffer_->SetSelectionLength(1);
        buffer_->DeleteSelection();
        text.erase(at, 1);
      }
      ASSERT_EQ(Text(), text);
      EXPECT_EQ(Forward(*buffer_, c.sought, c.forwardFrom), c.expected) << c.text;
      const Position last = static_cast<Position>(text.rfind(c.sought));
      EXPECT_EQ(Backward(*buffer_, c.sought), last) << c.text;
      // Bounds that end one byte short of the occurrence, and that hold it exactly.
      const auto length = static_cast<Position>(std::string_view(c.sought).size());
      EXPECT_EQ(buffer_->SearchText(c.sought, last, last + length - 2, SearchDirection::Forward),
                -1)
          << c.text;
      EXPECT_EQ(buffer_->SearchText(c.sought, last, last + length - 1, SearchDirection::Forward),
                last)
          << c.text;
      EXPECT_EQ(buffer_->SearchText(c.sought, last + length - 1, last, SearchDirection::Backward),
                last)
          << c.text;
      EXPECT_EQ(
          buffer_->SearchText(c.sought, last + length - 1, last + 1, SearchDirection::Backward), -1)
          << c.text;
    }
  }
}

TEST_P(Edit, AppendPutsTextRightAfterTheLastCharacter) {
  Put("");
  buffer_->AppendText("<!--m-->");
  EXPECT_EQ(Text(), "<!--m-->");
  Put("abc");
  buffer_->SetSelectionStart(1);
  buffer_->SetSelectionLength(1);
  buffer_->DeleteSelection();
  buffer_->AppendText("XY");
  EXPECT_EQ(Text(), "acXY");
}

TEST_P(Edit, LoadReplacesTheWholeTextAndSaveCutsTheOldTail) {
  TempFolder folder;
  const std::string path = folder.Write("page.htm", "short");
  Put("RichEdit1\r\nsomething long held before");
  ASSERT_TRUE(LoadPath(*buffer_, *files_, path));
  EXPECT_EQ(Text(), "short");

  folder.Write("long.htm", "a much longer old content");
  ASSERT_TRUE(SavePath(*buffer_, *files_, folder.File("long.htm")));
  EXPECT_EQ(folder.Read("long.htm"), "short");

  ASSERT_TRUE(SavePath(*buffer_, *files_, folder.File("new.htm")));  // created when missing
  EXPECT_EQ(folder.Read("new.htm"), "short");
}

TEST_P(Edit, SavingAnEmptyTextEmptiesTheFile) {
  TempFolder folder;
  const std::string path = folder.Write("page.htm", "old content");
  Put("");
  ASSERT_TRUE(SavePath(*buffer_, *files_, path));
  EXPECT_EQ(folder.Read("page.htm"), "");
}

// A line break is one character to the rich edit control and two to TextLength; the callers'
// bounds and positions must work all the same.
TEST_P(Edit, LineBreaksLeaveSearchesAndSelectionsIntact) {
  Put("a\r\nb<x>\r\nc</x>");
  const Position first = Forward(*buffer_, "<x>", 0);
  ASSERT_GT(first, 0);
  EXPECT_EQ(Backward(*buffer_, "</x>"), Forward(*buffer_, "</x>", first));  // ends the text
  buffer_->SetSelectionStart(first);
  buffer_->SetSelectionLength(3);
  buffer_->DeleteSelection();
  EXPECT_EQ(Text(), "a\r\nb\r\nc</x>");
  const Position last = Forward(*buffer_, "</x>", first);
  ASSERT_GT(last, first);
  buffer_->SetSelectionStart(last);
  buffer_->SetSelectionLength(4);
  buffer_->DeleteSelection();
  EXPECT_EQ(Text(), "a\r\nb\r\nc");
  buffer_->AppendText("<!--m-->");
  EXPECT_EQ(Text(), "a\r\nb\r\nc<!--m-->");
}

TEST_P(Edit, TakenTextLeavesTheBufferEmptyAndPutTextReplacesIt) {
  Put("abc\r\ndef");
  EXPECT_EQ(buffer_->TakeText(), "abc\r\ndef");
  EXPECT_EQ(buffer_->GetText(), "");
  EXPECT_EQ(buffer_->TextLength(), 0);
  buffer_->PutText("x<iframe>y");
  EXPECT_EQ(Forward(*buffer_, "<IFRAME", 0), 1);
  buffer_->SetSelectionStart(1);
  buffer_->SetSelectionLength(8);
  buffer_->DeleteSelection();
  buffer_->AppendText("z");
  EXPECT_EQ(buffer_->TakeText(), "xyz");
}

TEST_P(Edit, AFailedLoadLeavesTheBufferEmpty) {
  TempFolder folder;
  const std::string path = folder.Write("page.htm", "unreadable");
  FaultyFileSystem files(*files_);
  files.Fail(FileOperation::ReadFile, "page.htm", "Input/output error");
  Put("previous text");
  const IoStatus loaded = LoadPath(*buffer_, files, path);
  EXPECT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(), "Input/output error");
  EXPECT_EQ(buffer_->TextLength(), 0);
  EXPECT_EQ(Text(), "");
}

TEST_P(Edit, ARebuiltTextIsItsPartsOneAfterAnother) {
  // Stretches of a held text, texts of their own and produced ones, empty ones among them; an
  // occurrence runs across each kind of join.
  std::vector<RebuiltPart> parts;
  parts.emplace_back(HeldStretch{5, 6});  // "x<scri"
  parts.emplace_back(Produced("pt>one<ifr"));
  parts.emplace_back(std::string("ame>two"));
  parts.emplace_back(HeldStretch{0, 0});
  parts.emplace_back(Produced(""));
  parts.emplace_back(HeldStretch{14, 7});  // " http:/"
  parts.emplace_back(Produced("/end"));
  const std::string expected = "x<script>one<iframe>two http://end";
  Put("");
  buffer_->PutRebuiltText({"held x<scri--- http:/ tail", nullptr}, std::move(parts));
  ASSERT_EQ(Text(), expected);
  ASSERT_EQ(buffer_->TextLength(), static_cast<Position>(expected.size()));
  for (std::string_view sought : {"<script>", "<iframe>", "http://", "one<"})
    EXPECT_EQ(Forward(*buffer_, sought, 0), static_cast<Position>(expected.find(sought))) << sought;
  EXPECT_EQ(Forward(*buffer_, "<SCRIPT>", 0), 1);
  EXPECT_EQ(Backward(*buffer_, "e"), static_cast<Position>(expected.rfind('e')));

  // A deletion across three parts, and the text saved.
  buffer_->SetSelectionStart(3);
  buffer_->SetSelectionLength(15);
  buffer_->DeleteSelection();
  EXPECT_EQ(Text(), "x<se>two http://end");
  EXPECT_EQ(Forward(*buffer_, "<se>", 0), 1);
  TempFolder folder;
  ASSERT_TRUE(SavePath(*buffer_, *files_, folder.File("rebuilt.htm")));
  EXPECT_EQ(folder.Read("rebuilt.htm"), "x<se>two http://end");
  EXPECT_EQ(buffer_->TakeText(), "x<se>two http://end");
}

TEST_P(Edit, AHeldTextComesBackAsItWas) {
  Put("abc<script>def");
  HeldText held = buffer_->TakeHeldText();
  EXPECT_EQ(held.bytes(), "abc<script>def");
  EXPECT_EQ(buffer_->TextLength(), 0);
  const std::size_t size = held.bytes().size();
  std::vector<RebuiltPart> whole;
  whole.emplace_back(HeldStretch{0, size});
  buffer_->PutRebuiltText(std::move(held), std::move(whole));
  EXPECT_EQ(Text(), "abc<script>def");
  EXPECT_EQ(Forward(*buffer_, "<script>", 0), 3);
}

CARVEMONTRIX_INSTANTIATE_FOR_BUFFERS(Edit);

}  // namespace
}  // namespace carvemontrix::test
