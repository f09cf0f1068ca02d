// StatusBar: the system's status bar with a size grip, along the bottom of a form, in panels.
// https://learn.microsoft.com/windows/win32/controls/status-bars
#pragma once

#include <span>
#include <string>

#include "ui/form_win.h"

namespace carvemontrix::ui {

class StatusBar : public Window {
 public:
  // Starts with `panelCount` equal panels, the last one reaching the right end.
  StatusBar(Form& form, int panelCount);

  int PanelCount() const;
  void SetPanelText(int panel, const std::string& text);
  std::string PanelText(int panel) const;
  // The right edge of each panel in client coordinates; -1 reaches the right end.
  void SetPanelEdges(std::span<const int> rightEdges);
  void SetPanelEdge(int panel, int rightEdge);
};

}  // namespace carvemontrix::ui
