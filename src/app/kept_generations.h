#pragma once
// SPDX-License-Identifier: MIT
// Backups and undo (host/files/generations.h): a run with --backups N keeps what it replaced
// as one generation, and so does every later real run, with or without --backups, up to the
// count that the newest manifest records, until --backups 0 ends the keeping; so a run by hand
// between the runs of cron never cuts the chain of undos. --undo takes the newest generation
// off, through the same commit step as a run (host/files/replacement_set.h); --undo --list
// shows them all.

#include <optional>
#include <string>
#include <vector>

#include "convert/log_sink.h"
#include "host/files/generations.h"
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

// Under the locks of a real run, before anything is written: how many generations it keeps,
// --backups N when given, else the count the newest manifest records (0 where none is kept).
// A manifest that cannot be read stops the run at KeepGeneration.
int GenerationsToKeep(const std::string& runFiles, const std::optional<int>& backups);

// --backups 0, after the run's outputs are in place: every kept generation removed. Returns how
// many were.
size_t EndKeeping(const std::string& runFiles);

// A kept generation as --undo --list shows it.
struct KeptRun {
    host::Generation generation;
    std::string when;       // the local time with its offset from UTC
    bool undoable = false;  // the undos of the newer ones first, then this one would put it back
    std::string why;        // when not: which file differs and why
};

// Every kept generation, newest first, each checked (changing nothing) as the undos from the
// newest down to it would check it.
std::vector<KeptRun> ListKeptRuns(const std::string& runFiles);
// The list's text for standard output.
std::string KeptRunsText(const std::string& runFiles, const std::vector<KeptRun>& runs);

// What an undo put back.
struct UndoneRun {
    std::string report;  // for standard output
    host::Generation generation;
    std::string when;  // the local time with its offset
    size_t left = 0;   // the older generations still kept
};

// The directories of the outputs of the newest generation, for the undo's locks; empty where
// there is none (or it cannot be read: the undo says why under the locks).
std::vector<std::string> NewestGenerationDirectories(const std::string& runFiles);

// Under the board's locks: checks the newest generation and puts back, as one set, the old
// files it kept, then removes it. Returns what it did, with the report for standard output;
// logs a line per output. Stops the run with 66 when there is nothing to undo, with 65
// (changing nothing) when a file is not what the generation recorded.
UndoneRun UndoNewestGeneration(const std::string& runFiles, convert::LogSink& log);

}  // namespace app
