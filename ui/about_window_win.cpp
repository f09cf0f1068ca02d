// AboutWindow: layout, fonts, colours and the four links.
#include "ui/about_window_win.h"

#include "ui/about_settings.h"
#include "ui/program_title.h"

namespace carvemontrix::ui {
namespace {

// Lays out a dialog from fixed coordinates and turns four of its labels into links. Small helpers
// build the label arguments, the constructor's initialisers create the controls from them, and its
// body attaches the handlers. These share the form: links change its cursor, while OK or a close
// sets the nonzero modal result that ends ShowModal.
constexpr POINT kWindowPosition{356, 222};
constexpr SIZE kClientSize{291, 237};
constexpr int kFontHeight = 14;
constexpr FontSpec kBold{kFontHeight, true, false};
constexpr FontSpec kUnderlined{kFontHeight, false, true};

Form::Args WindowArgs(Form& parent) {
  return {.caption = "About Carvemontrix",
          .owner = &parent,
          .left = kWindowPosition.x,
          .top = kWindowPosition.y,
          .clientWidth = kClientSize.cx,
          .clientHeight = kClientSize.cy,
          // The system menu, the close button and the sizing border stay.
          .style = WS_OVERLAPPEDWINDOW & ~(WS_MINIMIZEBOX | WS_MAXIMIZEBOX),
          .icon = LoadIconA(GetModuleHandleA(nullptr), "MAINICON"),
          .font = FontSpec{kFontHeight}};
}

Label::Args At(int left, int top, std::string_view text) {
  return {.bounds = {left, top, 0, 0}, .text = std::string(text)};
}

// Font and colour are both overwritten, so leaving out the colour clears one set earlier.
Label::Args With(Label::Args args, const FontSpec& font, std::optional<COLORREF> colour = {}) {
  args.font = font;
  args.colour = colour;
  return args;
}

Label::Args Wrapped(int left, int top, int width, int height, std::string_view text) {
  return {.bounds = {left, top, width, height},
          .text = std::string(text),
          .autoSize = false,
          .wordWrap = true};
}

Label::Args Link(Label::Args args) {
  return With(std::move(args), kUnderlined, AboutWindow::kLinkColour);
}

}  // namespace

// Members are created in the order the class declares them: form_ must come before frame_ and ok_,
// and frame_ before the labels placed inside it.
AboutWindow::AboutWindow(Form& parent, DesktopDialogs& dialogs)
    : dialogs_(dialogs),
      form_(WindowArgs(parent)),
      frame_(form_, {0, 0, 0, 199}),
      ok_(form_, {104, 208, 89, 25}, "OK"),
      title_(frame_, With(At(72, 16, kProgramTitle), {20, true, false}, RGB(0, 0, 128))),
      years_(frame_, At(108, 56, about::kYears)),
      sites_(frame_, With(Wrapped(24, 136, 117, 33, about::kSitesCaption), kBold)),
      emailCaption_(frame_, With(At(56, 176, about::kEmailCaption), kBold)),
      makerPage_(frame_, Link(At(160, 136, about::kMakerPage))),
      makerEmail_(frame_, Link(At(104, 176, about::kMakerEmail))),
      freeware_(frame_, With(At(112, 40, about::kFreeware), {16})),
      secondPage_(frame_, Link(At(160, 152, about::kMakerSecondPage))),
      credit_(frame_, Wrapped(40, 72, 217, 41, about::kCredit)),
      toolkitPage_(frame_, Link({.bounds = {88, 112, 121, 17},
                                 .text = std::string(about::kToolkitPage),
                                 .autoSize = false})) {
  frame_.SetTextColour(RGB(0, 0, 0));
  frame_.SetAlign(Align::Top);
  MakeLink(makerPage_, std::string(about::kMakerPage));
  // A bare address means nothing to the shell; as a mailto: address it opens the mail program.
  MakeLink(makerEmail_, "mailto:" + std::string(about::kMakerEmail));
  MakeLink(secondPage_, std::string(about::kMakerSecondPage));
  MakeLink(toolkitPage_, std::string(about::kToolkitPage));
  ok_.onClick = [this] { form_.SetModalResult(kOkResult); };
  form_.onClose = [this] {
    // Form keeps WM_CLOSE from destroying the window, so this result is what ends the modal run; a
    // result already set by OK stays.
    if (form_.modalResult() == 0) form_.SetModalResult(kClosedResult);
  };
  // Replaces the position taken from kWindowPosition; the size is kept.
  form_.CenterOnScreen();
}

// The handlers hold the addresses of this object and of the label, so the AboutWindow must stay in
// place once they are set.
void AboutWindow::MakeLink(Label& link, std::string target) {
  link.onMouseMove = [this, &link] {
    link.SetTextColour(kHoveredLinkColour);
    form_.SetCursor(LoadCursorA(nullptr, IDC_HAND));
  };
  link.onMouseLeave = [this, &link] {
    link.SetTextColour(kLinkColour);
    // The cursor is the whole form's, so without this the hand would stay over plain areas too.
    form_.SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  };
  link.onClick = [this, target = std::move(target)] { dialogs_.OpenInShell(form_.hwnd(), target); };
}

void ShowAboutWindow(Form& parent, DesktopDialogs& dialogs) {
  AboutWindow about(parent, dialogs);
  about.ShowModal();
}

}  // namespace carvemontrix::ui
