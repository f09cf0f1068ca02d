// AboutWindow: the small modal window with the program's name, years, the maker's addresses and
// the credit to what the program is built with.
//
// Built afresh for every showing and released when its modal run ends, so each showing starts
// with blue links and the arrow cursor. Four labels are links: red with the hand cursor while the
// pointer is over them, blue with the arrow when it leaves, opened through the shell on a click.
#pragma once

#include <array>
#include <string>

#include "ui/button_win.h"
#include "ui/desktop_dialogs.h"
#include "ui/form_win.h"
#include "ui/group_box_win.h"
#include "ui/label_win.h"

namespace carvemontrix::ui {

class AboutWindow {
 public:
  // The modal results: the OK button, and a close from the caption.
  static constexpr int kOkResult = 10;
  static constexpr int kClosedResult = -1;
  static constexpr COLORREF kLinkColour = RGB(0, 0, 255);
  static constexpr COLORREF kHoveredLinkColour = RGB(255, 0, 0);

  AboutWindow(Form& parent, DesktopDialogs& dialogs);

  // Shows the window modally over its parent; returns the modal result.
  int ShowModal() { return form_.ShowModal(); }

  Form& form() { return form_; }
  GroupBox& frame() { return frame_; }
  Button& okButton() { return ok_; }
  // The links in the order maker's page, e-mail, second page, toolkit page.
  std::array<Label*, 4> links() { return {&makerPage_, &makerEmail_, &secondPage_, &toolkitPage_}; }

 private:
  void MakeLink(Label& link, std::string target);

  DesktopDialogs& dialogs_;
  Form form_;
  GroupBox frame_;
  Button ok_;
  Label title_;
  Label years_;
  Label sites_;
  Label emailCaption_;
  Label makerPage_;
  Label makerEmail_;
  Label freeware_;
  Label secondPage_;
  Label credit_;
  Label toolkitPage_;
};

// Menu item "О программе": builds the window, shows it modally and releases it.
void ShowAboutWindow(Form& parent, DesktopDialogs& dialogs);

}  // namespace carvemontrix::ui
