// SPDX-License-Identifier: MIT
#include "convert/convert_areas.h"

#include <optional>
#include <string>

#include "base/run_stop.h"
#include "config/config_block.h"
#include "host/files/dos_file.h"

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
    if (run.Warnings != nullptr) run.Warnings->Area(area);
    const int board = area.Board();
    // A board number above 200 has no board or slot; the area still gets its AREAS.BBS line.
    if (board <= HighestBoard) {
        if (cfg.MakeMessagesRa != 0 && board != 0) FillRaBoard(run.Tables.RaBoards, area);
        if (cfg.MakeConfigBbs != 0 && board != 0) FillQbbsBoard(run.Tables.ConfigBbs, area);
        if (cfg.MakeFolderSys != 0) FillFolder(run.Tables.Folders, area);
    }
    if (cfg.MakeAreasBbs != 0) WriteAreasLine(run.AreasBbs, area);
}

// The end of the warnings' pass, with the second look at the tags where it is needed; under
// Strict a warning stops the run here, before AREAS.BBS or any other output is put in place.
void CheckWarnings(Conversion& run) {
    AreaWarnings& warnings = *run.Warnings;
    warnings.EndPass();
    if (warnings.NeedsRecheck()) {
        host::DosFile file;
        base::CheckDos(file.OpenForReading(config::TheConfig.ImailArPath.Get()), "ConvertAreas");
        host::RecordReader reader(file, ImailArea::RecordSize);
        ImailArea area;
        for (bool atEnd = false;;) {
            base::CheckDos(reader.Next(area.bytes, atEnd), "ConvertAreas");
            if (atEnd) break;
            warnings.Recheck(area);
        }
        base::CheckDos(file.Close(), "ConvertAreas");
    }
    if (!run.Strict) return;
    const size_t count = warnings.Lines(config::TheConfig).size();
    if (count == 0) return;
    throw base::RunStop{
        StrictExitCode, "",
        std::to_string(count) + (count == 1 ? " warning" : " warnings") + " under --strict; nothing written"};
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
    AreasBbsGuard areas{run.AreasBbs};
    if (cfg.MakeAreasBbs != 0) {
        areas.open = true;
        StartAreasBbs(run.AreasBbs, run.Log);
    }
    if (run.Warnings != nullptr) {
        const std::optional<uint64_t> size = host::DosFileSize(cfg.ImailArPath.Get());
        run.Warnings->Expect(size ? static_cast<size_t>(*size / ImailArea::RecordSize) : 0);
    }
    host::RecordReader reader(file, ImailArea::RecordSize);
    ImailArea area;
    for (;;) {
        bool atEnd = false;
        base::CheckDos(reader.Next(area.bytes, atEnd), "ConvertAreas");
        if (atEnd) break;
        ConvertArea(run, area);
    }
    base::CheckDos(file.Close(), "ConvertAreas");
    if (run.Warnings != nullptr) CheckWarnings(run);
    if (areas.open) {
        areas.open = false;
        CloseAreasBbs(run.AreasBbs);
    }
}

}  // namespace convert
