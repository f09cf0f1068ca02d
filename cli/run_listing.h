// RunListing: carvemontrix-cli --list-runs DIR, the runs a backup folder's manifest holds, so
// that a run can be named to --restore --run without reading the manifest by hand.
//
// Each run, oldest first: its id, whether it cleaned or restored, its start, the roots it
// rewrote files under (in order of their names), its options, the files it rewrote (each once,
// however often) and how many of them a later restore put back (a later line of a restore that put
// back in the file what this run found in it). The text form is for a person; with --json each run
// is one object a line.
#pragma once

#include "cli/cli_arguments.h"
#include "cli/cli_run.h"

namespace carvemontrix {

// Returns the exit code: 0 when the manifest was read, 1 when it could not be.
int ListRuns(const CliConfig& config, const CliEnvironment& environment);

}  // namespace carvemontrix
