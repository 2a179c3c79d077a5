#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "app/arguments.h"
#include "app/kept_generations.h"
#include "app/main_flow.h"
#include "app/run.h"
#include "app/run_end.h"
#include "base/run_stop.h"
#include "config/config_block.h"
#include "config/save_config.h"
#include "host/console/plain_backend.h"
#include "host/console/text_console.h"
#include "host/files/dos_error.h"
#include "host/files/replacing_file.h"
#include "host/system/program_env.h"
#include "host/terminal/terminal_backend.h"
#include "host/terminal/terminal_probe.h"

namespace app {
namespace {

constexpr const char* Version = "2.5";
constexpr int MinColumns = 80, MinRows = 25;
// The window corners hold rows in a byte.
constexpr int MaxRows = 255;

// The log as plain lines; a terminating signal still removes the files being written.
void BindPlain() {
    host::RemoveTempFilesOnTerminatingSignals();
    host::BindConsole(std::make_unique<host::PlainBackend>());
}

// Binds the console to the backend the run can have; false (with the reason on standard
// error) when the run needs the screens and cannot have them.
bool BindBackend(bool setup, bool neverSetUp, const host::FoundTerminal& terminal) {
    if (!terminal.HasTerminal()) {
        if (setup && neverSetUp) {
            std::fprintf(
                stderr,
                "keelswap: not set up yet. The first run shows the setup screens and needs a terminal:\n"
                "start keelswap in a terminal once.\n");
            return false;
        }
        if (setup) {
            std::fprintf(stderr,
                         "keelswap: the setup screens need a terminal: start keelswap /C in a terminal.\n");
            return false;
        }
        BindPlain();
        return true;
    }
    const host::TerminalSize& size = terminal.size;
    if (size.columns < MinColumns || size.rows < MinRows) {
        if (setup) {
            std::fprintf(
                stderr, "keelswap: the setup screens need a terminal of at least %dx%d; this one is %dx%d.\n",
                MinColumns, MinRows, size.columns, size.rows);
            return false;
        }
        std::fprintf(stderr, "keelswap: the terminal is smaller than %dx%d; the log follows as plain text.\n",
                     MinColumns, MinRows);
        BindPlain();
        return true;
    }
    // The terminal session registers its restore after this, so a signal restores the
    // terminal first and then removes the files.
    host::RemoveTempFilesOnTerminatingSignals();
    host::BindConsole(std::make_unique<host::TerminalBackend>(terminal.keyboard, terminal.output,
                                                              std::min(size.rows, MaxRows)));
    return true;
}

// Whether the setup's save can replace the program file; if not, says why before a screen is
// drawn or a question asked, rather than after the last answer.
bool ProgramFileSavable() {
    const std::string why = config::WhyProgramFileCannotBeSaved();
    if (why.empty()) return true;
    std::fprintf(stderr,
                 "keelswap: the setup cannot save its settings into this program file: %s\n"
                 "keelswap: copy keelswap to a directory you can write and run the copy.\n",
                 why.c_str());
    return false;
}

// Shows the last screen and gives the terminal back as it was found.
void ReleaseConsole() {
    host::Console().Finish();
    host::UnbindConsole();
}

// Every end parks the screen, so that what follows on a terminal (the messages on standard
// error, the shell's prompt) comes below the frame, not over it.
void EndNormally(const ui::Toolkit& toolkit) {
    ParkScreenForExit(toolkit);
    ReleaseConsole();
}

// The same for a stop. A failed step is reported as "Runtime error NNN at PLACE."; either kind
// of stop may add a line that says what failed.
int EndWith(const ui::Toolkit& toolkit, const base::RunStop& stop) {
    const bool ownEnd = stop.place[0] == '\0';
    ParkScreenForExit(toolkit);
    ReleaseConsole();
    if (!ownEnd) std::fprintf(stderr, "Runtime error %03d at %s.\n", stop.exitCode, stop.place);
    if (!stop.detail.empty()) std::fprintf(stderr, "keelswap: %s\n", stop.detail.c_str());
    return stop.exitCode;
}

}  // namespace

int ProgramMain(int argc, char** argv) {
    // The settings as the program's file holds them: the one place that reads them.
    const config::ConfigBlock& stored = config::TheConfig;
    const ParsedArguments parsed = ParseArguments(argc, argv);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s\n%s", parsed.error.c_str(), UsageText().c_str());
        return UsageExitCode;
    }
    const Arguments& args = parsed.arguments;
    if (args.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (args.version) {
        std::printf("KEELSWAP %s\n", Version);
        return 0;
    }
    if (args.dryRun && stored.Configured == 0) {
        std::fprintf(
            stderr,
            "keelswap: not set up yet, so there is no run to try: set this copy up first (start it in\n"
            "a terminal once, or use keelswap-config).\n");
        return 1;
    }
    if (args.undo && stored.Configured == 0) {
        std::fprintf(stderr, "keelswap: not set up yet, so no run has kept anything: nothing to undo.\n");
        return NothingToUndo;
    }
    host::IgnoreBrokenPipe();
    const bool setup = stored.Configured == 0 || args.setup;
    if (setup && !ProgramFileSavable()) return host::DosAccessDenied;
    const host::FoundTerminal terminal = host::FindTerminal();
    if (!BindBackend(setup, stored.Configured == 0, terminal)) return 1;
    Run run(stored, host::ProgramPath(), host::Console());
    RunOutcome outcome;
    const auto printNotes = [&outcome] {
        for (const std::string& note : outcome.notes)
            std::fprintf(stderr, "keelswap: %s\n", note.c_str());
    };
    try {
        const int code = RunConversion(run, args, outcome);
        EndNormally(run.toolkit);
        printNotes();
        // After the log; on a terminal below the frame, where the shell's prompt would come.
        std::fputs(outcome.report.c_str(), stdout);
        if (code != 0) return code;
        // Every error outranks it.
        return outcome.changed ? args.changedExit.value_or(0) : 0;
    } catch (const base::RunStop& stop) {
        const int code = EndWith(run.toolkit, stop);
        printNotes();
        return code;
    } catch (...) {
        ReleaseConsole();
        throw;
    }
}

}  // namespace app
