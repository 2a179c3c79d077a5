// SPDX-License-Identifier: MIT
// The built keelswap over one fixed large board: a generated IMAIL.AR of 10,000 areas (fixed
// seed) with 64 odd areas among them, and old files of all four outputs. Its outputs, its standard output and
// its exit codes must stay byte for byte what they were when this test was written, whatever is done to the
// speed of the pass: the SHA-256 sums below were recorded then. A dry run before and after the
// real run is held to the same, its report with the board's directory written as DIR.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using testing_support::TempDir;
using Bytes = std::vector<uint8_t>;

constexpr int Areas = 10000;
constexpr int Seed = 7331;
constexpr size_t FolderRecord = 122, AreaSize = 674;

// Bytes that change from place to place and differ between files.
Bytes Pattern(size_t size, unsigned seed) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<uint8_t>((i * 13 + seed * 7 + i / 97) % 251 + 1);
    return b;
}

// An old FOLDER.SYS: the operator's own folders between board folders of boards 0 to 240
// (those above 200 have no slot and stay where they are, as other folders do).
Bytes OldFolderSys() {
    Bytes file;
    for (unsigned n = 0; n < 300; ++n) {
        Bytes f = Pattern(FolderRecord, n);
        if (n % 5 == 0) {
            f[0] = 'C';  // a path: one of the operator's own folders
        } else {
            f[0] = 0;
            const unsigned board = (n * 37) % 241;
            f[120] = static_cast<uint8_t>(board);
            f[121] = static_cast<uint8_t>(board >> 8);
            if (n % 7 == 0) f[65] = 0;  // an empty title: a slot not in use
        }
        file.insert(file.end(), f.begin(), f.end());
    }
    return file;
}

// Areas the generator never makes, appended to its file: texts with every byte value (the
// log's control characters and code page 437's upper half among them), tags and descriptions
// without their zero, boards above 200, groups outside A to Z, all 60 links.
Bytes OddAreas() {
    Bytes file;
    for (unsigned n = 0; n < 64; ++n) {
        Bytes a = Pattern(AreaSize, 500 + n);
        for (size_t i = 0; i < 82; ++i)
            a[i] = static_cast<uint8_t>((n * 82 + i) % 256);
        if (n % 4 == 1) a[21] = 0;  // an empty description: the board is named after the tag
        if (n % 8 == 3) a[5] = 0;
        a[82] = static_cast<uint8_t>(n % 3 == 0 ? 190 + n : n);
        a[83] = static_cast<uint8_t>(n % 2 == 0 ? 'A' + n % 26 : n * 3);
        if (n % 5 == 2) a[194] = a[195] = 0;  // no links at all
        file.insert(file.end(), a.begin(), a.end());
    }
    return file;
}

std::string OldAreasBbs() {
    std::string text = "\r\n; an old list\r\n";
    for (int i = 0; i < 500; ++i)
        text += std::to_string(i % 200 + 1) + "    OLD.AREA" + std::to_string(i) + "        1:2/3.0 \r\n";
    return text;
}

// Every output on, relative paths (the log names AREAS.BBS as configured), and group access
// that differs from group to group.
std::vector<std::string> Options() {
    std::vector<std::string> o = {"--configured",       "1",
                                  "--imail-ar",         "IMAIL.AR",
                                  "--messages-ra",      "on",
                                  "--messages-ra-path", "MESSAGES.RA",
                                  "--config-bbs",       "on",
                                  "--config-bbs-path",  "CONFIG.BBS",
                                  "--areas-bbs",        "on",
                                  "--areas-bbs-path",   "AREAS.BBS",
                                  "--folder-sys",       "on",
                                  "--folder-sys-path",  "FOLDER.SYS",
                                  "--default",          "read=5/1/2/3/4"};
    const char* kinds[] = {"read", "write", "sysop"};
    for (int g = 0; g < 26; g += 3) {
        for (int k = 0; k < 3; ++k) {
            o.push_back("--group");
            o.push_back(std::string(1, static_cast<char>('A' + g)) + ":" + kinds[k] + "=" +
                        std::to_string(100 * (k + 1) + g) + "/" + std::to_string(g + k) + "/" +
                        std::to_string(2 * g) + "/" + std::to_string(255 - g) + "/" + std::to_string(k));
        }
    }
    return o;
}

std::string Sha256(const std::string& path) {
    const auto r = testing_support::Run({"/usr/bin/sha256sum", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out.substr(0, 64);
}

std::string Sha256OfText(const TempDir& dir, const std::string& text) {
    const std::string path = dir.File("hashed.txt");
    testing_support::WriteText(path, text);
    return Sha256(path);
}

// The text with every occurrence of the board's directory written as DIR.
std::string WithDirNamed(std::string text, const std::string& dir) {
    for (size_t at = text.find(dir); at != std::string::npos; at = text.find(dir, at))
        text.replace(at, dir.size(), "DIR");
    return text;
}

// A dry run's output up to the warnings that follow its report: the sample's shared boards
// give some, listed as standard error lists them, which the recorded sums leave out.
std::string WithoutWarnings(const std::string& out) {
    const size_t at = out.find("\nWarnings:\n");
    EXPECT_NE(at, std::string::npos) << "the dry run lists the sample's warnings";
    return at == std::string::npos ? out : out.substr(0, at + 1);
}

TEST(GoldenBoardEndToEnd, TenThousandAreasGiveTheRecordedBytes) {
    TempDir dir;
    const std::string exe =
        testing_support::ConfiguredCopy(dir.Path(), Options(), testing_support::Paths::AsGiven);
    testing_support::MakeSampleAreas(dir.File("IMAIL.AR"), Areas, Seed);
    Bytes input = testing_support::ReadBytes(dir.File("IMAIL.AR"));
    const Bytes odd = OddAreas();
    input.insert(input.end(), odd.begin(), odd.end());
    testing_support::WriteBytes(dir.File("IMAIL.AR"), input);
    testing_support::WriteBytes(dir.File("MESSAGES.RA"), Pattern(25600, 1));
    testing_support::WriteBytes(dir.File("CONFIG.BBS"), Pattern(9711, 2));
    testing_support::WriteBytes(dir.File("FOLDER.SYS"), OldFolderSys());
    testing_support::WriteText(dir.File("AREAS.BBS"), OldAreasBbs());
    // The input itself, so that a change of the generator shows as such.
    EXPECT_EQ(Sha256(dir.File("IMAIL.AR")),
              "33c773f52bf8e20f14467742a2a9569bc966311d08282553af179500023107de");

    const auto before = testing_support::Run({exe, "--dry-run"}, dir.Path());
    EXPECT_EQ(before.exitCode, 0) << before.err;
    EXPECT_EQ(Sha256OfText(dir, WithDirNamed(WithoutWarnings(before.out), dir.Path())),
              "c616889edffcbc4510bdbcb82af7328d423f10cb0b5470aae6ee18e9a5a09722");

    const auto run = testing_support::Run({exe}, dir.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Sha256OfText(dir, run.out), "8c220a6bdc8201df228abfe20e4cab8a5a2226561ccba39639263ff0efbc6a56");
    EXPECT_EQ(Sha256(dir.File("MESSAGES.RA")),
              "819095f598bf25e710dd8bcc38c69887cacb315cc8993fce0f96d6b383a43e4d");
    EXPECT_EQ(Sha256(dir.File("CONFIG.BBS")),
              "a27c19b5d6dbb3ba424ce4df2d77be1967ee613b1b2b5bec04840ea1dc8a587f");
    EXPECT_EQ(Sha256(dir.File("FOLDER.SYS")),
              "2957393f1e84e0cd39ea5912b4967035815ea48902083d23f95839f41fe8e3f6");
    EXPECT_EQ(Sha256(dir.File("AREAS.BBS")),
              "57c34af9f8375fe0d68c0de8e6c78d0a679ade2d1d646b532cafefb2957c926b");

    const auto after = testing_support::Run({exe, "--dry-run"}, dir.Path());
    EXPECT_EQ(after.exitCode, 0) << after.err;
    EXPECT_EQ(Sha256OfText(dir, WithDirNamed(WithoutWarnings(after.out), dir.Path())),
              "6e0a6064b4e063ef19025008a7407c98fdd5725563b56bd64f53150d1d3e743f");
}

}  // namespace
