#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/main_flow.h"
#include "app/run_end.h"
#include "config/config_block.h"
#include "host/plain_backend.h"
#include "host/run_stop.h"
#include "host/text_console.h"

namespace app {
namespace {

constexpr const char* Version = "2.5";

void PrintUsage() {
    std::printf(
        "Usage: keelswap [/C]\n"
        "Writes the message areas of IMAIL.AR into MESSAGES.RA, CONFIG.BBS, FOLDER.SYS and AREAS.BBS.\n"
        "  /C         show the setup screens again before converting\n"
        "  --help     show this text\n"
        "  --version  show the version\n"
        "The first run shows the setup screens and needs a terminal; later runs convert\n"
        "without a question, in a terminal or from cron, with the log on standard output.\n");
}

int EndWith(const host::RunStop& stop) {
    host::TextConsole& con = host::Console();
    if (stop.exitCode == 0) ParkScreenForExit();
    con.Finish();
    if (stop.exitCode != 0) std::fprintf(stderr, "Runtime error %03d at %s.\n", stop.exitCode, stop.place);
    return stop.exitCode;
}

}  // namespace

int ProgramMain(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "-h") {
        PrintUsage();
        return 0;
    }
    if (first == "--version") {
        std::printf("KEELSWAP %s\n", Version);
        return 0;
    }
    ::signal(SIGPIPE, SIG_IGN);
    if (config::TheConfig.Configured == 0) {
        std::fprintf(stderr,
                     "keelswap: not set up yet. The first run shows the setup screens and needs a terminal:\n"
                     "start keelswap in a terminal once.\n");
        return 1;
    }
    host::BindConsole(std::make_unique<host::PlainBackend>());
    try {
        RunConversion(first);
    } catch (const host::RunStop& stop) {
        return EndWith(stop);
    }
}

}  // namespace app
