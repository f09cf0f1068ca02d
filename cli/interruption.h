// Interruption: SIGINT and SIGTERM ask a run to stop between files instead of killing it while
// a file is being replaced. The handler only notes the signal; the run looks at it.
#pragma once

namespace carvemontrix {

// Installs the handlers for SIGINT and SIGTERM, and ignores SIGPIPE.
void CatchInterruptions();
// The signal caught since then; 0 while none was.
int CaughtInterruption();

}  // namespace carvemontrix
