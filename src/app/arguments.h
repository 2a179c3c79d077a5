#pragma once
// SPDX-License-Identifier: MIT
// The command line. Every accepted argument is one entry of the option table in
// arguments.cpp, and the usage text is made from that table.

#include <string>

namespace app {

// What the arguments ask for.
struct Arguments {
    bool setup = false;    // /C: the setup screens again before converting
    bool help = false;     // print the usage and convert nothing
    bool version = false;  // print the version and convert nothing
    bool dryRun = false;   // the whole pass, nothing written, and what a run would change
    bool strict = false;   // a warning stops the run before anything is written
    std::string logFile;   // --log FILE: the run appended to FILE; empty for none
};

struct ParsedArguments {
    Arguments arguments;
    // Empty when the command line is good; otherwise the one line that names what is wrong.
    std::string error;
};

// The grammar: each option at most once, in any order; an option's value as the next word
// or after "="; /C and --dry-run not together; --help and --version alone.
ParsedArguments ParseArguments(int argc, const char* const* argv);

// The usage text, ending in a line end.
std::string UsageText();

// Exit code of a usage error.
constexpr int UsageExitCode = 64;

}  // namespace app
