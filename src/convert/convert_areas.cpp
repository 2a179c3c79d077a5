#include "convert/convert_areas.h"

#include <optional>
#include <string>

#include "base/run_stop.h"
#include "config/config_block.h"
#include "host/files/dos_file.h"
#include "host/files/file_failure.h"

namespace convert {
namespace {

constexpr size_t LoggedTagWidth = 22;
constexpr size_t LoggedDescriptionBytes = 42;

void LogArea(LogSink& log, const ImailArea& area) {
    static std::string line;  // kept from area to area: the log of a large file allocates once
    line = " \xFE Processing ";
    line.append(LoggedTagWidth - ImailArea::TagSize, ' ');
    line += area.Tag();
    line += area.Description().substr(0, LoggedDescriptionBytes);
    log.Line(line);
}

void ConvertArea(Conversion& run, const ImailArea& area) {
    const config::ConfigBlock& cfg = config::TheConfig;
    LogArea(run.Log, area);
    const int board = area.Board();
    // A board number above 200 has no board or slot; the area still gets its AREAS.BBS line.
    if (board <= HighestBoard) {
        if (cfg.MakeMessagesRa != 0 && board != 0) FillRaBoard(run.Tables.RaBoards, area);
        if (cfg.MakeConfigBbs != 0 && board != 0) FillQbbsBoard(run.Tables.ConfigBbs, area);
        if (cfg.MakeFolderSys != 0) FillFolder(run.Tables.Folders, area);
    }
    if (cfg.MakeAreasBbs != 0) WriteAreasLine(run.AreasBbs, area);
}

// Drops an unfinished AREAS.BBS when the pass ends early.
struct AreasBbsGuard {
    AreasBbsFile& file;
    bool open = false;
    ~AreasBbsGuard() {
        if (open) AbandonAreasBbs(file);
    }
};

}  // namespace

void ConvertAreas(Conversion& run) {
    const config::ConfigBlock& cfg = config::TheConfig;
    run.Log.Line(" \xFE Reading area configuration from IMAIL.AR");
    host::DosFile file;
    base::CheckDos(file.OpenForReading(cfg.ImailArPath.Get()), "ConvertAreas");
    // A shared lock while it is read, for an operator's script that holds it while the mail
    // program works. A file put in its place during the wait is opened again.
    for (int opens = 1;; ++opens) {
        const std::string locked = file.WaitForSharedLock(run.LockWaitSeconds);
        if (!locked.empty()) {
            throw base::RunStop{base::ExitTryAgain, "",
                                "IMAIL.AR is in use: " + locked + "; nothing written"};
        }
        if (opens == 3 || host::IdentityOf(file.HostPath()) == file.Identity()) break;
        base::CheckDos(file.OpenForReading(cfg.ImailArPath.Get()), "ConvertAreas");
    }
    // One snapshot: what the file was at the open it must still be at the end of the read.
    const std::optional<host::FileIdentity> opened = file.Identity();
    const bool regular = opened && opened->regular;
    const auto requireUnchanged = [&] {
        if (!regular || (file.Identity() == opened && host::IdentityOf(file.HostPath()) == opened)) return;
        throw base::RunStop{base::ExitTryAgain, "",
                            "IMAIL.AR changed while it was read; nothing written; run again"};
    };
    if (regular && opened->size == 0) {
        throw base::RunStop{
            base::ExitNoInput, "",
            "IMAIL.AR holds no areas; nothing written (" + host::ShownPath(file.HostPath()) + " is empty)"};
    }
    AreasBbsGuard areas{run.AreasBbs};
    if (cfg.MakeAreasBbs != 0) {
        areas.open = true;
        StartAreasBbs(run.AreasBbs, run.Log);
    }
    host::RecordReader reader(file, ImailArea::RecordSize);
    ImailArea area;
    for (;;) {
        bool atEnd = false;
        base::DosResult read = reader.Next(area.bytes, atEnd);
        // A record cut short by a file rewritten under the read is the change, not a fault.
        if (read.Failed()) requireUnchanged();
        base::CheckDos(std::move(read), "ConvertAreas");
        if (atEnd) break;
        ConvertArea(run, area);
    }
    requireUnchanged();
    base::CheckDos(file.Close(), "ConvertAreas");
    if (areas.open) {
        areas.open = false;
        CloseAreasBbs(run.AreasBbs);
        if (!run.AreasBbs.comparing)
            run.Outputs.Add(std::move(run.AreasBbs.out), "AREAS.BBS", "CloseAreasBbs");
    }
}

}  // namespace convert
