#include "app/main_flow.h"

#include "app/console_log.h"
#include "app/introduction.h"
#include "app/kept_generations.h"
#include "app/run_end.h"
#include "app/run_locks.h"
#include "app/screen_frame.h"
#include "app/startup.h"
#include "base/run_stop.h"
#include "config/config_block.h"
#include "config/setup_dialog.h"
#include "convert/change_report.h"
#include "convert/conversion.h"
#include "convert/convert_areas.h"
#include "host/console/text_console.h"
#include "host/files/dos_file.h"
#include "ui/toolkit_start.h"

namespace app {
namespace {

// Exit code of a run that found no IMAIL.AR to read.
constexpr int NoImailAr = 2;

// Stops the run with "IMAIL.AR not found!" unless the configured IMAIL.AR can be read. It is
// only read, so a file the user may read but not write converts. What is there but must not
// be read (not a regular file, a refused link, twin names) is a run-time error 5 instead.
void RequireImailAr(const std::string& path) {
    if (path.empty()) FatalStop("IMAIL.AR not found!", NoImailAr, "IMAIL.AR not found: its path is empty");
    base::CheckDos(host::RefusedFile(path), "ConvertAreas");
    host::DosFile file;
    const base::DosResult opened = file.OpenForReading(path);
    if (!opened.Failed()) return;
    FatalStop("IMAIL.AR not found!", NoImailAr, "IMAIL.AR not found: " + opened.note);
}

}  // namespace

void RunConversion(const Arguments& args, RunOutcome& outcome) {
    ui::StartToolkit(config::TheConfig.Tail.KeyReader);
    const config::ConfigBlock& cfg = config::TheConfig;
    ConsoleLog log;
    convert::Conversion conversion(log);
    StartupDefaults(conversion.Tables);
    DrawScreenFrame();
    const bool setup = cfg.Configured == 0 || args.setup;
    if (cfg.Configured == 0) ShowIntroduction();
    // Held until the end of the run: taken before the setup's save, or before IMAIL.AR is
    // opened.
    host::BoardLocks locks;
    const auto lockBoard = [&] { LockBoard(locks, args.dryRun, args.WaitSeconds()); };
    if (args.undo) {
        // The newest generation's outputs are locked with the board's.
        LockBoard(locks, false, args.WaitSeconds(), NewestGenerationDirectories());
        outcome.notes = RecoverInterruptedRun();
        outcome.report = UndoNewestGeneration(log);
        outcome.changed = true;
        host::Console().Write(" \xFE Finito!");
        EndRun();
    }
    if (setup) {
        config::RunSetup(lockBoard);
    } else {
        lockBoard();
    }
    conversion.LockWaitSeconds = args.WaitSeconds();
    if (!args.dryRun) outcome.notes = RecoverInterruptedRun();
    RequireImailAr(cfg.ImailArPath.Get());
    if (cfg.MakeMessagesRa != 0 && FileExists(cfg.MessagesRaPath.Get(), "LoadMessagesRa"))
        convert::LoadMessagesRa(conversion);
    if (cfg.MakeConfigBbs != 0 && FileExists(cfg.ConfigBbsPath.Get(), "LoadConfigBbs"))
        convert::LoadConfigBbs(conversion);
    if (cfg.MakeFolderSys != 0 && FileExists(cfg.FolderSysPath.Get(), "LoadFolderSys"))
        convert::LoadFolderSys(conversion);
    // The tables as loaded, for a report. AREAS.BBS is looked at where the pass begins it,
    // before any output is written.
    const convert::BoardTables loaded = conversion.Tables;
    if (args.dryRun) {
        // Nothing is written.
        convert::CompareAreasBbsInstead(conversion.AreasBbs);
        convert::ConvertAreas(conversion);
        convert::ChangeReport report = convert::ReportChanges(conversion, loaded);
        outcome.report = std::move(report.text);
        outcome.changed = report.changes;
    } else {
        convert::ConvertAreas(conversion);
        // Before the saves replace the old files that the report compares with.
        if (args.report) outcome.report = convert::ReportDone(conversion, loaded);
        if (cfg.MakeMessagesRa != 0) convert::SaveMessagesRa(conversion);
        if (cfg.MakeConfigBbs != 0) convert::SaveConfigBbs(conversion);
        if (cfg.MakeFolderSys != 0) convert::SaveFolderSys(conversion);
        // Every new output is complete: now they go into place, as one set.
        // With --backups, the old files of the outputs it replaces are kept as one generation.
        const host::ReplacementSet::Outcome committed = conversion.Outputs.Commit(args.backups.has_value());
        if (committed.result.Failed())
            throw base::RunStop{committed.result.code, committed.place, committed.result.note};
        if (args.backups) KeepThisRun(conversion.Outputs, *args.backups);
        outcome.changed = conversion.Outputs.AnyChanged();
    }
    host::Console().Write(" \xFE Finito!");
    EndRun();
}

}  // namespace app
