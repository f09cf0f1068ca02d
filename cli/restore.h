// RunRestore: carvemontrix-cli --restore DIR, which puts back what a run with --backup-dir DIR
// rewrote.
//
// The manifest's lines are taken newest first, so a file cleaned by several runs goes back
// step by step to what it was before the first. A file is put back only while it holds exactly
// the bytes the run wrote (their SHA-256 is the line's "after"): one changed since is left as
// it is and reported, since whoever changed it did so for a reason; one that already holds its
// "before" bytes needs nothing; one that is gone is made again only with --force. The backup's
// own bytes must still be the "before" ones. The page gets back its owner, group, permission
// bits and modification time, keeps its extended attributes, and is replaced the way cleaning
// replaces one: a new file beside it, renamed over it, reached by handles from the root folder.
//
// A restore keeps what it replaces in DIR too, under its own run id and with lines of action
// "restore": --restore DIR --run ID of that restore undoes it. Without --run, only the lines of
// cleaning runs are taken.
#pragma once

#include "cli/cli_arguments.h"
#include "cli/cli_environment.h"

namespace carvemontrix {

// The command that undoes run `run` of the backup folder `dir`, as a shell reads it from any
// folder: the folder absolute, each word quoted where it has to be.
std::string UndoCommand(const std::string& dir, const std::string& run);

// Returns the exit code, as a cleaning run does: 0 when every file named is back (or was
// already), 1 when one was changed, gone, or could not be put back.
int RunRestore(const CliConfig& config, const CliEnvironment& environment);

// carvemontrix-cli --restore-old PATH...: where no manifest is, puts back the ".old" beside each
// page (a named one, or those a folder scan finds) while the page holds exactly what cleaning
// the ".old" with the options given gives; a page that holds anything else is left as it is.
// The page keeps its owner, group, permission bits and attributes; its modification time is
// the time of the restore, as the old one is known nowhere. With --backup-dir DIR what a page
// held goes there first, so that --restore DIR --run ID undoes it.
int RunRestoreOld(const CliConfig& config, const CliEnvironment& environment);

}  // namespace carvemontrix
