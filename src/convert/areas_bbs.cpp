// SPDX-License-Identifier: MIT
#include "convert/areas_bbs.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/run_stop.h"
#include "convert/change_report.h"
#include "convert/conversion.h"
#include "convert/outputs.h"
#include "host/console/byte_scan.h"
#include "host/files/replacing_file.h"

namespace convert {
namespace {

constexpr size_t BoardFieldWidth = 5;
constexpr size_t TagFieldWidth = 21;
constexpr const char* LineEnd = "\r\n";

// The longest line: a base field of a mark and a path and its blank, the longest tag and the
// blank after it, 200 links of "65535:65535/65535.65535 " and the line end.
constexpr size_t LongestLine = 1 + LongestBasePath + 1 + LongestTag + 1 + MostLinks * 24 + 2;
// The blanks that pad a field: the board's (at most 4) or the tag's (at most 21).
constexpr std::array<char, 24> Blanks = [] {
    std::array<char, 24> blanks{};
    blanks.fill(' ');
    return blanks;
}();
// The copy may go past the field's end, inside the line's room: after the longest base path too.
static_assert(Blanks.size() >= TagFieldWidth &&
              1 + LongestBasePath + 1 + TagFieldWidth + Blanks.size() <= LongestLine);
// Lines longer than this are cut by the most common reader of AREAS.BBS.
constexpr size_t LongestReadLine = 254;

// The dry run's side: the old file read along as the new text is made, through a buffer. A
// read that fails or comes short counts as a difference, not as a failure of the run.
void Compare(AreasBbsFile& file, std::string_view text) {
    AreasBbsComparison& compared = file.compared;
    while (compared.same && !text.empty()) {
        const uint8_t* old = nullptr;
        size_t got = 0;
        compared.same = !file.oldBytes->NextBytes(text.size(), old, got).Failed() && got > 0 &&
                        std::memcmp(text.data(), old, got) == 0;
        text.remove_prefix(got);
    }
}

void FinishCompare(AreasBbsFile& file) {
    // The same only when the old file ends here too.
    if (file.compared.same) {
        const uint8_t* more = nullptr;
        size_t got = 0;
        file.compared.same = !file.oldBytes->NextBytes(1, more, got).Failed() && got == 0;
    }
    file.oldBytes.reset();
    static_cast<void>(file.old.Close());
}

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
// line's next bytes cover: it stays inside LongestLine, counted for five digits. The small
// ones are the likely way: laid out straight, without a jump there and back.
[[gnu::always_inline]] inline char* PutNumber(char* out, unsigned value) {
    if (value < SmallNumbers.size()) [[likely]] {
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

// The tag up to its zero (at most its field): its length, and the line feeds among those
// bytes, a word at a time. The bytes looked at all lie inside the record (the description
// follows the tag in every layout).
struct TagText {
    size_t length;
    size_t lineFeeds;
};
TagText ScanTag(const Area& area) {
    const char* tag = area.Tag().data();
    const size_t size = area.Tag().size();
    size_t lineFeeds = 0;
    for (size_t at = 0; at < size; at += 8) {
        const uint64_t word = host::LoadLeWord(tag + at);
        const uint64_t zeros = host::ZeroBytes(word);
        // The word's bytes that belong to the tag: those before its zero, inside its field.
        const size_t in =
            std::min(zeros != 0 ? static_cast<size_t>(__builtin_ctzll(zeros)) / 8 : 8, size - at);
        // Seldom any: counted only where there are.
        const uint64_t feeds = host::ZeroBytes(word ^ host::EachByte('\n'));
        if (feeds != 0) {
            const uint64_t inTag = in == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * in)) - 1;
            lineFeeds += static_cast<size_t>(__builtin_popcountll(feeds & inTag));
        }
        if (in < 8) return {at + in, lineFeeds};
    }
    return {size, lineFeeds};
}

// Formats an area's line without its line end into out, which holds LongestLine bytes, and
// returns its end; adds the line feeds that the line holds (those of its tag or base path,
// the only bytes of it that are not the line's own) to lineFeeds. Written straight into one
// buffer: a large file formats millions of numbers.
char* FormatAreasLine(const Area& area, char* out, size_t& lineFeeds) {
    char* const start = out;
    // A field is filled in one fixed-size copy of blanks (no field pads more than the tag's
    // 21), written over by what follows it.
    const auto padTo = [&](size_t width) {
        const size_t used = static_cast<size_t>(out - start);
        if (used >= width) return;
        std::memcpy(out, Blanks.data(), Blanks.size());
        out = start + width;
    };
    switch (area.InAreasBbs()) {
        case Area::Listed::ByBoard:
            out = PutNumber(out, static_cast<unsigned>(area.Board()));
            break;
        case Area::Listed::ByPath:
            // The notation of the base's readers: "$" before a Squish base, "!" before a JAM
            // base; a field of five characters or more is followed by one blank.
            if (area.PathMark() != '\0') *out++ = area.PathMark();
            out = std::copy(area.BasePath().begin(), area.BasePath().end(), out);
            lineFeeds +=
                static_cast<size_t>(std::count(area.BasePath().begin(), area.BasePath().end(), '\n'));
            if (out - start >= static_cast<ptrdiff_t>(BoardFieldWidth)) *out++ = ' ';
            break;
        default:
            *out++ = 'P';
            break;
    }
    padTo(BoardFieldWidth);
    const auto tagAt = static_cast<size_t>(out - start);
    // The longest tag's bytes go over in one fixed-size copy (every layout's record holds them
    // from its tag on, the description after a shorter tag); what follows the tag's end is
    // written over.
    std::memcpy(out, area.Tag().data(), LongestTag);
    const TagText tag = ScanTag(area);
    out += tag.length;
    lineFeeds += tag.lineFeeds;
    if (area.Layout() == ImailLayout::Record674) {
        padTo(BoardFieldWidth + TagFieldWidth);
    } else {
        // The later layouts' tags may be longer than the field: written whole, and always
        // followed by a blank.
        padTo(tagAt + TagFieldWidth);
        if (out[-1] != ' ') *out++ = ' ';
    }
    // A copy of its own, which the line's bytes written through out cannot alias. The links in
    // use end at the first slot of zone 0, found on the way.
    const LinkList slots = area.LinkSlots();
    if (slots.count > 0 && slots[0].Zone != 0 && out[-1] != ' ') *out++ = ' ';
    for (size_t i = 0; i < slots.count; ++i) {
        const NodeAddress a = slots[i];
        if (a.Zone == 0) break;
        if (slots.Denied(i)) continue;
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

[[gnu::always_inline]] inline size_t NumberLength(unsigned value) {
    if (value < SmallNumbers.size()) [[likely]]
        return SmallNumbers[value].length;
    return value < 10000 ? 4 : 5;
}

// The length of the line that FormatAreasLine makes, without making it, and its line feeds
// added as there: a dry run that has found the old file different needs no more of a line
// than that (its count of lines and the warning of a long line).
size_t MeasureAreasLine(const Area& area, size_t& lineFeeds) {
    size_t used = 0;
    bool blankBefore = true;  // the field before the tag ends in a blank
    switch (area.InAreasBbs()) {
        case Area::Listed::ByBoard: {
            const auto board = static_cast<unsigned>(area.Board());
            used = NumberLength(board);
            blankBefore = used < BoardFieldWidth;
            break;
        }
        case Area::Listed::ByPath:
            used = (area.PathMark() != '\0' ? 1 : 0) + area.BasePath().size();
            lineFeeds +=
                static_cast<size_t>(std::count(area.BasePath().begin(), area.BasePath().end(), '\n'));
            if (used >= BoardFieldWidth) ++used;
            break;
        default:
            used = 1;
            break;
    }
    used = std::max(used, BoardFieldWidth);
    const size_t tagAt = used;
    const TagText tag = ScanTag(area);
    used += tag.length;
    lineFeeds += tag.lineFeeds;
    if (tag.length > 0) blankBefore = area.Tag()[tag.length - 1] == ' ';
    if (area.Layout() == ImailLayout::Record674) {
        if (used < BoardFieldWidth + TagFieldWidth) {
            used = BoardFieldWidth + TagFieldWidth;
            blankBefore = true;
        }
    } else {
        if (used < tagAt + TagFieldWidth) {
            used = tagAt + TagFieldWidth;
        } else if (!blankBefore) {
            ++used;
        }
        blankBefore = true;
    }
    const LinkList slots = area.LinkSlots();
    if (slots.count > 0 && slots[0].Zone != 0 && !blankBefore) ++used;
    for (size_t i = 0; i < slots.count; ++i) {
        const NodeAddress a = slots[i];
        if (a.Zone == 0) break;
        if (slots.Denied(i)) continue;
        used += NumberLength(a.Zone) + NumberLength(a.Net) + NumberLength(a.Node) + NumberLength(a.Point) + 4;
    }
    return used;
}

void WriteText(AreasBbsFile& file, std::string_view text) {
    file.compared.lines += static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    if (file.comparing) return Compare(file, text);
    base::CheckDos(file.out->Write(text.data(), text.size()), AreasBbsWritePlace);
}

}  // namespace

void MakeAreasLine(const Area& area, std::string& line) {
    if (area.InAreasBbs() == Area::Listed::No) return line.clear();
    char text[LongestLine];
    size_t lineFeeds = 0;
    line.assign(text, FormatAreasLine(area, text, lineFeeds));
}

void CompareAreasBbsInstead(AreasBbsFile& file) {
    file.comparing = true;
}

void StartAreasBbs(AreasBbsFile& file, const std::string& path, LogSink& log) {
    if (file.comparing) {
        base::CheckDos(host::CheckReplaceable(path), AreasBbsStartPlace);
        file.compared = {};
        // Read only: an old file that may be read is compared, whatever its write bits.
        // No old file (or one that cannot be read) is no failure: the file would change.
        file.compared.oldExists = !file.old.OpenForReading(path).Failed();
        file.compared.same = file.compared.oldExists;
        if (file.compared.oldExists) file.oldBytes = std::make_unique<host::RecordReader>(file.old, 1);
    } else {
        file.out = std::make_unique<host::ReplacingFile>();
        base::CheckDos(file.out->Begin(path), AreasBbsStartPlace);
        file.compared = {};
        file.compared.oldExists = file.out->HadOldFile();
    }
    WriteText(file, LineEnd);
    log.Line(std::string(file.comparing ? " \xFE Comparing areas with " : " \xFE Writing areas to ") + path);
    WriteText(file, AreasBbsComment);
    WriteText(file, LineEnd);
}

size_t WriteAreasLine(AreasBbsFile& file, const Area& area) {
    if (area.InAreasBbs() == Area::Listed::No) return 0;
    if (file.comparing && !file.compared.same) {
        size_t lineFeeds = 1;  // the line end's
        const size_t length = MeasureAreasLine(area, lineFeeds);
        file.compared.lines += lineFeeds;
        return length;
    }
    // Made straight into the new file's buffer, or, when comparing, into a line of its own.
    char line[LongestLine];
    char* const start = file.comparing ? line : file.out->Room(LongestLine);
    // A tag may hold a line feed of its own: the count is that of the file's line feeds.
    size_t lineFeeds = 1;  // the line end's
    char* end = FormatAreasLine(area, start, lineFeeds);
    *end++ = '\r';
    *end++ = '\n';
    const auto size = static_cast<size_t>(end - start);
    file.compared.lines += lineFeeds;
    if (file.comparing) {
        Compare(file, std::string_view(start, size));
    } else {
        base::CheckDos(file.out->Took(size), AreasBbsWritePlace);
    }
    return size - 2;
}

void CloseAreasBbs(AreasBbsFile& file) {
    if (file.comparing) return FinishCompare(file);
    base::CheckDos(file.out->Finish(), AreasBbsClosePlace);
    file.compared.same = !file.out->Changed();
}

void AbandonAreasBbs(AreasBbsFile& file) {
    file.oldBytes.reset();
    static_cast<void>(file.old.Close());
    file.out.reset();
}

void StartAreasBbsPass(Conversion& run, const Output& output) {
    if (run.DryRun) CompareAreasBbsInstead(run.AreasBbs);
    StartAreasBbs(run.AreasBbs, output.Path(run.Settings), run.Log);
}

void PutAreasLine(Conversion& run, const Area& area) {
    const size_t length = WriteAreasLine(run.AreasBbs, area);
    if (length > LongestReadLine && run.Warnings != nullptr) run.Warnings->LongAreasLine(area, length);
}

void FinishAreasBbsPass(Conversion& run) {
    CloseAreasBbs(run.AreasBbs);
    // The new file, complete, goes to the run's set of outputs (the first of them).
    if (!run.AreasBbs.comparing)
        run.Replacements.Add(std::move(run.AreasBbs.out), "AREAS.BBS", AreasBbsClosePlace);
}

void DropAreasBbs(Conversion& run) {
    AbandonAreasBbs(run.AreasBbs);
}

std::string ReportAreasBbs(Conversion& run, const BoardTables&, const Output& output, const ReportWords& w,
                           OutputChange& change) {
    const AreasBbsComparison& c = run.AreasBbs.compared;
    const std::string line = Heading(output.name, output.Path(run.Settings));
    const std::string lines = std::to_string(c.lines) + " lines";
    change.differs = !(c.oldExists && c.same);
    change.lines = c.lines;
    if (!c.oldExists) return line + w.created + " with " + lines;
    return line + (c.same ? std::string(w.stays) + ", " : std::string(w.change) + ", with ") + lines;
}

}  // namespace convert
