// Our window layer under Wine: objects and windows part at WM_NCDESTROY, notifications find their
// control through a stock parent, alignment, and a menu's marks, hidden items and
// accelerators.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "tests/ui/support/gui_probe_win.h"
#include "ui/button_win.h"
#include "ui/form_win.h"
#include "ui/group_box_win.h"
#include "ui/menu_win.h"
#include "ui/message_loop_win.h"
#include "ui/panel_win.h"

namespace carvemontrix::test {
namespace {

using ui::Align;
using ui::Bounds;

ui::Form::Args FormArgs() { return {.caption = "Layer", .clientWidth = 300, .clientHeight = 200}; }

// The form sits in a unique_ptr so that it can go before the button, whose object then outlives
// its window and must neither keep the dead handle nor be found by it.
TEST(WindowLayer, AChildGoneWithItsParentIsDetachedFromItsObject) {
  auto form = std::make_unique<ui::Form>(FormArgs());
  ui::Button button(*form, {10, 10, 80, 24}, "OK");
  HWND buttonWindow = button.hwnd();
  ASSERT_EQ(ui::Window::FromHandle(buttonWindow), &button);
  form.reset();  // destroys the button's window too
  EXPECT_EQ(button.hwnd(), nullptr);
  EXPECT_FALSE(IsWindow(buttonWindow));
  EXPECT_EQ(ui::Window::FromHandle(buttonWindow), nullptr);
}

// The button sends its WM_COMMAND to the group box, its direct parent, so the click counts only if
// the layer routes it back from there. SendMessageA is synchronous, so no pumping is needed.
TEST(WindowLayer, AClickReachesTheButtonThroughAStockGroupBox) {
  ui::Form form(FormArgs());
  ui::GroupBox frame(form, {0, 0, 300, 100});
  ui::Button button(frame, {10, 20, 80, 24}, "OK");
  int clicks = 0;
  button.onClick = [&] { ++clicks; };
  SendMessageA(button.hwnd(), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
}

TEST(WindowLayer, AlignedChildrenShareTheAreaInCreationOrderInsideTheMargins) {
  ui::Form form(FormArgs());
  ui::Panel top(form, {0, 0, 0, 40});
  ui::Panel bottom(form, {0, 0, 0, 30});
  ui::Panel rest(form, {});
  form.SetMargins({5, 6, 7, 8});
  top.SetAlign(Align::Top);
  bottom.SetAlign(Align::Bottom);
  rest.SetAlign(Align::Client);
  const struct {
    ui::Window& window;
    Bounds expected;
  } cases[] = {
      {top, {5, 6, 288, 40}},
      {bottom, {5, 162, 288, 30}},
      {rest, {5, 46, 288, 116}},
  };
  // From a client area of 300 x 200 the margins leave a width of 300 - 5 - 7 = 288. The bottom
  // panel starts at 200 - 8 - 30 = 162, and the rest fills 46 to 162, a height of 116.
  for (const auto& c : cases) {
    Bounds b = c.window.GetBounds();
    EXPECT_EQ(b.left, c.expected.left);
    EXPECT_EQ(b.top, c.expected.top);
    EXPECT_EQ(b.width, c.expected.width);
    EXPECT_EQ(b.height, c.expected.height);
  }
}

// Parentheses enclose a submenu and take no number: "Options" is 0, "+Checked" 1 and starts
// checked, "Hidden" 2, and "Run" 3 inside it.
constexpr std::array<std::string_view, 8> kTemplate = {
    "Options", "(", "+Checked", "Hidden", "(", "Run\tF5", ")", ")",
};

TEST(WindowLayer, AMarkTogglesBeforeTheHandlerRuns) {
  ui::Menu menu(kTemplate);
  std::vector<bool> seen;
  menu.OnChoose(1, [&] { seen.push_back(menu.IsChecked(1)); });
  ASSERT_TRUE(menu.IsChecked(1));
  menu.Choose(1);
  menu.Choose(1);
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

// Removing item 2 takes its submenu, and with it item 3, out of sight; the command of item 3 must
// survive that.
TEST(WindowLayer, AHiddenItemsAcceleratorStillChoosesItsCommand) {
  ui::Form form(FormArgs());
  ui::Menu menu(kTemplate);
  form.SetMenu(menu);
  int runs = 0;
  menu.Remove(2);
  menu.OnChoose(3, [&] { ++runs; });
  menu.SetAccelerator(3, FVIRTKEY, VK_F5);
  ui::MessageLoop loop;
  loop.SetMainWindow(&form);
  loop.ShowMainWindow();

  HMENU options = GetSubMenu(GetMenu(form.hwnd()), 0);
  EXPECT_EQ(GetMenuItemCount(options), 1);  // only "Checked" is left to see
  PostKey(form.hwnd(), VK_F5);
  // The posted key has to pass through the program's loop, which translates accelerators; plain
  // dispatching would not run the command.
  Pump([&] { loop.HandlePendingMessages(); });
  EXPECT_EQ(runs, 1);
}

// Handling pending messages takes WM_QUIT off the queue, so the loop has to remember the end and
// its exit code 3; otherwise Run would wait for a message that has already gone.
TEST(WindowLayer, AQuitMetWhileHandlingPendingMessagesEndsTheLoop) {
  ui::Form form(FormArgs());
  ui::MessageLoop loop;
  loop.SetMainWindow(&form);
  PostQuitMessage(3);
  loop.HandlePendingMessages();
  EXPECT_TRUE(loop.ended());
  EXPECT_EQ(loop.Run(), 3);  // returns at once
}

}  // namespace
}  // namespace carvemontrix::test
