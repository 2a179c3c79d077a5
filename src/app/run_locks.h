#pragma once
// SPDX-License-Identifier: MIT
// The locks of one run on its board (host/files/board_locks.h): the program file's and one
// per directory that holds a switched-on output, taken before IMAIL.AR is opened (a setup
// run: before its save) and held until the last output is in place.

#include <string>
#include <vector>

#include "convert/outputs.h"
#include "host/files/board_locks.h"

namespace app {

// Takes them into locks: exclusive, or, for a dry run, shared where the lock files exist (a
// dry run makes none). A lock file that is not to be trusted stops the run with 5 at
// LockBoard; a lock still held by another after waitSeconds stops it with 75, nothing touched.
// moreDirectories are locked too (an undo's outputs, as its generation records them). After a
// second of waiting, waiting (when given) is told once, with the holder.
void LockBoard(host::BoardLocks& locks, const convert::BoardSettings& settings, const std::string& runFiles,
               bool dryRun, int waitSeconds, const std::vector<std::string>& moreDirectories = {},
               const host::LockWaitNotice& waiting = {});

// Under the board's locks: looks for the commit journal beside the program file
// (host/files/commit_journal.h) and, for a real run, puts back the set of the interrupted run
// it records. Returns a line per output put back (for a dry run, one that says a run would
// repair it), for standard error after the run. A journal that this run may not act on stops
// it with 5, nothing touched.
std::vector<std::string> RecoverInterruptedRun(const std::string& runFiles, bool dryRun);

}  // namespace app
