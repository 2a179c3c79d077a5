#pragma once
// SPDX-License-Identifier: MIT
// The command line. Every accepted argument is one entry of the option table in
// arguments.cpp; the usage text lists that table, and the table says which options go
// together. Each option is given at most once, except --ignore-warning: once per name.

#include <optional>
#include <string>

#include "convert/warning_kinds.h"

namespace app {

// How long a run waits for another run's lock when --wait is not given.
constexpr int DefaultWaitSeconds = 60;

// What the arguments ask for.
struct Arguments {
    bool setup = false;      // /C: the setup screens again before converting
    bool help = false;       // print the usage and convert nothing
    bool version = false;    // print the version and convert nothing
    bool dryRun = false;     // the whole pass, nothing written, and what a run would change
    bool report = false;     // after a real run's log, what it changed
    bool undo = false;       // take the newest kept generation off instead of converting
    bool strict = false;     // a warning stops the run before anything is written
    bool brief = false;      // the log without a line per area
    bool json = false;       // standard output carries the report as one JSON document alone
    bool list = false;       // with undo: list the kept generations, change nothing
    bool notAsRoot = false;  // a run as root is refused before anything is touched (services)
    // --ignore-warning NAME: kinds left out of standard error and out of --strict.
    convert::IgnoredWarnings ignored;
    std::string logFile;  // --log FILE: the run appended to FILE; empty for none
    // --settings FILE: every setting from the settings file FILE, none from the program file.
    std::string settingsFile;
    // --imail-format: the layout IMAIL.AR is read in ("674", "1.60", "1.70", "1.75", "1.80");
    // empty: IMAIL.CF or the records tell.
    std::string imailFormat;
    // Exit with this code instead of 0 when an output changed (10 to 63, not 17).
    std::optional<int> changedExit;
    // Keep the old files of the last this many runs that changed something; 0 ends the keeping.
    std::optional<int> backups;
    // Seconds to wait for a lock that another run holds.
    std::optional<int> wait;

    int WaitSeconds() const { return wait.value_or(DefaultWaitSeconds); }
};

struct ParsedArguments {
    Arguments arguments;
    // Empty when the command line is good; otherwise the one line that names what is wrong.
    std::string error;
};

ParsedArguments ParseArguments(int argc, const char* const* argv);

// The usage text, ending in a line end.
std::string UsageText();

// Exit code of a usage error.
constexpr int UsageExitCode = 64;

}  // namespace app
