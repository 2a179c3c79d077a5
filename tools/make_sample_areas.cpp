// SPDX-License-Identifier: MIT
// make-sample-areas: writes a realistic IMAIL.AR of N areas for the demo, the tests and the
// benchmarks. The same seed always gives the same file.
//
//   make-sample-areas [--shared] FILE N [SEED]
//
// A development tool: it is not installed.
//
// Areas get echo tags and descriptions, boards 1 to 200 each named once (a few areas, and
// every area after the 200th, with no board), groups A to Z, origin lines, keep limits and 0
// to 60 linked nodes, so that a run over it gives no warning. With --shared, boards 0 to 200
// with some repeats, which the runs warn of: the file the tests and benchmarks are made of.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
    for (uint32_t i = 0; i < links; ++i) {
        uint8_t* p = area.bytes + ImailArea::LinksOffset + ImailArea::LinkSize * i;
        base::StoreLe16(p, static_cast<uint16_t>(1 + rng.Below(4)));
        base::StoreLe16(p + 2, static_cast<uint16_t>(100 + rng.Below(900)));
        base::StoreLe16(p + 4, static_cast<uint16_t>(rng.Below(1000)));
        base::StoreLe16(p + 6, static_cast<uint16_t>(rng.Below(4) == 0 ? rng.Below(10) : 0));
    }
    return area;
}

constexpr int ExitUsage = 64;
constexpr long MaxAreas = 1000000;

void Usage(std::FILE* to) {
    std::fprintf(to,
                 "Usage: make-sample-areas [--shared] FILE N [SEED]\n"
                 "Writes a generated IMAIL.AR of N areas (0 to %ld) into FILE; the same SEED (a\n"
                 "whole number, 1993 when left out) always gives the same file. A FILE whose\n"
                 "name begins with '-' is given as ./NAME. Each board 1 to 200 is named by one\n"
                 "area at most; --shared names some by two or more, as the runs warn of.\n",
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
    // --shared first; any other word that begins with '-' is an option this tool does not
    // have, not a file to make; a minus and a digit where a number goes is a number out of
    // range, said as such below.
    const bool shared = argc > 1 && std::strcmp(argv[1], "--shared") == 0;
    if (shared) {
        --argc;
        ++argv;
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
        if (std::fwrite(area.bytes, sizeof area.bytes, 1, out) != 1) {
            std::fprintf(stderr, "make-sample-areas: cannot write %s\n", argv[1]);
            return 1;
        }
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
