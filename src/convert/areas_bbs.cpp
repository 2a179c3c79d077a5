#include "convert/areas_bbs.h"

#include <charconv>

#include "config/config_block.h"
#include "host/log.h"
#include "host/replacing_file.h"
#include "host/run_stop.h"

namespace convert {
namespace {

constexpr size_t BoardFieldWidth = 5;
constexpr size_t TagFieldWidth = 21;
constexpr const char* LineEnd = "\r\n";

host::ReplacingFile areasFile;

void AppendNumber(std::string& line, unsigned value) {
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    line.append(digits, end);
}

void WriteText(std::string_view text) {
    host::CheckDos(areasFile.Write(text.data(), text.size()), "WriteAreasLine");
}

}  // namespace

void MakeAreasLine(const ImailArea& area, std::string& line) {
    line.clear();
    if (area.Board() == 0) {
        line += 'P';
    } else {
        AppendNumber(line, area.Board());
    }
    line.append(BoardFieldWidth - line.size(), ' ');
    line += TextUpToZero(area.Tag());
    line.append(BoardFieldWidth + TagFieldWidth - line.size(), ' ');
    const size_t links = area.LinksInUse();
    if (links > 0 && line.back() != ' ') line += ' ';
    for (size_t i = 0; i < links; ++i) {
        const NodeAddress a = area.Link(i);
        AppendNumber(line, a.Zone);
        line += ':';
        AppendNumber(line, a.Net);
        line += '/';
        AppendNumber(line, a.Node);
        line += '.';
        AppendNumber(line, a.Point);
        line += ' ';
    }
}

void StartAreasBbs() {
    const std::string path = config::TheConfig.AreasBbsPath.Get();
    host::CheckDos(areasFile.Begin(path), "StartAreasBbs");
    WriteText(LineEnd);
    host::LogLine(" \xFE Writing areas to " + path);
    WriteText(AreasBbsComment);
    WriteText(LineEnd);
}

void WriteAreasLine(const ImailArea& area) {
    static std::string line;  // kept from area to area: a large file allocates once
    MakeAreasLine(area, line);
    line += LineEnd;
    WriteText(line);
}

void CloseAreasBbs() {
    host::CheckDos(areasFile.Commit(), "CloseAreasBbs");
}

void AbandonAreasBbs() {
    areasFile.Abort();
}

}  // namespace convert
