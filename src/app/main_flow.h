#pragma once
// SPDX-License-Identifier: MIT
// The order of one run, from the console's start to the exit code.

#include <string>
#include <vector>

#include "app/arguments.h"
#include "app/kept_generations.h"
#include "app/run.h"
#include "convert/change_report.h"
#include "convert/conversion.h"

namespace app {

// What a run leaves for the end of the program, after its log.
struct RunOutcome {
    std::string report;              // the change report of a dry run, of --report or of --undo
    bool changed = false;            // an output changed (a dry run: would change)
    std::vector<std::string> notes;  // lines for standard error after the run
    // For the JSON report: what each output's line says, the generations listed, the undo's.
    std::vector<convert::OutputChange> outputs;
    std::vector<KeptRun> kept;
    std::optional<UndoneRun> undone;
};

// The first step of a run once the toolkit is up: the run's board tables cleared, the
// whole-screen window recorded, and on a run that was never set up the default paths from
// the environment.
void StartupDefaults(Run& run);

// Steps 1 to 11 of a run on the bound console: start-up, frame, introduction and setup as
// the settings and the command line (/C) decide, the board's locks, the conversion, the
// outputs put in place as one set, " ■ Finito!". With --dry-run the whole pass over the real
// files and the saves' checks, nothing written, and the report of what would change; with
// --undo the newest kept generation put back instead of a conversion. Returns the exit code
// of a normal end (0); a failure and the program's own stops end it by RunStop. What the end
// of the program prints goes into outcome.
int RunConversion(Run& run, const Arguments& args, RunOutcome& outcome);

// The whole program: arguments, the console backend, the run, the exit code.
int ProgramMain(int argc, char** argv);

}  // namespace app
