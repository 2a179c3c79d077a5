// SPDX-License-Identifier: MIT
// make-sample-areas: writes a realistic IMAIL.AR of N areas for the demo, the tests and the
// benchmarks. The same seed always gives the same file.
//
//   make-sample-areas [--shared] [--format 1.60|1.70] FILE N [SEED]
//
// A development tool: it is not installed.
//
// Areas get echo tags and descriptions, boards 1 to 200 each named once (a few areas, and
// every area after the 200th, with no board), groups A to Z, origin lines, keep limits and 0
// to 18 linked nodes, so that a run over it gives no warning. With --shared, boards 0 to 200
// with some repeats and up to 60 links, which the runs warn of: the file the tests and
// benchmarks are made of.
//
// Without --format the records are the 674-byte ones of the early IMAILs; --format 1.60 writes
// IMAIL 1.60's (structure revision 4, 2,194 bytes), 1.70 those of IMAIL 1.70 to 1.80 (revision
// 5, 2,228 bytes), each area drawn as for the 674-byte file and then given a message base
// (mostly Hudson on its board, a passthrough area for board 0, some *.MSG, Squish and JAM
// bases), a kind (mostly echomail), now and then a longer tag, and a few inactive areas.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "convert/imail_area.h"

namespace {

using convert::ImailArea;

struct Random {
    uint64_t state;
    uint32_t Next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state >> 33);
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
};

const char* const Networks[] = {"FIDO", "NET", "ECHO", "LOCAL", "DOS", "HAM", "ZONE2", "RA"};
const char* const Topics[] = {"SYSOP", "CHAT",    "TEST",  "ADS",     "PROG",  "HARDWARE", "MODEMS", "GAMES",
                              "NEWS",  "SUPPORT", "FILES", "WEATHER", "BOOKS", "MUSIC",    "TRAVEL"};
const char* const Words[] = {"General",     "Discussion",    "for",      "sysops",        "and",   "users",
                             "of",          "the",           "network",  "Questions",     "about", "modems",
                             "programming", "Pascal",        "hardware", "Announcements", "Local", "chat",
                             "area",        "international", "echo"};

void PutText(ImailArea& area, size_t offset, size_t size, const std::string& text) {
    std::memcpy(area.bytes + offset, text.data(), text.size() < size - 1 ? text.size() : size - 1);
}

std::string Phrase(Random& rng, size_t maxLength) {
    std::string out;
    const uint32_t count = 2 + rng.Below(7);
    for (uint32_t i = 0; i < count; ++i) {
        const std::string word = Words[rng.Below(sizeof Words / sizeof *Words)];
        if (out.size() + word.size() + 1 > maxLength) break;
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

ImailArea MakeArea(Random& rng, uint32_t index, bool shared) {
    ImailArea area{};
    // One draw after the other, the topic first: the operands of + have no order of their
    // own, and the same seed must give the same file whatever the compiler (this is the order
    // the files made so far were drawn in).
    const std::string topic = Topics[rng.Below(15)];
    const std::string network = Networks[rng.Below(8)];
    std::string tag = network + "." + topic;
    tag += std::to_string(index);
    PutText(area, ImailArea::TagOffset, ImailArea::TagSize, tag);
    // One area in nine has no description, so its board is named after its tag.
    if (rng.Below(9) != 0)
        PutText(area, ImailArea::DescriptionOffset, ImailArea::DescriptionSize, Phrase(rng, 60));
    // Drawn alike either way, so that --shared changes the boards alone.
    const uint32_t pick = rng.Below(20);
    const uint32_t repeated = pick == 1 ? 1 + rng.Below(10) : 0;
    const uint32_t board = shared ? (pick == 0 ? 0 : (pick == 1 ? repeated : 1 + (index % 200)))
                                  : (pick == 0 || index >= 200 ? 0 : 1 + index);
    area.bytes[ImailArea::BoardOffset] = static_cast<uint8_t>(board);
    area.bytes[ImailArea::GroupOffset] = static_cast<uint8_t>('A' + rng.Below(26));
    PutText(area, ImailArea::OriginOffset, ImailArea::OriginSize,
            "Keelswap sample board, node " + std::to_string(index));
    area.bytes[ImailArea::KeepDaysOffset] = static_cast<uint8_t>(rng.Below(120));
    base::StoreLe16(area.bytes + ImailArea::KeepMessagesOffset, static_cast<uint16_t>(50 + rng.Below(1000)));
    const uint32_t links = rng.Below(25) == 0 ? 60 : rng.Below(8);
    // Without --shared at most the 18 links whose AREAS.BBS line stays within the 254
    // characters its readers take; the others are drawn all the same, so that the areas
    // after them are those of the --shared file.
    constexpr uint32_t LinksOfAWholeLine = 18;
    for (uint32_t i = 0; i < links; ++i) {
        uint8_t kept[ImailArea::LinkSize];
        uint8_t* p = shared || i < LinksOfAWholeLine
                         ? area.bytes + ImailArea::LinksOffset + ImailArea::LinkSize * i
                         : kept;
        base::StoreLe16(p, static_cast<uint16_t>(1 + rng.Below(4)));
        base::StoreLe16(p + 2, static_cast<uint16_t>(100 + rng.Below(900)));
        base::StoreLe16(p + 4, static_cast<uint16_t>(rng.Below(1000)));
        base::StoreLe16(p + 6, static_cast<uint16_t>(rng.Below(4) == 0 ? rng.Below(10) : 0));
    }
    return area;
}

// The later layouts' fields (docs/outputs.md), revision 5's after the seen-by AKAs 34 bytes
// further on.
struct LaterLayout {
    size_t size, shift;
};
constexpr LaterLayout Revision4 = {2194, 0}, Revision5 = {2228, 34};
constexpr size_t LaterTagSize = 51, LaterDescription = 51, LaterOrigin = 112, LaterGroup = 176;
constexpr size_t BaseType = 194, HudsonBoard = 195, BasePath = 196, Flags = 276, KeepDays = 280,
                 KeepMessages = 281, Links = 394, LinkSize = 9;

// The area of a later layout: the fields of the 674-byte area, then a base, a kind and
// flags of its own drawn from rng.
std::vector<uint8_t> LaterRecord(const ImailArea& area, const LaterLayout& layout, Random& rng,
                                 uint32_t index) {
    std::vector<uint8_t> r(layout.size, 0);
    const size_t s = layout.shift;
    std::string tag(convert::TextUpToZero(area.Tag()));
    if (rng.Below(15) == 0) tag += ".AND.A.LONGER.TAG.AS.LATER.IMAILS.HAVE";
    std::memcpy(r.data(), tag.data(), std::min(tag.size(), LaterTagSize - 1));
    std::memcpy(r.data() + LaterDescription, area.bytes + ImailArea::DescriptionOffset,
                ImailArea::DescriptionSize);
    std::memcpy(r.data() + LaterOrigin, area.bytes + ImailArea::OriginOffset, ImailArea::OriginSize);
    r[LaterGroup] = area.Group();
    const uint32_t kindDraw = rng.Below(30);
    const uint8_t kind = kindDraw == 0 ? 0x90 : kindDraw == 1 ? 0xA0 : 0x80;  // local, netmail, echomail
    const uint32_t baseDraw = rng.Below(10);
    uint8_t base = 0x03;  // Hudson
    if (area.Board() == 0)
        base = 0x0F;  // passthrough
    else if (baseDraw == 0)
        base = 0x01;  // *.MSG
    else if (baseDraw == 1)
        base = 0x02;  // Squish
    else if (baseDraw == 2)
        base = 0x04;  // JAM
    r[BaseType + s] = static_cast<uint8_t>(kind | base);
    r[HudsonBoard + s] = area.Board();
    if (base == 0x01 || base == 0x02 || base == 0x04) {
        const std::string path =
            std::string(base == 0x01 ? "C:\\MSG\\A" : "C:\\BASES\\A") + std::to_string(index);
        std::memcpy(r.data() + BasePath + s, path.data(), path.size());
    }
    r[Flags + s] = rng.Below(40) == 0 ? 0 : 0x01;  // now and then not active
    r[KeepDays + s] = area.KeepDays();
    base::StoreLe16(r.data() + KeepMessages + s, area.KeepMessages());
    for (size_t i = 0; i < area.LinksInUse(); ++i) {
        const convert::NodeAddress a = area.Link(i);
        uint8_t* p = r.data() + Links + s + LinkSize * i;
        base::StoreLe16(p, a.Zone);
        base::StoreLe16(p + 2, a.Net);
        base::StoreLe16(p + 4, a.Node);
        base::StoreLe16(p + 6, a.Point);
    }
    return r;
}

constexpr int ExitUsage = 64;
constexpr long MaxAreas = 1000000;

void Usage(std::FILE* to) {
    std::fprintf(to,
                 "Usage: make-sample-areas [--shared] FILE N [SEED]\n"
                 "       make-sample-areas [--shared] --format 1.60|1.70 FILE N [SEED]\n"
                 "Writes a generated IMAIL.AR of N areas (0 to %ld) into FILE; the same SEED (a\n"
                 "whole number, 1993 when left out) always gives the same file. A FILE whose\n"
                 "name begins with '-' is given as ./NAME. Each board 1 to 200 is named by one\n"
                 "area at most; --shared names some by two or more, as the runs warn of. The\n"
                 "records are 674 bytes long, or those of IMAIL 1.60 (2,194 bytes) or 1.70 to\n"
                 "1.80 (2,228 bytes) with --format.\n",
                 MaxAreas);
}

[[noreturn]] void UsageError(const std::string& message) {
    std::fprintf(stderr, "make-sample-areas: %s (see make-sample-areas --help)\n", message.c_str());
    std::exit(ExitUsage);
}

// A whole decimal number from 0 to high, or a usage error naming what it is.
unsigned long long ParseCount(const char* text, const char* what, unsigned long long high) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != '\0' || errno != 0 || v > high) {
        UsageError(std::string(what) + " is a whole number from 0 to " + std::to_string(high) + ", not '" +
                   text + "'");
    }
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        Usage(stdout);
        return 0;
    }
    // --shared first, then --format and its value; any other word that begins with '-' is an
    // option this tool does not have, not a file to make; a minus and a digit where a number
    // goes is a number out of range, said as such below.
    const bool shared = argc > 1 && std::strcmp(argv[1], "--shared") == 0;
    if (shared) {
        --argc;
        ++argv;
    }
    const LaterLayout* later = nullptr;
    if (argc > 1 && std::strcmp(argv[1], "--format") == 0) {
        if (argc < 3) UsageError("--format needs 1.60 or 1.70");
        if (std::strcmp(argv[2], "1.60") == 0)
            later = &Revision4;
        else if (std::strcmp(argv[2], "1.70") == 0)
            later = &Revision5;
        else
            UsageError(std::string("--format takes 1.60 or 1.70, not '") + argv[2] + "'");
        argv += 2;
        argc -= 2;
    }
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-') continue;
        const bool negativeNumber = i >= 2 && arg[1] >= '0' && arg[1] <= '9';
        if (!negativeNumber) UsageError(std::string("unknown option '") + arg + "'");
    }
    if (argc < 3 || argc > 4) UsageError("FILE and N are needed, SEED may follow");
    // Both numbers are checked before FILE is touched.
    const auto count = static_cast<long>(ParseCount(argv[2], "N", MaxAreas));
    Random rng{argc > 3 ? ParseCount(argv[3], "SEED", UINT64_MAX) : 1993};
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "make-sample-areas: cannot write %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    for (long i = 0; i < count; ++i) {
        const ImailArea area = MakeArea(rng, static_cast<uint32_t>(i), shared);
        const std::vector<uint8_t> record =
            later != nullptr ? LaterRecord(area, *later, rng, static_cast<uint32_t>(i))
                             : std::vector<uint8_t>(area.bytes, area.bytes + sizeof area.bytes);
        if (std::fwrite(record.data(), record.size(), 1, out) != 1) {
            std::fprintf(stderr, "make-sample-areas: cannot write %s\n", argv[1]);
            return 1;
        }
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
