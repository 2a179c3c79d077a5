#pragma once
// SPDX-License-Identifier: MIT
// The order of one run, from the console's start to the exit code.

#include "app/run_record.h"

namespace app {

// Steps 1 to 11 of a run on the bound console: start-up, frame, introduction and setup as
// the settings and the command line (/C: setupAsked) decide, the conversion, the end.
// With a record, the run takes the rest of the command line from it and leaves there what
// the program's end reports; a record's dryRun makes it a dry run: the whole pass over the
// real files and the saves' checks, nothing written, and the report of what would change
// put into the record before the end. Ends by RunStop.
[[noreturn]] void RunConversion(bool setupAsked, RunRecord* record = nullptr);

// The whole program: arguments, the console backend, the run, the exit code.
int ProgramMain(int argc, char** argv);

}  // namespace app
