#pragma once
// SPDX-License-Identifier: MIT
// Backups and undo (host/files/generations.h): a run with --backups N keeps what it replaced
// as one generation; --undo takes the newest generation off, through the same commit step as
// a run (host/files/replacement_set.h).

#include <string>
#include <vector>

#include "convert/log_sink.h"
#include "host/files/replacement_set.h"

namespace app {

// Exit code of an undo with nothing to undo.
constexpr int NothingToUndo = 66;

// runFiles is the path the run's own files are named after (Run::runFiles): the manifests are beside it.
//
// After the set is in place (Commit(true)): the generation of the old files it kept, the
// oldest beyond the newest keep removed. A run that replaced no old file keeps none. A failure
// removes this run's kept links and stops the run at KeepGeneration.
void KeepThisRun(host::ReplacementSet& set, const std::string& runFiles, int keep);

// The directories of the outputs of the newest generation, for the undo's locks; empty where
// there is none (or it cannot be read: the undo says why under the locks).
std::vector<std::string> NewestGenerationDirectories(const std::string& runFiles);

// Under the board's locks: checks the newest generation and puts back, as one set, the old
// files it kept, then removes it. Returns the report for standard output; logs a line per
// output. Stops the run with 66 when there is nothing to undo, with 65 (changing nothing)
// when a file is not what the generation recorded.
std::string UndoNewestGeneration(const std::string& runFiles, convert::LogSink& log);

}  // namespace app
