// ToolbarAfter: which toolbar buttons may be pressed after each thing that moves them, from what
// the toolbar shows, what the run remembers and what the list holds.
//
// The menu's items are never disabled: its add commands, the options and the Delete key stay
// usable during a run, which reads every row afresh. An addition or a deletion made then leaves
// the start and stop buttons to the run, so no second run starts inside it and it stays
// stoppable.
#pragma once

namespace carvemontrix {

struct ToolbarButtons {
  bool add = false;  // the three buttons that add files
  bool deleteSelected = false;
  bool start = false;
  bool stop = false;

  bool operator==(const ToolbarButtons&) const = default;
};

// As the window opens, with an empty list.
inline constexpr ToolbarButtons kButtonsAtStart{.add = true};

// What moves the buttons.
enum class ToolbarEvent {
  RowChanged,         // a row's selection, focus or state image changed
  DeletingSelection,  // the delete command, before its rows go
  FilesAdded,         // an addition has put its rows in
  RunStarting,
  RunRowsDone,  // the run has passed its last row or was stopped; its closing message comes next
  RunEnded,     // the closing message is gone
};

struct ToolbarState {
  ToolbarButtons buttons;
  // The delete button as it stood when the current run began: the run gives it back at its end,
  // whatever the selection is then.
  bool deleteAtRunStart = false;

  bool operator==(const ToolbarState&) const = default;
};

struct WindowState {
  ToolbarState toolbar;
  bool runInProgress = false;  // from the run's start until its closing message is gone
  int rowCount = 0;
  int selectedCount = 0;
};

ToolbarState ToolbarAfter(ToolbarEvent event, const WindowState& window);

}  // namespace carvemontrix
