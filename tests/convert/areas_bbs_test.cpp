// SPDX-License-Identifier: MIT
// AREAS.BBS: the line of an area, the first two lines, and when the new file takes the old
// one's place.
#include "convert/areas_bbs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "convert/log_sink.h"
#include "convert/output_run.h"
#include "support/imail_fixtures.h"

namespace {

using convert::ImailLayout;
using convert::NodeAddress;
using output_test::AreaSpec;
using output_test::MakeArea;
using output_test::OutputRun;
using testing_support::ReadText;

// Holds exactly two line feeds, one ending the empty first line and one ending the heading. The
// line counts of the comparison tests below start from 2 for that reason. The double blank after
// the program's name and the blank before the last CR LF are part of the bytes compared.
const std::string Head = "\r\n; This AREAS.BBS was automatically created by KEELSWAP  by Brenvald \r\n";

// The expected texts fix the columns: the board number, or P for board 0, is padded to five, the
// tag to twenty with one blank after it, so the first node starts after 26 characters. Each node
// is followed by a blank, the last one too, and the line carries no CR LF of its own. "12" gets
// three blanks and "FIDO.TEST" twelve.
TEST(AreasLine, TableOfCases) {
    // The four numbers are printed as zone:net/node.point, so {1, 234, 6, 1} becomes 1:234/6.1,
    // and a point of 0 is still written out.
    const std::vector<NodeAddress> two = {{1, 234, 5, 0}, {1, 234, 6, 1}};
    // None of these sixty entries has zone 0, so the list has no end mark and the reading has to
    // stop by count. The node number runs from 0 to 59, which makes a dropped or repeated entry
    // show in the text.
    std::vector<NodeAddress> sixty;
    for (uint16_t i = 0; i < 60; ++i)
        sixty.push_back({2, 100, i, 0});
    std::string sixtyText;
    for (int i = 0; i < 60; ++i)
        sixtyText += "2:100/" + std::to_string(i) + ".0 ";
    const struct {
        const char* what;
        AreaSpec area;
        std::string line;
    } cases[] = {
        {"the example", AreaSpec(12, "FIDO.TEST", "", 'A', "", 0, 0, two),
         "12   FIDO.TEST            1:234/5.0 1:234/6.1 "},
        {"board 0", AreaSpec(0, "NO.BOARD"), "P    NO.BOARD             "},
        {"board 7", AreaSpec(7, "T"), "7    T                    "},
        {"board 200", AreaSpec(200, "T"), "200  T                    "},
        {"board 255", AreaSpec(255, "T"), "255  T                    "},
        {"largest numbers", AreaSpec(1, "T", "", 'A', "", 0, 0, {{65535, 65535, 65535, 65535}}),
         "1    T                    65535:65535/65535.65535 "},
        {"numbers of every digit count",
         AreaSpec(1, "T", "", 'A', "", 0, 0, {{9, 10, 99, 0}, {100, 999, 1000, 9999}, {10000, 65534, 1, 7}}),
         "1    T                    9:10/99.0 100:999/1000.9999 10000:65534/1.7 "},
        {"tag of 20 then one blank", AreaSpec(1, std::string(20, 't'), "", 'A', "", 0, 0, {{1, 2, 3, 0}}),
         "1    " + std::string(20, 't') + " 1:2/3.0 "},
        {"tag of 21 without zero, a blank before the nodes",
         AreaSpec(1, std::string(21, 't'), "", 'A', "", 0, 0, {{1, 2, 3, 0}}),
         "1    " + std::string(21, 't') + " 1:2/3.0 "},
        {"tag of 21 without nodes", AreaSpec(1, std::string(21, 't')), "1    " + std::string(21, 't')},
        {"tag ends at its zero", AreaSpec(1, std::string("AB\0CD", 5)), "1    AB                   "},
        {"list ends at the first zone 0",
         AreaSpec(1, "T", "", 'A', "", 0, 0, {{1, 2, 3, 4}, {0, 9, 9, 9}, {1, 5, 5, 5}}),
         "1    T                    1:2/3.4 "},
        {"sixty links, no end entry", AreaSpec(1, "T", "", 'A', "", 0, 0, sixty),
         "1    T                    " + sixtyText},
    };
    // One string serves all cases without being cleared here, so MakeAreasLine has to replace what
    // the case before left in it. If it appended, the second case would already fail.
    std::string line;
    for (const auto& c : cases) {
        convert::MakeAreasLine(MakeArea(c.area), line);
        EXPECT_EQ(line, c.line) << c.what;
    }
}

// Both areas have board 3, so the expected text also shows that areas sharing a board are neither
// merged nor dropped: each gets its line, in the order of IMAIL.AR.
TEST(AreasBbsRun, LinesInFileOrderWithCrLfAndNothingAfterTheLast) {
    OutputRun run(output_test::AreasBbs);
    run.WriteAreas(
        {MakeArea(AreaSpec(3, "ONE")), MakeArea(AreaSpec(3, "TWO", "", 'A', "", 0, 0, {{1, 2, 3, 0}}))});
    testing_support::WriteText(run.File("AREAS.BBS"),
                               "old list that is longer than the new one will be ...........");
    ASSERT_EQ(run.Run(), 0) << run.place;
    EXPECT_EQ(ReadText(run.File("AREAS.BBS")),
              Head + "3    ONE                  \r\n3    TWO                  1:2/3.0 \r\n");
    // The log line stands between the heading and the first area.
    const auto at =
        std::find(run.log.begin(), run.log.end(), " \xFE Writing areas to " + run.File("AREAS.BBS"));
    // Has to stop the test when the line is missing, because the next two checks read the entries
    // on either side of it.
    ASSERT_NE(at, run.log.end());
    EXPECT_EQ(*(at - 1), " \xFE Reading area configuration from IMAIL.AR");
    // A result of 0 from rfind started at position 0 means that the entry begins with this text;
    // what follows "Processing" is not compared.
    EXPECT_EQ((at + 1)->rfind(" \xFE Processing ", 0), 0u);
}

// A mail program that cuts IMAIL.AR to nothing while it rewrites it must not empty the list
// the tosser routes by: an IMAIL.AR of no areas is refused, and nothing is begun.
TEST(AreasBbsRun, EmptyImailArIsRefusedAndTheOldListStays) {
    OutputRun run(output_test::AreasBbs);
    run.WriteAreas({});
    testing_support::WriteText(run.File("AREAS.BBS"), "old\r\n");
    // Taken before the run, so that a temporary or half-made file left behind by the refusal would
    // show as a difference in the names.
    const auto before = testing_support::ListDir(run.Dir());
    EXPECT_EQ(run.Run(), 66);
    EXPECT_EQ(run.place, "");
    EXPECT_EQ(ReadText(run.File("AREAS.BBS")), "old\r\n");
    EXPECT_EQ(testing_support::ListDir(run.Dir()), before);
    // The whole log is compared, not just its last entry: the run ends after announcing the
    // reading, and no "Writing areas to" line may appear for a list that was never begun.
    EXPECT_EQ(run.log, std::vector<std::string>{" \xFE Reading area configuration from IMAIL.AR"});
}

TEST(AreasBbsRun, AnIncompleteImailArLeavesTheOldListUntouched) {
    OutputRun run(output_test::AreasBbs | output_test::MessagesRa);
    std::vector<convert::ImailArea> areas(3, MakeArea(AreaSpec(1, "T")));
    run.WriteAreas(areas);
    // Leaves two whole records of 674 bytes and the first 100 bytes of the third, 1,448 in all.
    // The file is therefore not empty, and its fault lies behind two areas that can be read,
    // unlike the refusal with 66 above.
    ASSERT_EQ(::truncate(run.File("IMAIL.AR").c_str(), 674 * 2 + 100), 0);
    testing_support::WriteText(run.File("AREAS.BBS"), "old\r\n");
    EXPECT_EQ(run.Run(), 100);
    EXPECT_EQ(run.place, "ConvertAreas");
    EXPECT_EQ(ReadText(run.File("AREAS.BBS")), "old\r\n");
    // MESSAGES.RA output is switched on as well, so this listing shows that neither output leaves
    // a new or temporary file behind when the pass breaks off.
    EXPECT_EQ(testing_support::ListDir(run.Dir()), (std::vector<std::string>{"AREAS.BBS", "IMAIL.AR"}));
}

// All the obstacles are set up for every case, and the path alone chooses which one the run meets.
// A missing or unusable directory gives 3; a target that exists but may not be written as a file
// gives 5.
TEST(AreasBbsRun, AListThatCannotBeCreatedStopsBeforeTheFirstArea) {
    const struct {
        const char* what;
        std::string path;  // in the run's directory
        int error;
    } cases[] = {
        {"missing directory", "NOWHERE/AREAS.BBS", 3},
        {"a file as directory", "IMAIL.AR/AREAS.BBS", 3},
        {"read-only file", "AREAS.BBS", 5},
        {"a directory", "SUB", 5},
    };
    for (const auto& c : cases) {
        OutputRun run(output_test::AreasBbs | output_test::MessagesRa);
        run.WriteAreas({MakeArea(AreaSpec(1, "T"))});
        testing_support::WriteText(run.File("AREAS.BBS"), "old\r\n");
        // The directory itself stays writable, so in the read-only case the refusal has to come
        // from the mode of the old list, not from being unable to create a file beside it.
        ASSERT_EQ(::chmod(run.File("AREAS.BBS").c_str(), 0444), 0);
        ASSERT_EQ(::mkdir(run.File("SUB").c_str(), 0755), 0);
        run.settings.AreasBbsPath.Set(run.File(c.path));
        const auto before = testing_support::ListDir(run.Dir());
        EXPECT_EQ(run.Run(), c.error) << c.what;
        EXPECT_EQ(run.place, "StartAreasBbs") << c.what;
        ASSERT_FALSE(run.log.empty());
        // The last log entry is still the one about reading, so the stop comes before both the
        // "Writing areas to" line and the first "Processing" line.
        EXPECT_EQ(run.log.back(), " \xFE Reading area configuration from IMAIL.AR") << c.what;
        EXPECT_EQ(testing_support::ListDir(run.Dir()), before) << c.what;
        EXPECT_EQ(ReadText(run.File("AREAS.BBS")), "old\r\n") << c.what;
    }
}

// The log lines of a pass, kept.
struct KeptLog final : convert::LogSink {
    // Makes a string of its own from the view, so the kept lines do not depend on how long the
    // caller's text lives.
    void Line(std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

// A dry run's comparison of the new list with the old one, on a writer of its own: only the
// same bytes, no more and no fewer, are "the same"; the old file is only read.
TEST(AreasBbsComparison, SameOnlyForExactlyTheOldBytes) {
    const std::vector<convert::ImailArea> areas = {
        MakeArea(AreaSpec(3, "ONE")), MakeArea(AreaSpec(4, "TWO", "", 'A', "", 0, 0, {{1, 2, 3, 0}}))};
    // Has to be kept in step with the areas above: it is the complete file they produce, heading
    // included, and the old files of the cases are derived from it.
    const std::string made = Head + "3    ONE                  \r\n4    TWO                  1:2/3.0 \r\n";
    std::string otherByte = made;
    // The text ends in a blank, CR and LF, so this is the blank after 1:2/3.0. The length stays
    // the same and everything before it matches, so a comparison by size, or one that stops before
    // the last line, would miss it.
    otherByte[made.size() - 3] = '~';
    const struct {
        const char* what;
        bool exists;  // an old file is there, holding old
        std::string old;
        bool same;
    } cases[] = {
        {"the same bytes", true, made, true},
        {"no old file", false, "", false},
        {"one byte more", true, made + "x", false},
        {"one byte fewer", true, made.substr(0, made.size() - 1), false},
        {"one byte other", true, otherByte, false},
        {"an empty old file", true, "", false},
    };
    for (const auto& c : cases) {
        OutputRun run(output_test::AreasBbs);
        // Without an old file the directory stays empty, and the listing taken next then also
        // proves that the comparison creates none.
        if (c.exists) testing_support::WriteText(run.File("AREAS.BBS"), c.old);
        const auto before = testing_support::ListDir(run.Dir());

        KeptLog log;
        convert::AreasBbsFile file;
        // Has to come before StartAreasBbs, which in this mode logs "Comparing areas with" and
        // leaves the disk alone. The lines follow, and the results are read after CloseAreasBbs,
        // when the whole new list has been seen.
        convert::CompareAreasBbsInstead(file);
        convert::StartAreasBbs(file, run.settings.AreasBbsPath.Get(), log);
        for (const auto& area : areas)
            convert::WriteAreasLine(file, area);
        convert::CloseAreasBbs(file);

        EXPECT_EQ(file.compared.oldExists, c.exists) << c.what;
        EXPECT_EQ(file.compared.same, c.same) << c.what;
        // Two lines of heading and one for each of the two areas. The count is the same in every
        // case, so it may not stop at the first difference or depend on an old file being there.
        EXPECT_EQ(file.compared.lines, 4u) << c.what;
        EXPECT_EQ(log.lines, std::vector<std::string>{" \xFE Comparing areas with " + run.File("AREAS.BBS")})
            << c.what;
        EXPECT_EQ(testing_support::ListDir(run.Dir()), before) << c.what;
        if (c.exists) {
            EXPECT_EQ(ReadText(run.File("AREAS.BBS")), c.old) << c.what;
        }
    }
}

// The pass's count of lines is that of the file's line feeds: a tag or a base path may hold
// one of its own, wherever it stands in the field (in any word of it, its last byte), and
// only the bytes that the line takes count (not those after the tag's zero).
TEST(AreasBbsComparison, LinesAreTheLineFeedsOfTheFileWhereverTagsHoldThem) {
    namespace fx = testing_support;
    const auto tag = [](std::string text) {
        fx::FixtureArea a;
        a.tag = std::move(text);
        return a;
    };
    const auto jam = [](std::string path) {
        fx::FixtureArea a;
        a.tag = "JAM.AREA";
        // With a JAM base the path becomes part of the area's line, which is how a line feed in
        // the path gets into the count.
        a.baseType = fx::JamBase | fx::Echomail;
        a.path = std::move(path);
        return a;
    };
    const struct {
        const char* what;
        ImailLayout layout;
        fx::FixtureArea area;
        // A tag of 21 line feeds gives 21 + 1 = 22. In "ABCDEFG\nHIJKLMN\nOP" the line feeds are
        // the last bytes of the first two groups of eight, giving 2 + 1 = 3.
        size_t lineFeeds;  // of the area's line, its end's included
    } cases[] = {
        {"none", ImailLayout::Record674, tag("ECHO.TEST"), 1},
        {"the first byte", ImailLayout::Record674, tag("\nECHO"), 2},
        {"the ends of the first two words", ImailLayout::Record674, tag("ABCDEFG\nHIJKLMN\nOP"), 3},
        {"every byte of a tag of 21", ImailLayout::Record674, tag(std::string(21, '\n')), 22},
        {"the last byte of 21, no zero", ImailLayout::Record674, tag(std::string(20, 'T') + "\n"), 2},
        {"after the zero", ImailLayout::Record674, tag(std::string("AB\0\n\n", 5)), 1},
        {"a later tag's last byte of 51", ImailLayout::Revision5, tag(std::string(50, 'T') + "\n"), 2},
        {"a later tag's bytes after its zero", ImailLayout::Revision4,
         tag(std::string("T\0", 2) + std::string(40, '\n')), 1},
        {"a base path's", ImailLayout::Revision5, jam("/bbs/jam/\n/one\n"), 3},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> record = fx::ImailRecord(c.layout, c.area);
        const convert::Area area = convert::Area::Read(c.layout, record.data());
        std::string line;
        convert::MakeAreasLine(area, line);
        // Checks the table against the line as really made before the counter is tested with it.
        // The made line lacks its CR LF, hence the 1 added.
        ASSERT_EQ(static_cast<size_t>(std::count(line.begin(), line.end(), '\n')) + 1, c.lineFeeds) << c.what;

        OutputRun run(output_test::AreasBbs);
        KeptLog log;
        convert::AreasBbsFile file;
        convert::CompareAreasBbsInstead(file);
        convert::StartAreasBbs(file, run.settings.AreasBbsPath.Get(), log);
        convert::WriteAreasLine(file, area);
        convert::CloseAreasBbs(file);
        // The 2 stands for the heading, so the tag of 21 line feeds has to give 24.
        EXPECT_EQ(file.compared.lines, 2 + c.lineFeeds) << c.what;
    }
}

// Once the comparison has found the old file different, a line is only measured: its length
// (for the warning of a long line) and its line feeds must be those of the line as it is made,
// for every field that the line's length depends on.
TEST(AreasBbsComparison, AMeasuredLineIsAsLongAsTheMadeOne) {
    namespace fx = testing_support;
    const auto area = [](uint8_t board, std::string tag, std::vector<fx::FixtureLink> links = {}) {
        fx::FixtureArea a;
        a.board = board;
        a.tag = std::move(tag);
        a.links = std::move(links);
        return a;
    };
    const auto based = [](uint8_t type, std::string path, std::string tag) {
        fx::FixtureArea a;
        a.tag = std::move(tag);
        a.baseType = type;
        a.path = std::move(path);
        a.links = {{2, 5020, 1, 0}};
        return a;
    };
    // The numbers have from one to five digits. The first three nodes take 10, 18 and 20
    // characters with their blanks; the entry with zone 0 ends the list, so the last one must add
    // nothing. On board 200 with the tag ECHO the line measures 26 + 48 = 74.
    const std::vector<fx::FixtureLink> mixed = {
        {9, 10, 99, 0}, {100, 999, 1000, 9999}, {10000, 65535, 1, 65535}, {0, 1, 1, 1}, {1, 1, 1, 1}};
    // The two links differ in node number and in the fifth value, which the second leaves at its
    // default, so one line covers both kinds side by side.
    const std::vector<fx::FixtureLink> denied = {{1, 2, 3, 0, 0x08}, {1, 2, 4, 0}};
    const struct {
        const char* what;
        ImailLayout layout;
        fx::FixtureArea area;
    } cases[] = {
        {"board 7, no links", ImailLayout::Record674, area(7, "T")},
        {"board 0, passed through", ImailLayout::Record674, area(0, "PASS")},
        {"board 200, numbers of every length, list ended by zone 0", ImailLayout::Record674,
         area(200, "ECHO", mixed)},
        {"tag of 20", ImailLayout::Record674, area(1, std::string(20, 't'), {{1, 2, 3, 0}})},
        {"tag of 21, a blank before the links", ImailLayout::Record674,
         area(1, std::string(21, 't'), {{1, 2, 3, 0}})},
        {"tag of 21 ending in a blank", ImailLayout::Record674,
         area(1, std::string(20, 't') + " ", {{1, 2, 3, 0}})},
        {"tag of 21 without links", ImailLayout::Record674, area(1, std::string(21, 't'))},
        {"empty tag", ImailLayout::Record674, area(1, "", {{1, 2, 3, 0}})},
        {"line feeds in the tag", ImailLayout::Record674, area(1, "A\nB\n", {{1, 2, 3, 0}})},
        {"a later tag of 21", ImailLayout::Revision4, area(1, std::string(21, 't'), {{1, 2, 3, 0}})},
        {"a later tag of 51", ImailLayout::Revision5, area(1, std::string(51, 't'), {{1, 2, 3, 0}})},
        {"a later tag of 51 ending in a blank", ImailLayout::Revision5,
         area(1, std::string(50, 't') + " ", {{1, 2, 3, 0}})},
        {"a denied link", ImailLayout::Revision5, area(1, "ECHO", denied)},
        {"a short JAM path", ImailLayout::Revision5, based(fx::JamBase | fx::Echomail, "/j", "JAM")},
        {"a long Squish path", ImailLayout::Revision5,
         based(fx::SquishBase | fx::Echomail, "/bbs/squish/" + std::string(60, 'p'), "SQ")},
        {"a path of four, no mark", ImailLayout::Revision4, based(fx::MsgBase | fx::Echomail, "/m/a", "MSG")},
        {"a path holding a line feed", ImailLayout::Revision5,
         based(fx::JamBase | fx::Echomail, "/a\nb", "J")},
        {"a Hudson area of a later layout", ImailLayout::Revision5, area(12, "HUDSON", mixed)},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> record = fx::ImailRecord(c.layout, c.area);
        const convert::Area made = convert::Area::Read(c.layout, record.data());
        std::string line;
        convert::MakeAreasLine(made, line);
        // The heading's two, those inside the line, and the one that ends it.
        const size_t lines = 2 + static_cast<size_t>(std::count(line.begin(), line.end(), '\n')) + 1;
        // The old file the same (the line made and compared) and one other from its first byte.
        for (const std::string& old : {Head + line + "\r\n", std::string("x")}) {
            OutputRun run(output_test::AreasBbs);
            testing_support::WriteText(run.File("AREAS.BBS"), old);
            KeptLog log;
            convert::AreasBbsFile file;
            convert::CompareAreasBbsInstead(file);
            convert::StartAreasBbs(file, run.settings.AreasBbsPath.Get(), log);
            // The returned length leaves out the CR LF and has to be equal for both old files.
            // With "x" the heading's first byte already differs, so this line goes through the
            // measuring path; with the matching file it is made and compared.
            EXPECT_EQ(convert::WriteAreasLine(file, made), line.size()) << c.what << ", old " << old.size();
            convert::CloseAreasBbs(file);
            // Tells the two old files apart by size: "x" is one byte long, and the matching file
            // holds at least the heading.
            EXPECT_EQ(file.compared.same, old.size() > 1) << c.what;
            EXPECT_EQ(file.compared.lines, lines) << c.what << ", old " << old.size();
        }
    }
}

}  // namespace
