// The fixed facts of carvemontrix-cli: its name in messages and its exit codes.
#pragma once

#include <string_view>

namespace carvemontrix {

inline constexpr std::string_view kProgramName = "carvemontrix-cli";

// Every file was handled: cleaned, already cleaned or not applicable.
inline constexpr int kExitAllHandled = 0;
// At least one file was missing or could not be cleaned; the others were handled.
inline constexpr int kExitSomeFilesFailed = 1;
// The command line is wrong; no file was touched.
inline constexpr int kExitUsage = 2;
// --check: some file holds fragments a cleaning would remove, whether it holds the marker or not.
inline constexpr int kExitWouldClean = 3;
// Stopped by a signal: this plus the signal's number, as shells report it (130 for SIGINT, 143
// for SIGTERM). The files done are reported and each file is whole, old or new.
inline constexpr int kExitSignalBase = 128;
// A run that writes no file and whose report's reader went away (a pipe into head that closed)
// stops quietly with what a shell says of a process SIGPIPE (13) ended, as grep and find do.
inline constexpr int kExitReaderGone = kExitSignalBase + 13;

}  // namespace carvemontrix
