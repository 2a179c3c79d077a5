#pragma once
// The order of one run, from the console's start to the exit code.

#include <string>

namespace app {

// Steps 1 to 11 of a run on the bound console: start-up, frame, introduction and setup as
// the settings and the command line (/C: setupAsked) decide, the conversion, the end.
// With a changeReport it is a dry run: the whole pass over the real files and the saves'
// checks, nothing written, and the report of what would change put there before the end.
// Ends by RunStop.
[[noreturn]] void RunConversion(bool setupAsked, std::string* changeReport = nullptr);

// The whole program: arguments, the console backend, the run, the exit code.
int ProgramMain(int argc, char** argv);

}  // namespace app
