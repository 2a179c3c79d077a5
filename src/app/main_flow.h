#pragma once
// The order of one run, from the console's start to the exit code.

#include <string>
#include <vector>

#include "app/arguments.h"

namespace app {

// What a run leaves for the end of the program, after its log.
struct RunOutcome {
    std::string report;              // the change report of a dry run or of --report
    bool changed = false;            // an output changed (a dry run: would change)
    std::vector<std::string> notes;  // lines for standard error after the run
};

// Steps 1 to 11 of a run on the bound console: start-up, frame, introduction and setup as
// the settings and the command line (/C) decide, the conversion, the end. A dry run makes the
// whole pass over the real files and the saves' checks, writes nothing, and leaves the report
// of what would change. Ends by RunStop.
[[noreturn]] void RunConversion(const Arguments& args, RunOutcome& outcome);

// The whole program: arguments, the console backend, the run, the exit code.
int ProgramMain(int argc, char** argv);

}  // namespace app
