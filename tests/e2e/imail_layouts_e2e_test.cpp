// SPDX-License-Identifier: MIT
// The built keelswap over an IMAIL.AR of IMAIL 1.60 whose areas the board's other programs
// would misread: one warning of each kind, the same outputs as if nothing were warned of, and
// --strict stopping with 65 before anything is written. The dry run names the layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/imail_fixtures.h"
#include "support/test_support.h"

namespace {

using testing_support::FixtureArea;
using testing_support::ListDir;
using testing_support::ReadBytes;
using testing_support::ReadText;
using testing_support::TempDir;

// Every path is absolute below the given directory, so the program reads its input and writes both
// outputs where the test looks for them. Only MESSAGES.RA and AREAS.BBS are switched on here, and
// the test reads back those two after the plain run.
std::vector<std::string> Options(const std::string& dir) {
    return {"--configured", "1", "--imail-ar", dir + "/IMAIL.AR", "--messages-ra", "on", "--messages-ra-path",
            dir + "/MESSAGES.RA", "--areas-bbs", "on", "--areas-bbs-path", dir + "/AREAS.BBS",
            // A sysop level of its own, so that the misreadings are all there is to warn of.
            "--default", "sysop=100", "--groups-from-default"};
}

// The first area is a plain one that should pass unremarked, and the others each carry a single
// oddity. The order matters: the warnings name the first area of their kind, and AREAS.BBS is
// expected to list the areas in this order.
std::vector<FixtureArea> MisreadAreas() {
    std::vector<FixtureArea> areas(7);
    areas[0].tag = "GOOD.ONE";
    areas[0].description = "A good area";
    areas[0].links = {{1, 2, 3, 0}};
    areas[1].tag = "BLANKS";
    areas[1].description = "     ";  // a name of nothing
    areas[1].board = 2;
    areas[2].tag = "SEMI;COLON";  // a comment for the most common reader
    areas[2].description = "Semicolon";
    areas[2].board = 3;
    areas[3].tag = "MANY.LINKS";
    areas[3].description = "Forty links";
    areas[3].board = 4;
    // The node numbers run from 1000 to 1039, so each link prints at the same width and the line
    // length expected in the warning can be worked out.
    for (uint16_t i = 0; i < 40; ++i)
        areas[3].links.push_back({2, 250, static_cast<uint16_t>(1000 + i), 0});
    areas[4].tag = "NO.BOARD";
    areas[4].description = "Hudson without a board";
    areas[4].board = 0;
    areas[5].tag = "DIGIT.PATH";  // a *.MSG path that begins with a digit
    areas[5].baseType = testing_support::MsgBase | testing_support::Echomail;
    areas[5].path = "1MSG";
    // An inactive area is counted as skipped in the reports and adds nothing to the four warnings.
    areas[6].tag = "ASLEEP";
    areas[6].active = false;
    return areas;
}

// Keeps the order of the lines and drops the prefix, so that a test can compare whole messages by
// index. Text after the last line end is not looked at.
std::vector<std::string> WarningLines(const std::string& err) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = err.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = err.substr(start, end - start);
        // 19 is the length of the prefix just matched; the two must change together.
        if (line.rfind("keelswap: warning: ", 0) == 0) lines.push_back(line.substr(19));
    }
    return lines;
}

TEST(ImailLayoutsEndToEnd, MisreadAreasWarnOnceEachAndStrictWritesNothing) {
    TempDir dir;
    const std::string exe = testing_support::ConfiguredCopy(dir.Path(), Options(dir.Path()));
    // The layout chosen here is what the later checks expect to see named as 1.60 with records of
    // 2194 bytes.
    testing_support::WriteBytes(dir.File("IMAIL.AR"),
                                testing_support::ImailAr(convert::ImailLayout::Revision4, MisreadAreas()));
    testing_support::WriteBytes(dir.File("IMAIL.CF"),
                                testing_support::ImailCfFor(convert::ImailLayout::Revision4));

    // This run comes first because the listing below proves that nothing was written only while no
    // other run has made the outputs.
    const auto strict = testing_support::Run({exe, "--strict"}, dir.Path());
    EXPECT_EQ(strict.exitCode, 65) << strict.err;
    EXPECT_EQ(WarningLines(strict.err).size(), 4u) << strict.err;
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"IMAIL.AR", "IMAIL.CF", "keelswap"}));

    const auto dry = testing_support::Run({exe, "--dry-run"}, dir.Path());
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_NE(
        dry.out.find("\n  IMAIL.AR: IMAIL 1.60 (structure revision 4, 2,194-byte records); 1 area skipped: "
                     "inactive or deleted\n"),
        std::string::npos)
        << dry.out;

    // The JSON report gives the record size as a bare number, where the text report groups its
    // digits. The closing brace in the pattern also pins it as the last member of its object.
    const auto json = testing_support::Run({exe, "--dry-run", "--json"}, dir.Path());
    EXPECT_NE(json.out.find("\"areasSkipped\":1,"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"layout\":\"1.60\","), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"recordSize\":2194}"), std::string::npos) << json.out;

    // Without --strict the same four warnings leave the exit code at 0.
    const auto run = testing_support::Run({exe}, dir.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(
        run.out.find(
            " \xE2\x96\xA0 Reading area configuration from IMAIL.AR\n \xE2\x96\xA0 IMAIL.AR: IMAIL 1.60 "
            "(structure revision 4, 2,194-byte records)\n"),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(" \xE2\x96\xA0 1 area skipped: inactive or deleted\n"), std::string::npos)
        << run.out;
    // Compared by index, so the order of the kinds is fixed too; it is not the order of the areas.
    const std::vector<std::string> warnings = WarningLines(run.err);
    ASSERT_EQ(warnings.size(), 4u) << run.err;
    EXPECT_EQ(
        warnings[0],
        "1 area (the first NO.BOARD, on board 0) of a Hudson base on a board outside 1 to 200: it gets no "
        "board, no folder and no AREAS.BBS line either [bad-board]");
    EXPECT_EQ(warnings[1],
              "board 2 gets an empty name (a description of blanks only, or no description and no tag): the "
              "readers "
              "of MESSAGES.RA, CONFIG.BBS and FOLDER.SYS skip such a board [empty-name]");
    // The two areas are SEMI;COLON, for its tag, and DIGIT.PATH, whose line starts with 1MSG and
    // so looks like one for board 1.
    EXPECT_EQ(
        warnings[2],
        "2 areas (the first SEMI;COLON) with a blank, \";\", \"!\" or a control character in the tag or base "
        "path, or a *.MSG path that begins as a comment or another base does: AREAS.BBS readers cut, skip or "
        "misread such a line [tag-chars]");
    // 546 is 26 characters up to the end of the padded tag plus 40 links of 13, such as
    // "2:250/1000.0 " with its blank; the line end is not counted.
    EXPECT_EQ(
        warnings[3],
        "1 AREAS.BBS line is longer than 254 characters (the first, MANY.LINKS, 546): common readers cut "
        "lines there [long-line]");

    // The outputs as written without a word of warning: the lines whole, the empty name kept.
    std::string links;
    for (int i = 0; i < 40; ++i)
        links += "2:250/" + std::to_string(1000 + i) + ".0 ";
    // NO.BOARD and ASLEEP have no line.
    EXPECT_EQ(ReadText(dir.File("AREAS.BBS")),
              "\r\n; This AREAS.BBS was automatically created by KEELSWAP  by Brenvald \r\n"
              "1    GOOD.ONE             1:2/3.0 \r\n"
              "2    BLANKS               \r\n"
              "3    SEMI;COLON           \r\n"
              "4    MANY.LINKS           " +
                  links +
                  "\r\n"
                  "1MSG DIGIT.PATH           \r\n");
    const std::vector<uint8_t> ra = ReadBytes(dir.File("MESSAGES.RA"));
    // 200 boards of 128 bytes each, so board n starts at (n - 1) * 128.
    ASSERT_EQ(ra.size(), 25600u);
    EXPECT_EQ(ra[128], 0);  // board 2: a name of length 0
    // Board 3 starts at 256 with its length byte, and the nine letters of the name follow from
    // 257.
    EXPECT_EQ(std::string(ra.begin() + 257, ra.begin() + 257 + 9), "Semicolon");
}

}  // namespace
