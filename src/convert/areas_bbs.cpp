#include "convert/areas_bbs.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/run_stop.h"
#include "config/config_block.h"
#include "host/console/log.h"
#include "host/files/dos_path.h"
#include "host/files/replacing_file.h"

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

// The longest line: the two fields, the blank after a full tag, 60 links of
// "65535:65535/65535.65535 " and the line end.
constexpr size_t LongestLine = BoardFieldWidth + TagFieldWidth + 1 + ImailArea::LinkCount * 24 + 2;

// The digits of 0 to 999, from the left of four bytes, and how many there are: most node
// numbers are that small, and one copy of four bytes writes them.
struct SmallNumber {
    char digits[4];
    uint8_t length;
};
constexpr auto SmallNumbers = [] {
    std::array<SmallNumber, 1000> table{};
    for (unsigned n = 0; n < table.size(); ++n) {
        SmallNumber& s = table[n];
        s.length = n < 10 ? 1 : n < 100 ? 2 : 3;
        for (unsigned v = n, k = s.length; k > 0; v /= 10)
            s.digits[--k] = static_cast<char>('0' + v % 10);
    }
    return table;
}();

// The digits of a 16-bit number. A small one writes a byte or two past its digits, which the
// line's next bytes cover: it stays inside LongestLine, counted for five digits.
char* PutNumber(char* out, unsigned value) {
    if (value < SmallNumbers.size()) {
        const SmallNumber& s = SmallNumbers[value];
        std::memcpy(out, s.digits, sizeof s.digits);
        return out + s.length;
    }
    const int length = value < 10000 ? 4 : 5;
    char* digit = out + length;
    do {
        *--digit = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return out + length;
}

// Formats an area's line without its line end into out, which holds LongestLine bytes, and
// returns its end. Written straight into one buffer: a large file formats millions of numbers.
char* FormatAreasLine(const ImailArea& area, char* out) {
    char* const start = out;
    const auto padTo = [&](size_t width) {
        const size_t used = static_cast<size_t>(out - start);
        if (used < width) out = std::fill_n(out, width - used, ' ');
    };
    if (area.Board() == 0) {
        *out++ = 'P';
    } else {
        out = PutNumber(out, area.Board());
    }
    padTo(BoardFieldWidth);
    // The whole field goes over in one fixed-size copy; what follows the tag's end is
    // written over.
    std::memcpy(out, area.Tag().data(), ImailArea::TagSize);
    out += TextUpToZero(area.Tag()).size();
    padTo(BoardFieldWidth + TagFieldWidth);
    const size_t links = area.LinksInUse();
    if (links > 0 && out[-1] != ' ') *out++ = ' ';
    for (size_t i = 0; i < links; ++i) {
        const NodeAddress a = area.Link(i);
        out = PutNumber(out, a.Zone);
        *out++ = ':';
        out = PutNumber(out, a.Net);
        *out++ = '/';
        out = PutNumber(out, a.Node);
        *out++ = '.';
        out = PutNumber(out, a.Point);
        *out++ = ' ';
    }
    return out;
}

void WriteText(std::string_view text) {
    if (comparing) return Compare(text);
    base::CheckDos(areasFile.Write(text.data(), text.size()), "WriteAreasLine");
}

}  // namespace

void MakeAreasLine(const ImailArea& area, std::string& line) {
    char text[LongestLine];
    line.assign(text, FormatAreasLine(area, text));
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
        base::CheckDos(host::CheckReplaceable(path), "StartAreasBbs");
        CloseOld();
        compared = {};
        oldFile = std::fopen(host::ResolveDosPath(path).c_str(), "rb");
        compared.oldExists = oldFile != nullptr;
    } else {
        base::CheckDos(areasFile.Begin(path), "StartAreasBbs");
    }
    WriteText(LineEnd);
    host::LogLine(std::string(comparing ? " \xFE Comparing areas with " : " \xFE Writing areas to ") + path);
    WriteText(AreasBbsComment);
    WriteText(LineEnd);
}

void WriteAreasLine(const ImailArea& area) {
    char line[LongestLine];
    char* end = FormatAreasLine(area, line);
    *end++ = '\r';
    *end++ = '\n';
    WriteText(std::string_view(line, static_cast<size_t>(end - line)));
}

void CloseAreasBbs() {
    if (comparing) return FinishCompare();
    base::CheckDos(areasFile.Commit(), "CloseAreasBbs");
}

void AbandonAreasBbs() {
    CloseOld();
    areasFile.Abort();
}

}  // namespace convert
