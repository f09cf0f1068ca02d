// What only the rich edit buffer promises: the control as the desktop program creates it, its
// line-break model (a page keeps its own line break), and that a text it cannot hold exactly is
// never written.
#include <windows.h>

#include <gtest/gtest.h>
// richedit.h needs windows.h first.
#include <richedit.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/fs/file_system.h"
#include "engine/html_page_cleaner.h"
#include "engine/text/memory_edit_buffer.h"
#include "engine/text/rich_edit_buffer_win.h"
#include "tests/support/buffer_files.h"
#include "tests/support/temp_folder.h"

namespace carvemontrix::test {
namespace {

using namespace std::string_literals;

FileSystem& SystemFiles() {
  static const std::unique_ptr<FileSystem> files = MakeSystemFileSystem();
  return *files;
}

IoStatus Load(EditBuffer& buffer, const std::string& path) {
  return LoadPath(buffer, SystemFiles(), path);
}

IoStatus Save(EditBuffer& buffer, const std::string& path) {
  return SavePath(buffer, SystemFiles(), path);
}

Position Forward(EditBuffer& buffer, std::string_view text, Position start) {
  return buffer.SearchText(text, start, buffer.TextLength() - 1, SearchDirection::Forward);
}

// Every byte but the zero byte, CR and LF, then the line break the control keeps: CR LF.
std::string EveryHeldByte() {
  std::string bytes;
  for (int c = 1; c < 256; ++c) {
    if (c != '\r' && c != '\n') bytes += static_cast<char>(c);
  }
  return bytes + "\r\nlast line";
}

TEST(RichEditBuffer, RunsUnderTheRussianCodePage) {
  // The harness's promise: the desktop program's texts are in code page 1251.
  EXPECT_EQ(::GetACP(), 1251u);
}

TEST(RichEditBuffer, IsCreatedHiddenWithItsInitialTextAndLimit) {
  RichEditBuffer buffer;
  ASSERT_TRUE(buffer.created()) << buffer.created().error();
  char className[32] = {};
  ::GetClassNameA(buffer.window(), className, sizeof className);
  EXPECT_STREQ(className, "RichEdit20A");
  EXPECT_FALSE(::IsWindowVisible(buffer.window()));
  EXPECT_EQ(buffer.GetText(), "RichEdit1\r\n");
  EXPECT_EQ(::SendMessageA(buffer.window(), EM_GETLIMITTEXT, 0, 0), kRichEditTextLimit);
}

TEST(RichEditBuffer, IsAChildOfTheWindowItIsGiven) {
  HWND parent = ::CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  ::GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(parent, nullptr);
  {
    RichEditBuffer buffer(parent);
    ASSERT_TRUE(buffer.created()) << buffer.created().error();
    EXPECT_EQ(::GetParent(buffer.window()), parent);
    EXPECT_EQ(::GetWindowLongA(buffer.window(), GWL_STYLE) & WS_CHILD, WS_CHILD);
  }
  ::DestroyWindow(parent);
}

RECT BoundsInParent(HWND control) {
  RECT bounds{};
  ::GetWindowRect(control, &bounds);
  ::MapWindowPoints(HWND_DESKTOP, ::GetParent(control), reinterpret_cast<POINT*>(&bounds), 2);
  return bounds;
}

// A text is written through a new control in the place of the one that held the text before,
// made as the program made that one; a text the control holds already is not put in again.
TEST(RichEditBuffer, WritesThroughANewControlMadeLikeTheOldOne) {
  HWND parent = ::CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr,
                                  nullptr, ::GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(parent, nullptr);
  {
    TempFolder folder;
    RichEditBuffer buffer(parent);
    ASSERT_TRUE(buffer.created()) << buffer.created().error();
    HWND old = buffer.window();
    ::SetWindowPos(old, nullptr, 248, 88, 164, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    buffer.SetTextLimit(5000);
    buffer.SetBackgroundColor(RGB(1, 2, 3));
    ASSERT_TRUE(Load(buffer, folder.Write("page.htm", "<p>a</p>\n<p>b</p>\r\n")));
    ASSERT_TRUE(Save(buffer, folder.File("out.htm")));

    HWND control = buffer.window();
    EXPECT_NE(control, old);
    EXPECT_FALSE(::IsWindow(old));
    EXPECT_EQ(::GetParent(control), parent);
    EXPECT_FALSE(::IsWindowVisible(control));
    const RECT bounds = BoundsInParent(control);
    EXPECT_EQ(bounds.left, 248);
    EXPECT_EQ(bounds.top, 88);
    EXPECT_EQ(bounds.right - bounds.left, 164);
    EXPECT_EQ(bounds.bottom - bounds.top, 200);
    EXPECT_EQ(::SendMessageA(control, EM_GETLIMITTEXT, 0, 0), 5000);
    // EM_SETBKGNDCOLOR answers with the colour it replaces.
    EXPECT_EQ(::SendMessageA(control, EM_SETBKGNDCOLOR, 0, RGB(1, 2, 3)), RGB(1, 2, 3));
    char held[64] = {};
    ::GetWindowTextA(control, held, sizeof held);
    EXPECT_STREQ(held, "<p>a</p>\r\n<p>b</p>\r\n");
    EXPECT_EQ(folder.Read("out.htm"), "<p>a</p>\n<p>b</p>\r\n");

    ASSERT_TRUE(Save(buffer, folder.File("again.htm")));
    EXPECT_EQ(buffer.window(), control);
    EXPECT_EQ(folder.Read("again.htm"), "<p>a</p>\n<p>b</p>\r\n");
  }
  ::DestroyWindow(parent);
}

TEST(RichEditBuffer, KeepsEveryByteOfAFileItHoldsExactly) {
  TempFolder folder;
  const std::string bytes = EveryHeldByte();
  RichEditBuffer buffer;
  ASSERT_TRUE(Load(buffer, folder.Write("all.htm", bytes)));
  EXPECT_EQ(buffer.GetText(), bytes);
  // TextLength counts the line break twice, as the file does; positions count it once.
  EXPECT_EQ(buffer.TextLength(), static_cast<Position>(bytes.size()));
  EXPECT_EQ(Forward(buffer, "last", 0), static_cast<Position>(bytes.size()) - 10);
  ASSERT_TRUE(Save(buffer, folder.File("copy.htm")));
  EXPECT_EQ(folder.Read("copy.htm"), bytes);
}

TEST(RichEditBuffer, RefusesAFileWithAZeroByte) {
  TempFolder folder;
  const std::string bytes = "<p>a\0b</p>"s;
  const std::string path = folder.Write("page.htm", bytes);
  RichEditBuffer buffer;
  const IoStatus loaded = Load(buffer, path);
  EXPECT_FALSE(loaded.ok());
  EXPECT_NE(loaded.error().find("zero byte (at byte 4)"), std::string::npos) << loaded.error();
  EXPECT_EQ(buffer.TextLength(), 0);
  EXPECT_EQ(folder.Read("page.htm"), bytes);
}

// Line breaks of several kinds come back as they were, each counted once by positions and as
// its bytes by TextLength, and the control holds them all when the text is written.
TEST(RichEditBuffer, KeepsEachLineBreakAsItWas) {
  for (const std::string bytes :
       {"<p>a</p>\n<p>b</p>\r\n", "<p>a</p>\r\n<p>b</p>\n", "<p>a</p>\r\n<p>b</p>\r",
        "<p>a</p>\r<p>b</p>\n", "<p>a</p>\n\r<p>b</p>", "<p>a</p>\r\r\n<p>b</p>", "<p>a</p>\r\n\n",
        "\n\r\n\r<p>b</p>"}) {
    TempFolder folder;
    RichEditBuffer buffer;
    ASSERT_TRUE(Load(buffer, folder.Write("page.htm", bytes))) << bytes;
    EXPECT_EQ(buffer.GetText(), bytes);
    EXPECT_EQ(buffer.TextLength(), static_cast<Position>(bytes.size()));
    // A CR LF before it counts once.
    const std::size_t at = bytes.find("<p>b");
    if (at != std::string::npos) {
      std::size_t pairs = 0;
      for (std::size_t i = bytes.find("\r\n"); i < at; i = bytes.find("\r\n", i + 2)) ++pairs;
      EXPECT_EQ(Forward(buffer, "<p>b", 0), static_cast<Position>(at - pairs)) << bytes;
    }
    ASSERT_TRUE(Save(buffer, folder.File("copy.htm")));
    EXPECT_EQ(folder.Read("copy.htm"), bytes);
  }
}

// The control takes a text in pieces of 4,096 bytes; a line break on either side of a piece's
// end, whatever its kind, comes back as it was and is one break in the control.
TEST(RichEditBuffer, KeepsALineBreakAtEveryOffsetAroundAPieceEnd) {
  constexpr std::size_t kPiece = 4096;
  for (const std::string lineBreak : {"\r\n", "\r", "\n"}) {
    for (std::size_t at = kPiece - 3; at <= kPiece + 2; ++at) {
      for (std::size_t piece = 1; piece <= 2; ++piece) {
        std::string bytes(piece * kPiece + 100, 'a');
        bytes.replace(at + (piece - 1) * kPiece, lineBreak.size(), lineBreak);
        TempFolder folder;
        RichEditBuffer buffer;
        ASSERT_TRUE(Load(buffer, folder.Write("page.htm", bytes)));
        ASSERT_TRUE(Save(buffer, folder.File("copy.htm"))) << at;
        EXPECT_TRUE(folder.Read("copy.htm") == bytes) << lineBreak.size() << " at " << at;
        // The control counts each break it holds as two characters here.
        EXPECT_EQ(::GetWindowTextLengthA(buffer.window()),
                  static_cast<int>(bytes.size() + 2 - lineBreak.size()))
            << lineBreak.size() << " at " << at;
      }
    }
  }
}

// A page keeps the one line break it was saved with, and is cleaned to the very bytes the
// memory buffer makes of it: positions and the text's end agree whatever the break.
TEST(RichEditBuffer, CleansAPageOfEachLineBreakAsTheMemoryBufferDoes) {
  const std::string page =
      "<html>\n<body><iframe src=x\nwidth=1></iframe><p>a\nb</p>\n<script>\ngo()\n</script>\n"
      "<a href=\"http://x\">link</a></body>\n</html>\n";
  const auto withBreak = [&](std::string_view lineBreak) {
    std::string text;
    for (const char c : page) c == '\n' ? text.append(lineBreak) : text.append(1, c);
    return text;
  };
  for (const std::string& bytes : {page, withBreak("\r"), withBreak("\r\n")}) {
    TempFolder folder;
    MemoryEditBuffer memory;
    RichEditBuffer rich;
    ASSERT_TRUE(Load(memory, folder.Write("memory.htm", bytes)));
    ASSERT_TRUE(Load(rich, folder.Write("rich.htm", bytes)));
    EXPECT_EQ(rich.GetText(), bytes);
    EXPECT_EQ(rich.TextLength(), memory.TextLength());
    for (EditBuffer* buffer : std::initializer_list<EditBuffer*>{&memory, &rich}) {
      CleaningOptions options;
      NoProgress progress;
      FileOutcome outcome;
      CleanHtmlPage({*buffer, options, progress, outcome});
      EXPECT_EQ(outcome.result, CleaningResult::Cleaned);
    }
    ASSERT_TRUE(Save(memory, folder.File("memory.htm")));
    ASSERT_TRUE(Save(rich, folder.File("rich.htm")));
    const std::string cleaned = folder.Read("memory.htm");
    EXPECT_EQ(cleaned.find("<iframe"), std::string::npos);
    EXPECT_EQ(folder.Read("rich.htm"), cleaned);
  }
}

// An opened file that gives the test's own size and result of reading.
class ScriptedFile final : public OpenedFile {
 public:
  ScriptedFile(std::uint64_t size, IoStatus read) : read_(std::move(read)) { status_.size = size; }

  const FileStatus& status() const override { return status_; }
  IoStatus ReadAll(std::string& contents) override {
    ++reads;
    contents = read_ ? "<p>a</p>" : "";
    return read_;
  }
  IoStatus ReadAttributes(std::vector<ExtendedAttribute>& attributes) const override {
    attributes.clear();
    return IoStatus::Ok();
  }

  int reads = 0;

 private:
  FileStatus status_;
  IoStatus read_;
};

// The bytes come from the opened file alone: a size past the limit is refused unread, and a
// failed read is passed on with its code. Either way the buffer is left empty.
TEST(RichEditBuffer, LoadsWhatTheOpenedFileGivesOrNothing) {
  const struct {
    const char* name;
    std::uint64_t size;
    IoStatus read;
    int reads;
    int code;
    const char* reason;  // a part of the reason given
  } cases[] = {
      {"too long", static_cast<std::uint64_t>(kRichEditTextLimit) + 1, IoStatus::Ok(), 0, 0,
       "text limit of 10000000"},
      {"read fails", 8, IoStatus::SystemError(ERROR_READ_FAULT, "read fault"), 1, ERROR_READ_FAULT,
       "read fault"},
  };
  for (const auto& c : cases) {
    RichEditBuffer buffer;
    ScriptedFile file(c.size, c.read);
    const IoStatus loaded = buffer.LoadFile(file);
    EXPECT_FALSE(loaded.ok()) << c.name;
    EXPECT_EQ(loaded.code(), c.code) << c.name;
    EXPECT_NE(loaded.error().find(c.reason), std::string::npos) << loaded.error();
    EXPECT_EQ(file.reads, c.reads) << c.name;
    EXPECT_EQ(buffer.TextLength(), 0) << c.name;
  }
  RichEditBuffer buffer;
  ScriptedFile file(8, IoStatus::Ok());
  ASSERT_TRUE(buffer.LoadFile(file));
  EXPECT_EQ(buffer.GetText(), "<p>a</p>");
}

TEST(RichEditBuffer, RefusesAFileLongerThanItsLimit) {
  TempFolder folder;
  RichEditBuffer buffer;
  const std::string path =
      folder.Write("big.htm", std::string(static_cast<std::size_t>(kRichEditTextLimit) + 1, 'a'));
  const IoStatus loaded = Load(buffer, path);
  EXPECT_FALSE(loaded.ok());
  EXPECT_NE(loaded.error().find("text limit of 10000000"), std::string::npos) << loaded.error();
  EXPECT_EQ(buffer.TextLength(), 0);

  const std::string small = folder.Write("small.htm", "0123456789");
  buffer.SetTextLimit(9);
  EXPECT_FALSE(Load(buffer, small).ok());
  buffer.SetTextLimit(10);
  ASSERT_TRUE(Load(buffer, small));
  EXPECT_EQ(buffer.GetText(), "0123456789");
}

// The control holds every line break as one character, as the memory buffer holds an LF. Positions
// from a search stay valid selection starts, and the text keeps its line break.
TEST(RichEditBuffer, HoldsEveryLineBreakAsOneCharacter) {
  for (const std::string lineBreak : {"\n", "\r", "\r\n"}) {
    RichEditBuffer buffer;
    const auto text = [&](std::string_view a, std::string_view b, std::string_view c) {
      return std::string(a) + lineBreak + std::string(b) + lineBreak + std::string(c);
    };
    buffer.SetText(text("a", "b<x>c", "d<x>"));
    EXPECT_EQ(buffer.GetText(), text("a", "b<x>c", "d<x>"));
    const Position first = Forward(buffer, "<x>", 0);
    EXPECT_EQ(first, 3);
    buffer.SetSelectionStart(first);
    buffer.SetSelectionLength(3);
    buffer.DeleteSelection();
    EXPECT_EQ(buffer.GetText(), text("a", "bc", "d<x>"));
    EXPECT_EQ(Forward(buffer, "<x>", first), 6);
    EXPECT_EQ(buffer.TextLength(), static_cast<Position>(buffer.GetText().size()));
  }
}

TEST(RichEditBuffer, DoesNotSaveATextItWasGivenButCouldNotHold) {
  TempFolder folder;
  const std::string page = folder.Write("page.htm", "<p>a</p>\r\n");
  RichEditBuffer buffer;
  for (const std::string& text : {"a\0b"s, std::string(30, 'a')}) {
    ASSERT_TRUE(Load(buffer, page));
    buffer.SetTextLimit(20);
    buffer.SetText(text);
    buffer.SetTextLimit(kRichEditTextLimit);
    buffer.SetText("<p>exact</p>");  // what was lost stays lost: still not saved
    const IoStatus saved = Save(buffer, folder.File("out.htm"));
    EXPECT_FALSE(saved.ok()) << text;
    EXPECT_NE(saved.error().find("not written"), std::string::npos) << saved.error();
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"page.htm"}));
  }
  ASSERT_TRUE(Load(buffer, page));  // a new load may be saved again
  EXPECT_TRUE(Save(buffer, folder.File("out.htm")));
  EXPECT_EQ(folder.Read("out.htm"), "<p>a</p>\r\n");
}

// Whether the control takes text past its limit by EM_REPLACESEL differs between versions
// (Wine's takes it all); a page is written with its whole marker or not at all.
TEST(RichEditBuffer, SavesAPageWithItsWholeMarkerOrNotAtAll) {
  TempFolder folder;
  RichEditBuffer buffer;
  buffer.SetTextLimit(20);
  const std::string page = "<p>0123456789</p>";
  ASSERT_TRUE(Load(buffer, folder.Write("page.htm", page)));
  CleaningOptions options;
  NoProgress progress;
  FileOutcome outcome;
  CleanHtmlPage({buffer, options, progress, outcome});
  EXPECT_EQ(outcome.result, CleaningResult::Cleaned);
  if (Save(buffer, folder.File("page.htm"))) {
    EXPECT_EQ(folder.Read("page.htm"), page + std::string(CleanedMarker));
  } else {
    EXPECT_EQ(folder.Read("page.htm"), page);
  }
}

TEST(RichEditBuffer, FindsTheMarkerThatEndsALoadedPage) {
  TempFolder folder;
  const std::string page =
      "<html>\r\n<body><p>a long enough page</p></body>\r\n</html><!--Carvemontrix-->";
  RichEditBuffer buffer;
  ASSERT_TRUE(Load(buffer, folder.Write("page.htm", page)));
  CleaningOptions options;
  NoProgress progress;
  FileOutcome outcome;
  CleanHtmlPage({buffer, options, progress, outcome});
  EXPECT_EQ(outcome.result, CleaningResult::AlreadyCleaned);
  EXPECT_EQ(buffer.GetText(), page);
}

}  // namespace
}  // namespace carvemontrix::test
