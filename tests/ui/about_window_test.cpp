// AboutWindow under Wine: its layout, fonts and colours, the links (hover colour and cursor,
// opening through the shell), the modal results, a fresh window every time, and no window or GDI
// object left behind by a thousand of them.
#include <gtest/gtest.h>

#include <map>

#include "tests/ui/support/gui_probe_win.h"
#include "tests/ui/support/scripted_desktop_dialogs.h"
#include "ui/about_settings.h"
#include "ui/about_window_win.h"

namespace carvemontrix::test {
namespace {

using ui::AboutWindow;
using ui::Form;
using ui::Label;

// A window that reports no font leaves the structure zeroed, so its height and weight read as 0.
LOGFONTA FontOf(HWND window) {
  LOGFONTA font{};
  auto handle = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
  GetObjectA(handle, sizeof font, &font);
  return font;
}

SIZE ClientSize(HWND window) {
  // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
  RECT client{};
  GetClientRect(window, &client);
  return {client.right, client.bottom};
}

// Gives each test a visible parent window and scripted dialogs. ShowModal does not return until
// something ends its loop, so a test that calls it must queue that something with WhenModal
// beforehand.
class AboutWindowTest : public ::testing::Test {
 protected:
  AboutWindowTest() { ShowWindow(parent_.hwnd(), SW_SHOW); }

  // Runs `action` as soon as the modal loop takes messages.
  static void WhenModal(void (*action)()) {
    pending_ = action;
    // Without a window this is a thread timer, whose procedure runs when the thread's messages are
    // dispatched. ShowModal must therefore follow on the same thread, and its loop then makes the
    // call.
    SetTimer(nullptr, 0, 1, RunPending);
  }
  static void CALLBACK RunPending(HWND, UINT, UINT_PTR timer, DWORD) {
    // The timer would repeat, so it is stopped before the action runs, which keeps it to one run
    // even if the action dispatches messages.
    KillTimer(nullptr, timer);
    pending_();
  }

  // Static because a timer procedure receives no fixture pointer. One action can wait at a time.
  static inline void (*pending_)() = nullptr;
  Form parent_{{.caption = "Parent", .clientWidth = 400, .clientHeight = 300}};
  ScriptedDesktopDialogs dialogs_;
};

TEST_F(AboutWindowTest, WindowCaptionSizeAndCaptionButtons) {
  AboutWindow about(parent_, dialogs_);
  HWND window = about.form().hwnd();
  char caption[64] = {};
  GetWindowTextA(window, caption, sizeof caption);
  EXPECT_STREQ(caption, "About Carvemontrix");
  EXPECT_EQ(GetWindow(window, GW_OWNER), parent_.hwnd());
  SIZE client = ClientSize(window);
  EXPECT_EQ(client.cx, 291);
  EXPECT_EQ(client.cy, 237);
  LONG style = GetWindowLongA(window, GWL_STYLE);
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  // The system menu without the minimize and maximize boxes leaves the close button usable in the
  // caption.
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_THICKFRAME);
  // Centred on the whole screen.
  RECT outer{};
  GetWindowRect(window, &outer);
  // Worked out from the outer size, borders and caption included. The division drops a half pixel:
  // a window 299 wide on a screen of 1024 starts at 362.
  EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2);
  EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top)) / 2);
  EXPECT_NE(SendMessageA(window, WM_GETICON, ICON_BIG, 0), 0);
}

TEST_F(AboutWindowTest, LabelsStandWhereDesignedInTheirFontsAndColours) {
  AboutWindow about(parent_, dialogs_);
  // The frame: top-aligned, full width, 199 high.
  ui::Bounds frame = about.frame().GetBounds();
  EXPECT_EQ(frame.left, 0);
  EXPECT_EQ(frame.top, 0);
  EXPECT_EQ(frame.width, 291);
  EXPECT_EQ(frame.height, 199);
  EXPECT_EQ(GetParent(about.frame().hwnd()), about.form().hwnd());

  // Rows are found by their text, so their order is free but no two may have the same text.
  const struct {
    std::string text;
    int left, top;
    int width, height;  // 0: sized to the text
    int fontHeight;
    bool bold, underline;
    COLORREF colour;
  } expected[] = {
      {"Carvemontrix v2.2", 72, 16, 0, 0, 20, true, false, RGB(0, 0, 128)},
      {"2003-2005 г.", 108, 56, 0, 0, 14, false, false, RGB(0, 0, 0)},
      {"Другие программы ищите на сайтах:", 24, 136, 117, 33, 14, true, false, RGB(0, 0, 0)},
      {"E-mail:", 56, 176, 0, 0, 14, true, false, RGB(0, 0, 0)},
      {std::string(ui::about::kMakerPage), 160, 136, 0, 0, 14, false, true, RGB(0, 0, 255)},
      {std::string(ui::about::kMakerEmail), 104, 176, 0, 0, 14, false, true, RGB(0, 0, 255)},
      {"freeware", 112, 40, 0, 0, 16, false, false, RGB(0, 0, 0)},
      {std::string(ui::about::kMakerSecondPage), 160, 152, 0, 0, 14, false, true, RGB(0, 0, 255)},
      {std::string(ui::about::kCredit), 40, 72, 217, 41, 14, false, false, RGB(0, 0, 0)},
      {std::string(ui::about::kToolkitPage), 88, 112, 121, 17, 14, false, true, RGB(0, 0, 255)},
  };
  std::map<std::string, Label*> labels;
  for (HWND child = GetWindow(about.frame().hwnd(), GW_CHILD); child;
       child = GetWindow(child, GW_HWNDNEXT)) {
    auto* label = dynamic_cast<Label*>(ui::Window::FromHandle(child));
    // Each direct child of the frame has to be a label; any other control there fails the test.
    ASSERT_NE(label, nullptr);
    labels[label->Text()] = label;
  }
  // Labels with equal texts would share one map entry, so a duplicate does not raise this count.
  ASSERT_EQ(labels.size(), std::size(expected));
  for (const auto& e : expected) {
    SCOPED_TRACE(e.text);
    ASSERT_TRUE(labels.contains(e.text));
    Label* label = labels[e.text];
    ui::Bounds bounds = label->GetBounds();
    EXPECT_EQ(bounds.left, e.left);
    EXPECT_EQ(bounds.top, e.top);
    // The size of a text depends on the fonts installed, so a label that sizes itself is checked
    // against lower limits only.
    if (e.width) {
      EXPECT_EQ(bounds.width, e.width);
      EXPECT_EQ(bounds.height, e.height);
    } else {
      EXPECT_GT(bounds.width, 0);
      EXPECT_GE(bounds.height, e.fontHeight - 1);
    }
    LOGFONTA font = FontOf(label->hwnd());
    // The sign counts: a positive height asks for the height of the character cell, a negative one
    // for that of the character alone.
    EXPECT_EQ(font.lfHeight, e.fontHeight);
    EXPECT_EQ(font.lfWeight >= FW_BOLD, e.bold);
    EXPECT_EQ(font.lfUnderline != 0, e.underline);
    EXPECT_EQ(label->TextColour(), e.colour);
  }
  // The labels that size themselves fit the text on one line.
  EXPECT_LT(about.links()[0]->GetBounds().width, 291 - 160);

  HWND ok = about.okButton().hwnd();
  EXPECT_EQ(GetParent(ok), about.form().hwnd());
  ui::Bounds okBounds = about.okButton().GetBounds();
  EXPECT_EQ(okBounds.left, 104);
  // The frame ends at 199, so the button starts 9 pixels below it, and its lower edge at 233 stays
  // within the client height of 237.
  EXPECT_EQ(okBounds.top, 208);
  EXPECT_EQ(okBounds.width, 89);
  EXPECT_EQ(okBounds.height, 25);
  EXPECT_EQ(about.okButton().Text(), "OK");
}

TEST_F(AboutWindowTest, TheCreditNamesTheLanguageAndTheApiNotAComponentPack) {
  std::string credit(ui::about::kCredit);
  EXPECT_NE(credit.find("C++"), std::string::npos);
  EXPECT_NE(credit.find("Win32 API"), std::string::npos);
  EXPECT_EQ(credit.find("KOL"), std::string::npos);
  // The colon leads on to the toolkit page, whose label starts at 112, just where the credit's box
  // from 72 with height 41 ends.
  EXPECT_EQ(credit.back(), ':');
  AboutWindow about(parent_, dialogs_);
  for (Label* link : about.links()) {
    // The e-mail label shows a bare address; its mailto: prefix appears only in the target that is
    // opened.
    if (link->Text() != ui::about::kMakerEmail) {
      // Searching backwards from position 0 can match only at the very start, so 0 means that the
      // text begins with the prefix.
      EXPECT_EQ(link->Text().rfind("http://", 0), 0u);
    }
  }
}

TEST_F(AboutWindowTest, ALinkTurnsRedWithTheHandWhileThePointerIsOverIt) {
  AboutWindow about(parent_, dialogs_);
  about.form().SetVisible(true);
  Pump();
  // System cursors are shared: loading one again gives the same handle, which is why handles can
  // be compared here and below.
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  HCURSOR hand = LoadCursorA(nullptr, IDC_HAND);
  for (Label* link : about.links()) {
    SCOPED_TRACE(link->Text());
    MovePointerTo(ScreenCentreOf(link->hwnd()));
    EXPECT_TRUE(PumpUntil([&] { return link->TextColour() == AboutWindow::kHoveredLinkColour; }));
    // The form's own setting and the cursor actually on the screen are separate things, so both
    // are checked, once the colour shows that the move has arrived.
    EXPECT_EQ(about.form().cursor(), hand);
    EXPECT_EQ(GetCursor(), hand);

    // Onto an empty corner of the frame.
    POINT empty{5, 5};
    ClientToScreen(about.form().hwnd(), &empty);
    MovePointerTo(empty);
    EXPECT_TRUE(PumpUntil([&] { return link->TextColour() == AboutWindow::kLinkColour; }));
    EXPECT_EQ(about.form().cursor(), arrow);
    EXPECT_EQ(GetCursor(), arrow);
  }
}

TEST_F(AboutWindowTest, AClickOpensTheTargetThroughTheShellAndTheWindowStays) {
  AboutWindow about(parent_, dialogs_);
  about.form().SetVisible(true);
  for (Label* link : about.links()) {
    PostClick(link->hwnd(), {2, 2});
    Pump();
  }
  // Stops the test on a wrong count, because the loop below reads four entries.
  ASSERT_EQ(dialogs_.opened.size(), 4u);
  // In the order of links(), which is the order of the clicks.
  const std::string expected[] = {
      std::string(ui::about::kMakerPage),
      "mailto:" + std::string(ui::about::kMakerEmail),
      std::string(ui::about::kMakerSecondPage),
      std::string(ui::about::kToolkitPage),
  };
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(dialogs_.opened[i].target, expected[i]);
    EXPECT_EQ(dialogs_.opened[i].owner, about.form().hwnd());
  }
  EXPECT_TRUE(about.form().IsVisible());
  EXPECT_EQ(about.form().modalResult(), 0);
}

TEST_F(AboutWindowTest, OkEndsTheModalRunWithTenAndTheParentTakesInputAgain) {
  AboutWindow about(parent_, dialogs_);
  // Static so that the lambda can write it without a capture; one with a capture would not convert
  // to the plain function pointer WhenModal takes.
  static bool parentEnabledMeanwhile;
  // Starts at the value that fails, so an action that never looked at the parent cannot pass.
  parentEnabledMeanwhile = true;
  WhenModal([] {
    HWND window = FindThreadWindow("About Carvemontrix");
    // The parent is disabled only while the modal run lasts, so its state has to be read from
    // inside the loop.
    parentEnabledMeanwhile = IsWindowEnabled(GetWindow(window, GW_OWNER)) != FALSE;
    // Posted and not sent, so the click is handled by the modal loop after this action has
    // returned.
    PostMessageA(FindWindowExA(window, nullptr, "Button", "OK"), BM_CLICK, 0, 0);
  });
  EXPECT_EQ(about.ShowModal(), AboutWindow::kOkResult);
  EXPECT_FALSE(parentEnabledMeanwhile);
  EXPECT_TRUE(IsWindowEnabled(parent_.hwnd()));
  EXPECT_FALSE(about.form().IsVisible());
}

TEST_F(AboutWindowTest, ClosingFromTheCaptionGivesMinusOneWithoutDestroyingTheWindow) {
  AboutWindow about(parent_, dialogs_);
  WhenModal([] { PostMessageA(FindThreadWindow("About Carvemontrix"), WM_CLOSE, 0, 0); });
  EXPECT_EQ(about.ShowModal(), AboutWindow::kClosedResult);
  // Windows' default answer to WM_CLOSE destroys the window; a handle still valid shows that the
  // form hides itself instead.
  EXPECT_TRUE(IsWindow(about.form().hwnd()));
  EXPECT_TRUE(IsWindowEnabled(parent_.hwnd()));
}

TEST_F(AboutWindowTest, EachShowingStartsFromAFreshWindow) {
  HWND first = nullptr;
  {
    AboutWindow about(parent_, dialogs_);
    about.form().SetVisible(true);
    // The handle is copied because the object is gone when the check after the block needs it.
    first = about.form().hwnd();
    MovePointerTo(ScreenCentreOf(about.links()[0]->hwnd()));
    // The first window is destroyed while its link is still red, which is the state that a reused
    // window would carry over.
    ASSERT_TRUE(PumpUntil(
        [&] { return about.links()[0]->TextColour() == AboutWindow::kHoveredLinkColour; }));
  }
  EXPECT_FALSE(IsWindow(first));
  // The next window opens in the centre of the screen, so the corner keeps the pointer off its
  // links.
  MovePointerTo({0, 0});
  AboutWindow again(parent_, dialogs_);
  for (Label* link : again.links()) EXPECT_EQ(link->TextColour(), AboutWindow::kLinkColour);
  EXPECT_EQ(again.form().cursor(), LoadCursorA(nullptr, IDC_ARROW));
}

TEST_F(AboutWindowTest, AThousandWindowsLeaveNoWindowOrGdiObjectBehind) {
  auto buildAndRelease = [this] {
    AboutWindow about(parent_, dialogs_);
    Pump();
  };
  // The system's caches fill on first use, painting included.
  {
    AboutWindow about(parent_, dialogs_);
    about.form().SetVisible(true);
    Pump();
  }
  Pump();
  // Counted after the first window is gone, so the caches it filled are part of the starting
  // figures and the final comparison can be exact.
  const int windows = CountThreadWindows();
  const int gdiObjects = CountGdiObjects();
  // Two counts of 0 would compare equal, so a counter that reports nothing must not let the test
  // pass.
  ASSERT_GT(gdiObjects, 0);
  // One object left per window would show as 1000 too many.
  for (int i = 0; i < 1000; ++i) buildAndRelease();
  Pump();
  EXPECT_EQ(CountThreadWindows(), windows);
  EXPECT_EQ(CountGdiObjects(), gdiObjects);
}

}  // namespace
}  // namespace carvemontrix::test
