// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "app/arguments.h"
#include "app/json_report.h"
#include "app/kept_generations.h"
#include "app/main_flow.h"
#include "app/run.h"
#include "app/run_end.h"
#include "app/run_log.h"
#include "app/visible_text.h"
#include "base/run_stop.h"
#include "base/visible_text.h"
#include "config/config_block.h"
#include "config/save_config.h"
#include "convert/settings_file.h"
#include "host/console/plain_backend.h"
#include "host/console/text_console.h"
#include "host/files/dos_error.h"
#include "host/files/installed_copy.h"
#include "host/files/replacing_file.h"
#include "host/system/program_env.h"
#include "host/system/signals.h"
#include "host/terminal/terminal_backend.h"
#include "host/terminal/terminal_probe.h"

namespace app {
namespace {

constexpr const char* Version = "2.5";
constexpr int MinColumns = 80, MinRows = 24;
// The screens are laid out for 25 rows at least; on a terminal of 24 the 25th row, which the
// layout leaves blank, is not shown. The window corners hold rows in a byte.
constexpr int LayoutRows = 25, MaxRows = 255;
// Exit code of a lost standard output (EX_IOERR), as coreutils report it.
constexpr int LostOutputExitCode = 74;

// A message of the program's, a line for each of lines, on standard error, and in the log
// file as errors. Each line is shown as base/visible_text.h shows host text, a line end in a
// path included, so that no byte of a path or a name acts as a control or starts a line.
void TellLines(RunLog& log, std::initializer_list<std::string_view> lines,
               RunLog::Mark mark = RunLog::Mark::Error) {
    std::string shown;
    for (const std::string_view line : lines) {
        log.HostLine(mark, line);
        base::AppendVisibleHost(shown, line);
        shown += '\n';
    }
    std::fputs(shown.c_str(), stderr);
}

void Tell(RunLog& log, std::string_view line, RunLog::Mark mark = RunLog::Mark::Error) {
    TellLines(log, {line}, mark);
}

// The log as plain lines; a terminating signal still removes the files being written.
std::unique_ptr<host::Backend> PlainOutput(int* outputError) {
    host::RemoveTempFilesOnTerminatingSignals();
    return std::make_unique<host::PlainBackend>(1, outputError);
}

// The backend the run can have, for its console; false (with the reason on standard error)
// when the run needs the screens and cannot have them.
bool ChooseBackend(bool setup, bool firstRun, const host::FoundTerminal& terminal, RunLog& log,
                   int* outputError, std::unique_ptr<host::Backend>& backend) {
    if (!terminal.HasTerminal()) {
        if (setup && host::StartedInTerminal()) {
            TellLines(log, {"keelswap: standard output is redirected (to a file or a pipe), but the setup",
                            std::string("screens are drawn on it: start keelswap") + (firstRun ? "" : " /C") +
                                " without redirecting it."});
            return false;
        }
        if (setup && firstRun) {
            TellLines(
                log, {"keelswap: not set up yet. The first run shows the setup screens and needs a terminal:",
                      "start keelswap in a terminal once."});
            return false;
        }
        if (setup) {
            Tell(log, "keelswap: the setup screens need a terminal: start keelswap /C in a terminal.");
            return false;
        }
        backend = PlainOutput(outputError);
        return true;
    }
    const host::TerminalSize& size = terminal.size;
    const std::string least = std::to_string(MinColumns) + "x" + std::to_string(MinRows);
    if (size.columns < MinColumns || size.rows < MinRows) {
        if (setup) {
            Tell(log, "keelswap: the setup screens need a terminal of at least " + least + "; this one is " +
                          std::to_string(size.columns) + "x" + std::to_string(size.rows) + ".");
            return false;
        }
        Tell(log, "keelswap: the terminal is smaller than " + least + "; the log follows as plain text.",
             RunLog::Mark::Information);
        backend = PlainOutput(outputError);
        return true;
    }
    // The terminal session registers its restore after this, so a signal restores the
    // terminal first and then removes the files.
    host::RemoveTempFilesOnTerminatingSignals();
    backend = std::make_unique<host::TerminalBackend>(terminal.keyboard, terminal.output,
                                                      std::clamp(size.rows, LayoutRows, MaxRows));
    return true;
}

// The installed program belongs to its package: a save into it would be undone by the next
// upgrade and reported by the package manager's checks. Refused before any screen, with the
// command that makes a board's own copy.
bool InstalledCopyRefused(RunLog& log) {
    const std::string program = host::ProgramPath();
    if (!host::IsInstalledCopy(program)) return false;
    const auto refusal = host::InstalledCopyRefusal(program, "BBSDIR/keelswap /C");
    TellLines(log, {"keelswap: " + refusal[0], refusal[1], refusal[2]});
    return true;
}

// Whether the setup's save can replace the program file; if not, says why before a screen is
// drawn or a question asked, rather than after the last answer.
bool ProgramFileSavable(RunLog& log) {
    const std::string why = config::WhyProgramFileCannotBeSaved();
    if (why.empty()) return true;
    TellLines(log, {"keelswap: the setup cannot save its settings into this program file: " + why,
                    "keelswap: copy keelswap to a directory you can write and run the copy."});
    return false;
}

// The same for the settings file that /C saves into with --settings.
bool SettingsFileSavable(const std::string& path, RunLog& log) {
    const base::DosResult savable = host::CheckReplaceableHostFile(path);
    if (!savable.Failed()) return true;
    Tell(log, "keelswap: the setup cannot save its settings into " + path + ": " + savable.note);
    return false;
}

// Reads the settings file of --settings and checks its state directory, before anything is
// touched: 0, or the exit code with every line that says why on standard error.
int ReadSettingsFile(const std::string& path, convert::SettingsFile& file, RunLog& log) {
    convert::SettingsFileProblem problem = convert::ReadSettingsFile(path, true, true, file);
    if (problem.code == 0) problem = convert::CheckStateDirectory(file);
    for (const std::string& line : problem.lines)
        Tell(log, line.starts_with("  ") ? line : "keelswap: " + line);
    return problem.code;
}

// The run options of the settings file where the command line gives none; the warnings it
// ignores are ignored beside those of the command line. --undo and /C take no strict or
// backups from it, nor --undo brief or ignored warnings, where the command line would be
// refused.
Arguments WithFileSettings(Arguments args, const convert::RunSettings& file) {
    if (args.logFile.empty()) args.logFile = file.log;
    if (!args.wait) args.wait = file.wait;
    if (!args.undo && !args.setup) {
        args.strict = args.strict || file.strict;
        if (!args.backups) args.backups = file.backups;
    }
    if (!args.undo) {
        args.brief = args.brief || file.brief;
        for (const convert::WarningKind kind : file.ignored)
            if (!convert::IsIgnored(args.ignored, kind)) args.ignored.push_back(kind);
        if (args.imailFormat.empty()) args.imailFormat = file.imailFormat;
    }
    return args;
}

// Shows the last screen and gives the terminal back as it was found.
void ReleaseConsole(host::TextConsole& console) {
    console.Finish();
    console.Unbind();
}

// Every end parks the screen, so that what follows on a terminal (the warnings and the
// messages on standard error, the shell's prompt) comes below the frame, not over it.
void ReleaseScreen(const Run& run) {
    ParkScreenForExit(run.toolkit);
    ReleaseConsole(run.console);
}

// The warnings' lines on standard error, which has no buffer of its own: gathered into writes
// of up to 64 KiB instead of one write a line.
class WarningLines {
  public:
    void Add(const std::string& shown) {
        lines_ += "keelswap: warning: ";
        lines_ += shown;
        lines_ += '\n';
        if (lines_.size() >= 65536) Flush();
    }
    void Flush() {
        std::fwrite(lines_.data(), 1, lines_.size(), stderr);
        lines_.clear();
    }
    ~WarningLines() { Flush(); }

  private:
    std::string lines_;
};

// A warning of a kind that --ignore-warning names stays in the log file alone.
void TellWarnings(const Run& run, RunLog& log) {
    const convert::IgnoredWarnings& ignored = run.conversion.Ignored;
    WarningLines shown;
    for (const convert::AreaWarnings::HostWarning& warning : run.warnings.HostWarnings()) {
        log.HostLine(RunLog::Mark::Warning, "warning: " + warning.Shown());
        if (!convert::IsIgnored(ignored, warning.kind)) shown.Add(base::VisibleHost(warning.Shown()));
    }
    for (const convert::Warning& warning : run.warnings.List(run.settings)) {
        log.Cp437Line(RunLog::Mark::Warning, "warning: " + warning.Shown());
        if (!convert::IsIgnored(ignored, warning.kind)) shown.Add(VisibleCp437(warning.Shown()));
    }
}

void EndNormally(const Run& run, RunLog& log) {
    ReleaseScreen(run);
    TellWarnings(run, log);
}

// The same for a stop. A failed step is reported as "Runtime error NNN at PLACE."; either kind
// of stop may add a line that says what failed. They come first on standard error, where a
// script looks for them, and the warnings after them.
int EndWith(const Run& run, const base::RunStop& stop, RunLog& log) {
    const bool ownEnd = stop.place[0] == '\0';
    ReleaseScreen(run);
    if (!ownEnd) {
        char text[64];
        std::snprintf(text, sizeof text, "Runtime error %03d at %s.", stop.exitCode, stop.place);
        Tell(log, text);
    }
    if (!stop.detail.empty()) Tell(log, "keelswap: " + stop.detail);
    TellWarnings(run, log);
    return stop.exitCode;
}

// The report of a dry run, of --report or of --undo, after the log; a dry run's lists the
// warnings after it.
void PrintReport(const std::string& text, const Run& run, bool dryRun) {
    std::string report = text;
    if (dryRun) {
        const auto warnings = run.warnings.List(run.settings);
        const auto& hostWarnings = run.warnings.HostWarnings();
        if (!warnings.empty() || !hostWarnings.empty()) report += "Warnings:\n";
        for (const convert::AreaWarnings::HostWarning& warning : hostWarnings)
            report += "  " + base::VisibleHost(warning.Shown()) + "\n";
        for (const convert::Warning& warning : warnings)
            report += "  " + VisibleCp437(warning.Shown()) + "\n";
    }
    std::fputs(report.c_str(), stdout);
}

// Standard output written out and closed; the errno of its first failure (a write that
// failed while the run went on, or the flush and close here), 0 when all of it went out.
int FinishStandardOutput(int writeError) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
    const int flushError = flushed ? 0 : (errno != 0 ? errno : EIO);
    errno = 0;
    const bool closed = std::fclose(stdout) == 0;
    const int closeError = closed ? 0 : (errno != 0 ? errno : EIO);
    return writeError != 0 ? writeError : flushError != 0 ? flushError : closeError;
}

// What a run did, for the last line in the log file.
struct RunSummary {
    size_t areasRead = 0;
    int outputsChanged = 0;
    bool dryRun = false;
    bool undo = false;
    int changedExit = 0;  // the code --changed-exit asks for after a change, else 0
    int signal = 0;       // the terminating signal that ends the run once its end is written
};

// The run's last line in the log file: its exit code and what it did.
std::string Summary(int code, const RunSummary& did) {
    const int n = did.outputsChanged;
    const std::string outputs = std::to_string(n) + (n == 1 ? " output" : " outputs");
    // An undo reads no IMAIL.AR.
    if (did.undo) return "exit " + std::to_string(code) + ": " + outputs + " put back";
    std::string line = "exit " + std::to_string(code) + ": " + std::to_string(did.areasRead) +
                       (did.areasRead == 1 ? " area" : " areas") + " read, ";
    if (did.dryRun) return line + "a dry run: nothing written";
    return line + (n == 0 ? "no output" : outputs) + " changed";
}

// The end of every run that got past the command line: standard output checked, the log
// file's last line and its close. Their failures come after the outputs are in place, so
// they give their own code only to a run that otherwise ended well, and like every error
// they outrank the code of --changed-exit, which is no error.
int Finish(int code, int outputError, const RunSummary& did, RunLog& log) {
    const int lost = FinishStandardOutput(outputError);
    if (lost != 0) {
        Tell(log, std::string("keelswap: standard output: ") + std::strerror(lost) +
                      "; the log or the report is incomplete");
        if (code == 0) code = LostOutputExitCode;
    }
    const bool failed = code != 0;
    if (!failed) code = did.changedExit;
    log.HostLine(failed ? RunLog::Mark::Error : RunLog::Mark::Information, Summary(code, did));
    const base::DosResult closed = log.Close();
    if (closed.Failed()) {
        Tell(log, "keelswap: " + closed.note + "; the log file is incomplete");
        if (!failed) code = LogFileExitCode;
    }
    return code;
}

// The run past the command line and the log file's open: the refusals before any screen,
// the backend, the run itself and its end; did gets what it did.
int Convert(const Arguments& args, const convert::BoardSettings& stored,
            const convert::SettingsFile* settingsFile, RunLog& log, int& outputError, RunSummary& did,
            std::string& document) {
    if (args.dryRun && stored.Configured == 0) {
        const std::string program = host::ProgramPath();
        // The installed program is never set up: the way on is a board's own copy.
        if (host::IsInstalledCopy(program)) {
            const auto refusal = host::InstalledCopyRefusal(program, "BBSDIR/keelswap /C");
            TellLines(log, {"keelswap: not set up yet, so there is no run to try.", refusal[0], refusal[1],
                            refusal[2]});
        } else {
            TellLines(log, {"keelswap: not set up yet, so there is no run to try.",
                            "Set this copy up first: start it in a terminal once, or use keelswap-config."});
        }
        return 1;
    }
    if (args.undo && stored.Configured == 0) {
        Tell(log, "keelswap: not set up yet, so no run has kept anything: nothing to undo.");
        return NothingToUndo;
    }
    host::IgnoreBrokenPipe();
    const bool setup = stored.Configured == 0 || args.setup;
    if (setup && settingsFile == nullptr && (InstalledCopyRefused(log) || !ProgramFileSavable(log)))
        return host::DosAccessDenied;
    if (setup && settingsFile != nullptr && !SettingsFileSavable(settingsFile->path, log))
        return host::DosAccessDenied;
    std::unique_ptr<host::Backend> backend;  // none: the console shows nothing
    if (args.json) {
        // No screen and no log on standard output: the document alone goes there.
        if (setup) {
            Tell(log, "keelswap: not set up yet, so there is nothing to report: set this copy up first.");
            return 1;
        }
        host::RemoveTempFilesOnTerminatingSignals();
    } else {
        const host::FoundTerminal terminal = host::FindTerminal();
        if (!ChooseBackend(setup, stored.Configured == 0, terminal, log, &outputError, backend)) return 1;
    }
    host::TextConsole console(std::move(backend));
    Run run(stored, host::ProgramPath(), console, log.IsOpen() ? &log : nullptr);
    if (settingsFile != nullptr) {
        run.settingsFile = settingsFile;
        run.runFiles = convert::RunFilesPath(*settingsFile);
    }
    run.conversion.Strict = args.strict;
    run.conversion.Ignored = args.ignored;
    run.conversion.Brief = args.brief;
    RunOutcome outcome;
    const auto printNotes = [&outcome, &log] {
        for (const std::string& note : outcome.notes)
            Tell(log, "keelswap: " + note, RunLog::Mark::Information);
    };
    const auto summarize = [&] {
        did.areasRead = run.warnings.AreasSeen();
        did.outputsChanged = run.outputsChanged;
    };
    try {
        const int code = RunConversion(run, args, outcome);
        EndNormally(run, log);
        printNotes();
        summarize();
        // Given as the exit code by Finish, which every error outranks.
        if (code == 0 && outcome.changed) did.changedExit = args.changedExit.value_or(0);
        if (args.json) {
            document = JsonDocument({args,
                                     &run.settings,
                                     &run.warnings,
                                     &outcome,
                                     code != 0 ? code : did.changedExit,
                                     nullptr,
                                     {},
                                     &run.conversion});
        } else {
            // After the log; on a terminal below the frame, where the shell's prompt would come.
            PrintReport(outcome.report, run, args.dryRun);
        }
        return code;
    } catch (const base::RunStop& stop) {
        summarize();
        did.signal = stop.signal;
        const int code = EndWith(run, stop, log);
        printNotes();
        if (args.json)
            document = JsonDocument(
                {args, &run.settings, &run.warnings, &outcome, code, &stop, {}, &run.conversion});
        return code;
    } catch (...) {
        ReleaseConsole(console);
        throw;
    }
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
    // A service's run never runs as root by accident: before the settings file, whose read a
    // root run would do as root, and before the log file, which a root run would make root's.
    if (parsed.arguments.notAsRoot && !parsed.arguments.help && !parsed.arguments.version &&
        host::RunsAsRoot()) {
        std::fputs(
            "keelswap: --not-as-root: this run is root's; the unit's drop-in must set User= to the "
            "board's user; nothing was done\n",
            stderr);
        return host::DosAccessDenied;
    }
    RunLog log;
    RunSummary did;
    // With --settings every setting comes from the settings file, none from the block.
    convert::SettingsFile settingsFile;
    const bool fromFile = !parsed.arguments.settingsFile.empty();
    if (fromFile) {
        if (const int code = ReadSettingsFile(parsed.arguments.settingsFile, settingsFile, log); code != 0)
            return code;
    }
    const Arguments args =
        fromFile ? WithFileSettings(parsed.arguments, settingsFile.settings.run) : parsed.arguments;
    if (args.help || args.version) {
        std::fputs(args.help ? UsageText().c_str() : (std::string("KEELSWAP ") + Version + "\n").c_str(),
                   stdout);
        return Finish(0, 0, did, log);
    }
    // The log file first, so that nothing is touched when it cannot be had.
    if (!args.logFile.empty()) {
        const base::DosResult opened = log.Open(args.logFile, Version, host::ProgramPath());
        if (opened.Failed()) {
            Tell(log, "keelswap: " + opened.note + "; nothing was done");
            if (args.json) {
                std::fputs(
                    JsonDocument({args, nullptr, nullptr, nullptr, LogFileExitCode, nullptr, opened.note})
                        .c_str(),
                    stdout);
            }
            return LogFileExitCode;
        }
    }
    did.dryRun = args.dryRun;
    did.undo = args.undo;
    int outputError = 0;
    std::string document;
    const int code = Convert(args, fromFile ? settingsFile.settings.block : convert::BoardSettings(stored),
                             fromFile ? &settingsFile : nullptr, log, outputError, did, document);
    if (args.json) {
        if (document.empty())
            document = JsonDocument({args, nullptr, nullptr, nullptr, code, nullptr,
                                     "the run ended before it began: standard error says why"});
        std::fputs(document.c_str(), stdout);
    }
    const int finished = Finish(code, outputError, did, log);
    // A signal held while the set went into place ends the run now, its end written.
    if (did.signal != 0) host::EndBySignal(did.signal);
    return finished;
}

}  // namespace app
