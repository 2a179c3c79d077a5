#include "convert/convert_areas.h"

#include <string>

#include "base/run_stop.h"
#include "convert/board_fields.h"
#include "host/files/dos_file.h"

namespace convert {
namespace {

constexpr size_t LoggedTagWidth = 22;
constexpr size_t LoggedDescriptionBytes = 42;

// line is kept from area to area, so that the log of a large file allocates once.
void LogArea(LogSink& log, const ImailArea& area, std::string& line) {
    line = " \xFE Processing ";
    line.append(LoggedTagWidth - ImailArea::TagSize, ' ');
    line += area.Tag();
    line += area.Description().substr(0, LoggedDescriptionBytes);
    log.Line(line);
}

void ConvertArea(Conversion& run, const ImailArea& area, std::string& logLine) {
    const config::ConfigBlock& cfg = run.Settings;
    LogArea(run.Log, area, logLine);
    const int board = area.Board();
    // A board number above 200 has no board or slot; the area still gets its AREAS.BBS line.
    if (board <= HighestBoard) {
        const bool boards = board != 0 && (cfg.MakeMessagesRa != 0 || cfg.MakeConfigBbs != 0);
        const config::GroupAccess access = boards ? AreaAccess(cfg, area) : config::GroupAccess{};
        if (cfg.MakeMessagesRa != 0 && board != 0) FillRaBoard(run.Tables.RaBoards, area, access);
        if (cfg.MakeConfigBbs != 0 && board != 0) FillQbbsBoard(run.Tables.ConfigBbs, area, access);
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
    const config::ConfigBlock& cfg = run.Settings;
    run.Log.Line(" \xFE Reading area configuration from IMAIL.AR");
    host::DosFile file;
    base::CheckDos(file.OpenForReading(cfg.ImailArPath.Get()), "ConvertAreas");
    AreasBbsGuard areas{run.AreasBbs};
    if (cfg.MakeAreasBbs != 0) {
        areas.open = true;
        StartAreasBbs(run.AreasBbs, cfg.AreasBbsPath.Get(), run.Log);
    }
    host::RecordReader reader(file, ImailArea::RecordSize);
    ImailArea area;
    std::string logLine;
    for (;;) {
        bool atEnd = false;
        base::CheckDos(reader.Next(area.bytes, atEnd), "ConvertAreas");
        if (atEnd) break;
        ConvertArea(run, area, logLine);
    }
    base::CheckDos(file.Close(), "ConvertAreas");
    if (areas.open) {
        areas.open = false;
        CloseAreasBbs(run.AreasBbs);
    }
}

}  // namespace convert
