#include "cli/interruption.h"

#include <atomic>
#include <csignal>

namespace carvemontrix {
namespace {

std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free state");

extern "C" void NoteInterruption(int signal) {
  int none = 0;
  caught.compare_exchange_strong(none, signal);  // the first signal decides the exit code
}

}  // namespace

void CatchInterruptions() {
  // The C library's signal keeps the handler installed and restarts interrupted reads and
  // writes, so a file being written is finished.
  std::signal(SIGINT, NoteInterruption);
  std::signal(SIGTERM, NoteInterruption);
#ifdef SIGPIPE
  // A reader that goes away (a pipe into head) must not kill us while a file is being
  // replaced: the write fails instead, and the run stops as it does for SIGINT.
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

int CaughtInterruption() { return caught.load(); }

}  // namespace carvemontrix
