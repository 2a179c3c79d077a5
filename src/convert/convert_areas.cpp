#include "convert/convert_areas.h"

#include <string>

#include "base/run_stop.h"
#include "config/config_block.h"
#include "convert/areas_bbs.h"
#include "convert/config_bbs.h"
#include "convert/folder_sys.h"
#include "convert/messages_ra.h"
#include "host/console/log.h"
#include "host/files/dos_file.h"

namespace convert {
namespace {

constexpr size_t LoggedTagWidth = 22;
constexpr size_t LoggedDescriptionBytes = 42;

void LogArea(const ImailArea& area) {
    static std::string line;  // kept from area to area: the log of a large file allocates once
    line = " \xFE Processing ";
    line.append(LoggedTagWidth - ImailArea::TagSize, ' ');
    line += area.Tag();
    line += area.Description().substr(0, LoggedDescriptionBytes);
    host::LogLine(line);
}

void ConvertArea(const ImailArea& area) {
    const config::ConfigBlock& cfg = config::TheConfig;
    LogArea(area);
    const int board = area.Board();
    // A board number above 200 has no board or slot; the area still gets its AREAS.BBS line.
    if (board <= HighestBoard) {
        if (cfg.MakeMessagesRa != 0 && board != 0) FillRaBoard(area);
        if (cfg.MakeConfigBbs != 0 && board != 0) FillQbbsBoard(area);
        if (cfg.MakeFolderSys != 0) FillFolder(area);
    }
    if (cfg.MakeAreasBbs != 0) WriteAreasLine(area);
}

// Drops an unfinished AREAS.BBS when the pass ends early.
struct AreasBbsGuard {
    bool open = false;
    ~AreasBbsGuard() {
        if (open) AbandonAreasBbs();
    }
};

}  // namespace

void ClearBoardTables() {
    ClearMessagesRa();
    ClearConfigBbs();
    ClearFolderSlots();
}

void ConvertAreas() {
    const config::ConfigBlock& cfg = config::TheConfig;
    host::LogLine(" \xFE Reading area configuration from IMAIL.AR");
    host::DosFile file;
    base::CheckDos(file.OpenForReading(cfg.ImailArPath.Get()), "ConvertAreas");
    AreasBbsGuard areas;
    if (cfg.MakeAreasBbs != 0) {
        areas.open = true;
        StartAreasBbs();
    }
    host::RecordReader reader(file, ImailArea::RecordSize);
    ImailArea area;
    for (;;) {
        bool atEnd = false;
        base::CheckDos(reader.Next(area.bytes, atEnd), "ConvertAreas");
        if (atEnd) break;
        ConvertArea(area);
    }
    base::CheckDos(file.Close(), "ConvertAreas");
    if (areas.open) {
        areas.open = false;
        CloseAreasBbs();
    }
}

}  // namespace convert
