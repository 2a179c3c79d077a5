#pragma once
// The order of one run, from the console's start to the exit code.

#include <string>

#include "app/run.h"
#include "convert/conversion.h"

namespace app {

// The first step of a run once the toolkit is up: the run's board tables cleared, the
// whole-screen window recorded, and on a run that was never set up the default paths from
// the environment.
void StartupDefaults(Run& run);

// Steps 1 to 11 of a run on the bound console: start-up, frame, introduction and setup as
// the settings and the command line (/C: setupAsked) decide, the conversion, " ■ Finito!".
// With a changeReport it is a dry run: the whole pass over the real files and the saves'
// checks, nothing written, and the report of what would change put there. Returns the exit
// code of a normal end (0); a failure and the program's own stops end it by RunStop.
int RunConversion(Run& run, bool setupAsked, std::string* changeReport = nullptr);

// The whole program: arguments, the console backend, the run, the exit code.
int ProgramMain(int argc, char** argv);

}  // namespace app
