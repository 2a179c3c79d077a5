#pragma once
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
