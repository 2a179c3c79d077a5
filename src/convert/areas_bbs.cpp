#include "convert/areas_bbs.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "config/config_block.h"
#include "host/dos_path.h"
#include "host/log.h"
#include "host/replacing_file.h"
#include "host/run_stop.h"

namespace convert {
namespace {

constexpr size_t BoardFieldWidth = 5;
constexpr size_t TagFieldWidth = 21;
constexpr const char* LineEnd = "\r\n";

host::ReplacingFile areasFile;

// The dry run's side: the old file, read along as the new text is made.
bool comparing = false;
AreasBbsComparison compared;
std::FILE* oldFile = nullptr;
std::vector<char> oldBytes;

void CloseOld() {
    if (oldFile != nullptr) std::fclose(oldFile);
    oldFile = nullptr;
}

void Compare(std::string_view text) {
    for (char c : text)
        compared.lines += c == '\n';
    if (!compared.same) return;
    oldBytes.resize(text.size());
    const bool equal = oldFile != nullptr &&
                       std::fread(oldBytes.data(), 1, text.size(), oldFile) == text.size() &&
                       std::equal(text.begin(), text.end(), oldBytes.begin());
    if (!equal) compared.same = false;
}

void FinishCompare() {
    if (compared.same && (oldFile == nullptr || std::fgetc(oldFile) != EOF)) compared.same = false;
    CloseOld();
}

void AppendNumber(std::string& line, unsigned value) {
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    line.append(digits, end);
}

void WriteText(std::string_view text) {
    if (comparing) return Compare(text);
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

void CompareAreasBbsInstead(bool compare) {
    comparing = compare;
}

const AreasBbsComparison& AreasBbsCompared() {
    return compared;
}

void StartAreasBbs() {
    const std::string path = config::TheConfig.AreasBbsPath.Get();
    if (comparing) {
        host::CheckDos(host::CheckReplaceable(path), "StartAreasBbs");
        CloseOld();
        compared = {};
        oldFile = std::fopen(host::ResolveDosPath(path).c_str(), "rb");
        compared.oldExists = oldFile != nullptr;
    } else {
        host::CheckDos(areasFile.Begin(path), "StartAreasBbs");
    }
    WriteText(LineEnd);
    host::LogLine(std::string(comparing ? " \xFE Comparing areas with " : " \xFE Writing areas to ") + path);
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
    if (comparing) return FinishCompare();
    host::CheckDos(areasFile.Commit(), "CloseAreasBbs");
}

void AbandonAreasBbs() {
    CloseOld();
    areasFile.Abort();
}

}  // namespace convert
