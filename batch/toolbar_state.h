// EnabledButtons: which toolbar buttons the user may press, as one rule of what the window shows.
//
// Every change of the list and every step of a run sets all the buttons from this rule, so no
// button keeps what an earlier change left it. The menu's items are always enabled: adding files
// and deleting rows stay possible during a run, which reads every row afresh.
#pragma once

namespace carvemontrix {

// Where the processing run stands.
enum class RunPhase {
  Idle,
  Running,
  Ending,  // every row is done and the closing message is up
};

struct WindowState {
  int rowCount = 0;
  int selectedCount = 0;
  RunPhase phase = RunPhase::Idle;
};

struct EnabledButtons {
  bool add = false;  // the three buttons that add files
  bool deleteSelected = false;
  bool start = false;
  bool stop = false;
};

// A run holds the toolbar to its stop button: no second run starts inside it, and the rows it
// works through are not changed from the toolbar.
EnabledButtons EnabledButtonsFor(const WindowState& state);

}  // namespace carvemontrix
