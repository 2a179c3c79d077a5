// SPDX-License-Identifier: MIT
#include "app/main_flow.h"

#include <cstdio>
#include <optional>

#include "app/introduction.h"
#include "app/kept_generations.h"
#include "app/run_end.h"
#include "app/run_locks.h"
#include "app/screen_frame.h"
#include "app/visible_text.h"
#include "base/run_stop.h"
#include "base/visible_text.h"
#include "config/config_block.h"
#include "config/default_paths.h"
#include "convert/change_report.h"
#include "convert/conversion.h"
#include "convert/convert_areas.h"
#include "convert/imail_layout.h"
#include "convert/outputs.h"
#include "convert/settings_file.h"
#include "host/console/text_console.h"
#include "host/files/commit_journal.h"
#include "host/files/dos_file.h"
#include "host/files/temp_names.h"
#include "host/files/trusted_walk.h"
#include "host/system/program_env.h"
#include "host/system/signals.h"
#include "setup/setup_dialog.h"
#include "ui/leave_question.h"
#include "ui/screen_placement.h"

namespace app {
namespace {

// Exit code of a run that found no IMAIL.AR to read.
constexpr int NoImailAr = 2;

// Stops the run with "IMAIL.AR not found!" unless the configured IMAIL.AR can be read, and
// leaves it open in file for the pass. It is only read, so a file the user may read but not
// write converts. What is there but must not be read (not a regular file, a refused link,
// twin names) is a run-time error 5 instead.
void RequireImailAr(const ui::Toolkit& toolkit, const std::string& path, host::DosFile& file) {
    if (path.empty())
        FatalStop(toolkit, "IMAIL.AR not found!", NoImailAr, "IMAIL.AR not found: its path is empty");
    const base::DosResult opened = file.OpenForReading(path);
    if (!opened.Failed()) return;
    if (file.Refused()) base::CheckDos(opened, convert::ConvertAreasPlace);
    FatalStop(toolkit, "IMAIL.AR not found!", NoImailAr, "IMAIL.AR not found: " + opened.note);
}

// The run's last log line, on the console and in the log file.
void WriteFinito(Run& run) {
    constexpr std::string_view Finito = " \xFE Finito!";
    run.console.Write(Finito);
    if (run.logFile != nullptr) run.logFile->Cp437Line(RunLog::Mark::Information, Finito);
}

// A wait for the board's lock that lasts: on a terminal in the working window, otherwise once
// on standard error (standard output is the log).
host::LockWaitNotice WaitNotice(Run& run) {
    return [&run](const std::optional<host::LockHolderFound>& holder) {
        std::string line;
        base::AppendVisibleHost(line, host::WaitingLine(holder));
        if (run.console.Output().Draws()) {
            // The screen's code page has no ellipsis.
            if (line.ends_with("\xE2\x80\xA6")) line.replace(line.size() - 3, 3, "...");
            run.console.WriteLn(line);
            run.console.Flush();
        } else {
            std::fprintf(stderr, "keelswap: %s\n", line.c_str());
        }
    };
}

}  // namespace

void StartupDefaults(Run& run) {
    run.conversion.Tables = {};
    ui::RecordFullScreenWindow(run.toolkit);
    if (run.settings.Configured != 0) return;
    // Each path cut to the 127 characters of its field.
    run.settings.ImailArPath.Set(config::InDirectoryOf("IMAIL", "IMAIL.AR"));
    for (const convert::Output& output : convert::Outputs())
        output.PathOf(run.settings).Set(config::InDirectoryOf(output.defaultDirectory, output.name));
}

int RunConversion(Run& run, const Arguments& args, RunOutcome& outcome) {
    // The names the run makes beside its files take their random bytes from one draw.
    const host::RandomNameBytes names;
    const convert::BoardSettings& cfg = run.settings;
    convert::Conversion& conversion = run.conversion;
    StartupDefaults(run);
    DrawScreenFrame(run.toolkit);
    const bool setup = cfg.Configured == 0 || args.setup;
    if (cfg.Configured == 0) {
        run.log.Flush();  // the introduction waits for a key
        const ui::LeaveOffer offer(run.toolkit);
        ShowIntroduction(run.toolkit);
    }
    // Held until the end of the run: taken before the setup's save, or before IMAIL.AR is
    // opened.
    host::BoardLocks locks;
    const host::LockWaitNotice waiting = WaitNotice(run);
    const auto lockBoard = [&] {
        run.log.Flush();
        LockBoard(locks, cfg, run.runFiles, args.dryRun, args.WaitSeconds(), {}, waiting);
    };
    if (args.undo && args.list) {
        // Shared, as a dry run's: the list changes nothing.
        run.log.Flush();
        LockBoard(locks, cfg, run.runFiles, true, args.WaitSeconds(),
                  NewestGenerationDirectories(run.runFiles), waiting);
        outcome.kept = ListKeptRuns(run.runFiles);
        outcome.report = KeptRunsText(run.runFiles, outcome.kept);
        return 0;
    }
    if (args.undo) {
        // The newest generation's outputs are locked with the board's.
        run.log.Flush();
        LockBoard(locks, cfg, run.runFiles, false, args.WaitSeconds(),
                  NewestGenerationDirectories(run.runFiles), waiting);
        outcome.notes = RecoverInterruptedRun(run.runFiles, false);
        outcome.undone = UndoNewestGeneration(run.runFiles, run.log);
        outcome.report = outcome.undone->report;
        run.outputsChanged = static_cast<int>(outcome.undone->generation.outputs.size());
        outcome.changed = true;
        WriteFinito(run);
        return 0;
    }
    // From the lock on, the run's walks share the directories they reach (host::SharedWalks):
    // each directory of the board is walked to and listed once. The setup, which waits for
    // the operator, walks on its own.
    std::optional<host::SharedWalks> walks;
    if (setup) run.log.Flush();  // the setup waits for the operator's keys
    if (setup && run.settingsFile != nullptr) {
        const convert::SettingsFile& file = *run.settingsFile;
        setup::RunSetup(
            run.toolkit, run.settings,
            [&file](const convert::BoardSettings& answers) {
                convert::Settings changed = file.settings;
                changed.block = answers;
                const convert::SettingsFileProblem failed = convert::SaveSettingsFile(file, changed);
                if (failed.code != 0) throw base::RunStop{failed.code, "", failed.lines.front()};
            },
            true, lockBoard);
    } else if (setup) {
        setup::RunSetup(run.toolkit, run.settings, run.programFile, run.asLoaded, lockBoard);
    } else {
        walks.emplace();
        lockBoard();
    }
    // What the board's directories hold is listed anew when the lock had to be waited for:
    // the run that held it may have changed them meanwhile.
    if (walks && locks.Waited()) walks->ForgetListings();
    if (!walks) walks.emplace();
    conversion.LockWaitSeconds = args.WaitSeconds();
    // The settings are final here: their relative paths are found from where the run started,
    // which the warnings name, even if IMAIL.AR is then not found there.
    run.warnings.NoteRelativePaths(cfg, host::CurrentDirectory());
    if (!args.imailFormat.empty()) conversion.ImailFormat = convert::ImailFormatNamed(args.imailFormat);
    outcome.notes = RecoverInterruptedRun(run.runFiles, args.dryRun);
    RequireImailAr(run.toolkit, cfg.ImailArPath.Get(), conversion.ImailAr);
    for (const convert::Output& output : convert::Outputs()) {
        host::DosFile old;
        if (output.load != nullptr && output.On(cfg) && FileExists(output.Path(cfg), output.loadPlace, old))
            output.load(conversion, output, old);
    }
    // The tables as loaded, for a report. An output written during the pass is looked at
    // where the pass begins it, before any output is written.
    const convert::BoardTables loaded = conversion.Tables;
    if (args.dryRun) {
        // Nothing is written.
        conversion.DryRun = true;
        convert::ConvertAreas(conversion);
        run.log.Flush();
        convert::ChangeReport report = convert::ReportChanges(conversion, loaded);
        outcome.report = std::move(report.text);
        outcome.changed = report.changes;
        outcome.outputs = std::move(report.outputs);
    } else {
        convert::ConvertAreas(conversion);
        run.log.Flush();  // the log file is written out after the pass and around the commit
        // Before the saves replace the old files that the report compares with.
        if (args.report) {
            convert::ChangeReport report = convert::ReportChanges(conversion, loaded, convert::Done);
            outcome.report = std::move(report.text);
            outcome.outputs = std::move(report.outputs);
        }
        // Once a board keeps generations, every real run keeps one (the count the newest
        // manifest records), so that an undo goes back past a run by hand.
        const int keep = GenerationsToKeep(run.runFiles, args.backups);
        for (const convert::Output& output : convert::Outputs()) {
            if (output.save != nullptr && output.On(cfg)) output.save(conversion, output);
        }
        // Every new output is complete: now they go into place, as one set. Where the board
        // keeps generations, the old files of the outputs it replaces are kept as one. A
        // terminating signal waits until then.
        run.log.Flush();
        host::HeldTerminatingSignals held;
        if (!run.runFiles.empty()) conversion.Replacements.JournalAt(host::JournalPath(run.runFiles));
        const host::ReplacementSet::Outcome committed = conversion.Replacements.Commit(keep > 0);
        // Before the first rename: nothing changed.
        if (committed.signal != 0) host::EndBySignal(committed.signal);
        run.log.Flush();
        if (committed.result.Failed())
            throw base::RunStop{committed.result.code, committed.place, committed.result.note};
        if (keep > 0) KeepThisRun(conversion.Replacements, run.runFiles, keep);
        if (keep == 0 && args.backups) {
            const size_t removed = EndKeeping(run.runFiles);
            run.log.Line(" \xFE No generation is kept any more: --backups 0 removed " +
                         std::to_string(removed) + (removed == 1 ? " kept generation" : " kept generations"));
        }
        outcome.changed = conversion.Replacements.AnyChanged();
        for (const host::ReplacementSet::Entry& entry : conversion.Replacements.Entries())
            if (entry.file->Changed()) ++run.outputsChanged;
        if (const int sig = host::TakeHeldSignal(); sig != 0)
            throw base::RunStop{
                128 + sig, "",
                std::string("the new set is in place; ended by ") + host::TerminatingSignalName(sig), sig};
    }
    WriteFinito(run);
    return 0;
}

}  // namespace app
