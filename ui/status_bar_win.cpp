// StatusBar: panels, their texts and edges.
#include "ui/status_bar_win.h"

#include <commctrl.h>

#include <vector>

namespace carvemontrix::ui {

// Splits the system's status bar into parts by sending it an array of right edges. The control
// itself holds the edges and texts, so the methods query it and keep no copies; moving one edge
// means reading them all, replacing one and sending them all back. The window must exist before
// the edges are set, and the form is told of the bar last.
StatusBar::StatusBar(Form& form, int panelCount) : Window(&form) {
  CreateStock({.className = STATUSCLASSNAMEA, .style = WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP});
  RECT client{};
  GetClientRect(form.hwnd(), &client);
  std::vector<int> edges;
  // Integer division rounds down: a width of 400 in three panels gives 133 and 266, then -1 for
  // the last.
  for (int panel = 1; panel < panelCount; ++panel)
    edges.push_back(client.right * panel / panelCount);
  edges.push_back(-1);
  SetPanelEdges(edges);
  form.SetStatusBar(*this);
}

int StatusBar::PanelCount() const {
  return static_cast<int>(SendMessageA(hwnd(), SB_GETPARTS, 0, 0));
}

void StatusBar::SetPanelText(int panel, const std::string& text) {
  SendMessageA(hwnd(), SB_SETTEXTA, panel, reinterpret_cast<LPARAM>(text.c_str()));
}

std::string StatusBar::PanelText(int panel) const {
  // The low word is the length; the extra character takes the terminating zero, which resize then
  // drops.
  std::string text(LOWORD(SendMessageA(hwnd(), SB_GETTEXTLENGTHA, panel, 0)) + 1, '\0');
  text.resize(
      LOWORD(SendMessageA(hwnd(), SB_GETTEXTA, panel, reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

void StatusBar::SetPanelEdges(std::span<const int> rightEdges) {
  SendMessageA(hwnd(), SB_SETPARTS, rightEdges.size(), reinterpret_cast<LPARAM>(rightEdges.data()));
}

void StatusBar::SetPanelEdge(int panel, int rightEdge) {
  std::vector<int> edges(PanelCount());
  SendMessageA(hwnd(), SB_GETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
  if (panel < 0 || panel >= static_cast<int>(edges.size())) return;
  edges[panel] = rightEdge;
  SetPanelEdges(edges);
}

}  // namespace carvemontrix::ui
