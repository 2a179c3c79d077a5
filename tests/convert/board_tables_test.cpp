// SPDX-License-Identifier: MIT
// MESSAGES.RA and CONFIG.BBS: every byte of a board as an area makes it, the untouched boards
// and settings kept byte for byte, and the old files that cannot be used.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "convert/board_fields.h"
#include "convert/config_bbs.h"
#include "convert/messages_ra.h"
#include "convert/output_run.h"
#include "host/files/file_failure.h"

namespace {

using convert::ImailArea;
using output_test::AreaSpec;
using output_test::MakeArea;
using output_test::OutputRun;
using output_test::Pattern;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

// Checks the two board tables, MESSAGES.RA and CONFIG.BBS, byte by byte. The helpers build the
// expected record of a board by hand, without the converter's own structures, so a shifted or
// swapped field shows up as a difference. The first tests compare single records; the later ones
// run the conversion over a patterned old file, lay the expected records over a copy of that
// pattern and compare the two. The last tests cover old files of the wrong size, read-only files
// and permission bits. Here, 200 records of 128 bytes give 25600.
constexpr size_t RaSize = 25600, RaRecord = 128;
// The settings take the first 1911 bytes and 200 records of 39 bytes follow: 1911 + 7800 = 9711.
constexpr size_t QbbsSize = 9711, QbbsRecord = 39, QbbsBoards = 1911;

// The group access that OutputRun configures, as the 18 bytes of a board.
std::vector<uint8_t> AccessBytes(char group) {
    // A becomes 1, B becomes 2 and Z becomes 26.
    const int g = group - 64;
    // Group B gives the levels 200, 201 and 202. From C on the level passes 255, so a wrong byte
    // order would show as well.
    const auto level = static_cast<uint16_t>(100 * g);
    std::vector<uint8_t> out;
    const uint8_t tails[3][3] = {{0x11, 0x22, 0x33}, {0x44, 0x55, 0x66}, {0x77, 0x88, 0x99}};
    for (int k = 0; k < 3; ++k) {
        const auto v = static_cast<uint16_t>(level + k);
        // Six bytes per access, the level with its low byte first. For group B the first six are
        // C8 00 02 11 22 33.
        out.insert(out.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(g),
                               tails[k][0], tails[k][1], tails[k][2]});
    }
    return out;
}

// A counted text of capacity n as it stands in a fresh record: length, text, zeros.
std::vector<uint8_t> Counted(const std::string& text, size_t capacity) {
    // The text must already be cut to the capacity, since the copy below does not check it. "D"
    // with capacity 40 gives 41 bytes: 1, the letter and 39 zeros.
    std::vector<uint8_t> out(capacity + 1, 0);
    out[0] = static_cast<uint8_t>(text.size());
    std::memcpy(out.data() + 1, text.data(), text.size());
    return out;
}

std::vector<uint8_t> ExpectedRaBoard(const std::string& name, const std::string& origin, char group,
                                     uint8_t days, uint16_t kept) {
    std::vector<uint8_t> b = Counted(name, 40);
    // The days stand twice and the message count has its low byte first, so 500 is F4 01. With 41
    // bytes of name, these 7, 18 of access, 61 of origin and the closing zero, the record comes to
    // 128.
    b.insert(b.end(), {2, 2, 3, days, days, static_cast<uint8_t>(kept), static_cast<uint8_t>(kept >> 8)});
    const auto access = AccessBytes(group);
    b.insert(b.end(), access.begin(), access.end());
    const auto text = Counted(origin, 60);
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    return b;
}

std::vector<uint8_t> ExpectedQbbsBoard(const std::string& name, char group) {
    std::vector<uint8_t> b = Counted(name, 16);
    // 17 bytes of name, these 4 and 18 of access make 39. Of an area's values only the name and
    // the group reach this record.
    b.insert(b.end(), {3, 2, 1, 0});
    const auto access = AccessBytes(group);
    b.insert(b.end(), access.begin(), access.end());
    return b;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t offset, size_t size) {
    // Offset plus size must lie within the bytes; callers check the file's size first.
    return {bytes.begin() + static_cast<long>(offset), bytes.begin() + static_cast<long>(offset + size)};
}

TEST(RaBoard, EveryByteOfTheRecord) {
    const std::string sixtyThree(63, 'o');
    // The explicit length 11 in "Short\0stale" keeps the bytes after the zero, so the cut is left
    // to the converter. An empty description takes the tag with each word capitalised: FIDO.SYSOP
    // gives Fido.Sysop. The values 255 and 65535 are the largest their fields can hold.
    const struct {
        const char* what;
        AreaSpec area;
        std::string name, origin;
    } cases[] = {
        {"texts, keep values, group B",
         {5, "FIDO.TEST", "Test echo", 'B', "The origin", 30, 500},
         "Test echo",
         "The origin"},
        {"empty origin", {5, "T", "D", 'A', "", 0, 0}, "D", ""},
        {"origin of 63 characters gives 60",
         {5, "T", "D", 'A', sixtyThree, 255, 65535},
         "D",
         sixtyThree.substr(0, 60)},
        {"origin ends at its zero", {5, "T", "D", 'A', std::string("Short\0stale", 11), 1, 2}, "D", "Short"},
        {"empty description: the tag's words", {5, "FIDO.SYSOP", "", 'A'}, "Fido.Sysop", ""},
        {"name of 40 characters", {5, "T", std::string(50, 'n'), 'A'}, std::string(40, 'n'), ""},
    };
    const OutputRun run(0);  // for the group access it configures
    for (const auto& c : cases) {
        const ImailArea area = MakeArea(c.area);
        const convert::RaBoard board = convert::MakeRaBoard(area, convert::AreaAccess(run.settings, area));
        // Sized by the structure itself, so padding or a missing field makes the comparison with
        // the 128 expected bytes fail.
        std::vector<uint8_t> bytes(sizeof board);
        std::memcpy(bytes.data(), &board, sizeof board);
        EXPECT_EQ(bytes,
                  ExpectedRaBoard(c.name, c.origin, c.area.group, c.area.keepDays, c.area.keepMessages))
            << c.what;
    }
}

TEST(QbbsBoard, NameCutToSixteenThenTrailingBlanksDropped) {
    // The order matters in the second case: "Ten chars" and seven blanks are exactly 16
    // characters, so the blanks become trailing only after the cut. Dropping blanks first would
    // leave them in the name.
    const struct {
        std::string description, name;
    } cases[] = {
        {"A description of 24 chr", "A description of"},
        {"Ten chars       and more", "Ten chars"},
        {"", "Fido.Sysop"},
    };
    for (const auto& c : cases) {
        const convert::QbbsBoard board =
            convert::MakeQbbsBoard(MakeArea({1, "FIDO.SYSOP", c.description}), config::GroupAccess{});
        EXPECT_EQ(board.Name.Get(), c.name) << c.description;
        // The counted length has to shrink with the name, or the dropped blanks would still belong
        // to it.
        EXPECT_EQ(board.Name.length, c.name.size());
    }
}

TEST(MessagesRaRun, FilledBoardsReplaceEveryByteAndTheOthersStayAsLoaded) {
    OutputRun run(output_test::MessagesRa);
    const auto old = Pattern(RaSize);
    WriteBytes(run.File("MESSAGES.RA"), old);
    // The boards come out of order and board 7 comes twice; the later area in the file wins.
    // Boards 0 and 250 have no record in the table, so their areas must change nothing.
    run.WriteAreas({
        MakeArea({7, "FIRST.SEVEN", "Overwritten", 'C', "old"}),
        MakeArea({1, "FIRST", "Board one", 'A', "Origin one", 10, 100}),
        MakeArea({200, "LAST", "Board two hundred", 'Z', "Origin 200", 20, 200}),
        MakeArea({0, "NO.BOARD", "No board"}),
        MakeArea({250, "HIGH", "Above the table"}),
        MakeArea({7, "SECOND.SEVEN", "", 'B', "Seven wins", 7, 777}),
    });
    ASSERT_EQ(run.Run(), 0) << run.place;
    const auto now = ReadBytes(run.File("MESSAGES.RA"));
    // Stops here on a wrong size, because the slices below would otherwise reach past the end.
    ASSERT_EQ(now.size(), RaSize);
    auto expected = old;
    // Boards count from 1, so board 7 starts at 768 and board 200 at 25472. The whole record is
    // replaced, as the converter is expected to do.
    const auto put = [&](int n, const std::vector<uint8_t>& rec) {
        std::copy(rec.begin(), rec.end(), expected.begin() + static_cast<long>(RaRecord * (n - 1)));
    };
    put(1, ExpectedRaBoard("Board one", "Origin one", 'A', 10, 100));
    // Nothing of FIRST.SEVEN may remain, neither its name nor its origin "old".
    put(7, ExpectedRaBoard("Second.Seven", "Seven wins", 'B', 7, 777));
    put(200, ExpectedRaBoard("Board two hundred", "Origin 200", 'Z', 20, 200));
    // Compared board by board, so a failure names the board instead of printing the whole table.
    for (int n = 1; n <= 200; ++n)
        EXPECT_EQ(Slice(now, RaRecord * (n - 1), RaRecord), Slice(expected, RaRecord * (n - 1), RaRecord))
            << "board " << n;
    // The blank at the end belongs to the logged text; the search needs the exact line.
    EXPECT_NE(std::find(run.log.begin(), run.log.end(), " \xFE Reading old areas from MESSAGES.RA "),
              run.log.end());
    EXPECT_NE(std::find(run.log.begin(), run.log.end(), " \xFE Writing NEW areas to MESSAGES.RA"),
              run.log.end());
}

TEST(MessagesRaRun, WithoutOldFileEveryOtherBoardIsZero) {
    OutputRun run(output_test::MessagesRa);
    run.WriteAreas({MakeArea({5, "FIVE", "Board five", 'A', "Five"})});
    ASSERT_EQ(run.Run(), 0) << run.place;
    std::vector<uint8_t> expected(RaSize, 0);
    const auto rec = ExpectedRaBoard("Board five", "Five", 'A', 0, 0);
    // Board 5 is the fifth record, at 4 * 128 = 512.
    std::copy(rec.begin(), rec.end(), expected.begin() + 4 * RaRecord);
    EXPECT_EQ(ReadBytes(run.File("MESSAGES.RA")), expected);
    // With nothing to load, the log must not claim that old areas were read.
    EXPECT_EQ(std::find(run.log.begin(), run.log.end(), " \xFE Reading old areas from MESSAGES.RA "),
              run.log.end());
}

TEST(ConfigBbsRun, SettingsAndUntouchedBoardsKeptBoardsOneAndTwoHundredAtTheirBytes) {
    OutputRun run(output_test::ConfigBbs);
    const auto old = Pattern(QbbsSize, 9);
    WriteBytes(run.File("CONFIG.BBS"), old);
    // Board 201 is the first one past the table: its record would start at 9711, the very end of
    // the file, and writing it would fail the size check below.
    run.WriteAreas({
        MakeArea({1, "FIDO.SYSOP", "", 'D'}),
        MakeArea({200, "LAST", "A description of 24 chr", 'E'}),
        MakeArea({0, "NO.BOARD", "No board"}),
        MakeArea({201, "HIGH", "Above the table"}),
    });
    ASSERT_EQ(run.Run(), 0) << run.place;
    const auto now = ReadBytes(run.File("CONFIG.BBS"));
    ASSERT_EQ(now.size(), QbbsSize);
    auto expected = old;
    const auto one = ExpectedQbbsBoard("Fido.Sysop", 'D');
    const auto last = ExpectedQbbsBoard("A description of", 'E');
    std::copy(one.begin(), one.end(), expected.begin() + 1911);
    // 9672 is 1911 + 199 * 39, so the last record ends exactly at 9711.
    std::copy(last.begin(), last.end(), expected.begin() + 9672);
    EXPECT_EQ(Slice(now, 0, QbbsBoards), Slice(old, 0, QbbsBoards));
    EXPECT_EQ(Slice(now, 1911, 39), one);
    EXPECT_EQ(Slice(now, 9672, 39), last);
    // Covers what the three slices leave out, boards 2 to 199, which must still hold the old
    // pattern.
    EXPECT_EQ(now, expected);
}

TEST(ConfigBbsRun, WithoutOldFileTheSettingsAreZero) {
    OutputRun run(output_test::ConfigBbs);
    run.WriteAreas({MakeArea({3, "T", "Three", 'A'})});
    ASSERT_EQ(run.Run(), 0) << run.place;
    std::vector<uint8_t> expected(QbbsSize, 0);
    const auto rec = ExpectedQbbsBoard("Three", 'A');
    // Board 3 starts at 1911 + 2 * 39 = 1989.
    std::copy(rec.begin(), rec.end(), expected.begin() + QbbsBoards + 2 * QbbsRecord);
    EXPECT_EQ(ReadBytes(run.File("CONFIG.BBS")), expected);
}

// Old files of the wrong size or read-only, for both whole-file outputs.
TEST(WholeFileOutputs, OldFilesShortLongOrReadOnly) {
    // load and save are the places a run reports when it stops at reading or at writing that file;
    // writes is the wording its message uses for the size it expects.
    const struct {
        const char* name;
        unsigned output;
        size_t size;
        const char* load;
        const char* save;
        const char* writes;
    } outputs[] = {
        {"MESSAGES.RA", output_test::MessagesRa, RaSize, "LoadMessagesRa", "SaveMessagesRa",
         "the 25,600-byte table of 200 boards"},
        {"CONFIG.BBS", output_test::ConfigBbs, QbbsSize, "LoadConfigBbs", "SaveConfigBbs",
         "9,711 bytes, its settings and the table of 200 boards"},
    };
    for (const auto& o : outputs) {
        SCOPED_TRACE(o.name);
        {  // Shorter: error 100 while loading, nothing written.
            // AREAS.BBS is switched on too, so the listing shows that a failed load stops the run
            // before the list is begun.
            OutputRun run(o.output | output_test::AreasBbs);
            run.WriteAreas({MakeArea({1, "T", "D"})});
            const auto old = Pattern(o.size - 1);
            WriteBytes(run.File(o.name), old);
            const auto before = testing_support::ListDir(run.Dir());
            EXPECT_EQ(run.Run(), 100);
            EXPECT_STREQ(run.place.c_str(), o.load);
            EXPECT_EQ(ReadBytes(run.File(o.name)), old);
            EXPECT_EQ(testing_support::ListDir(run.Dir()), before);
        }
        // Longer, by one byte or as a newer format: another format, never cut; the run, and
        // the dry run, stop with 65 before anything is written.
        for (const size_t longer :
             {o.size + 1, o.name == std::string("MESSAGES.RA") ? size_t{76800} : o.size + 500})
            for (const bool dry : {false, true}) {
                SCOPED_TRACE(testing::Message() << longer << (dry ? " dry run" : ""));
                OutputRun run(o.output | output_test::AreasBbs);
                run.WriteAreas({MakeArea({1, "T", "D"})});
                const auto old = Pattern(longer);
                WriteBytes(run.File(o.name), old);
                const auto before = testing_support::ListDir(run.Dir());
                // The dry run must give the same code as the real one, so that it foretells the
                // refusal.
                EXPECT_EQ(dry ? run.DryRun() : run.Run(), 65);
                EXPECT_EQ(run.place, "");
                // The place is empty for this refusal, so the message has to name the file, its
                // size and what was expected.
                EXPECT_EQ(run.detail, std::string(o.name) + " is " + host::WithThousands(longer) +
                                          " bytes; this program writes " + o.writes + "; left as it is");
                EXPECT_EQ(ReadBytes(run.File(o.name)), old);
                EXPECT_EQ(testing_support::ListDir(run.Dir()), before);
            }
        {  // Read-only: not loaded, error 5 where it is written, old file and mode unchanged.
            // The directory itself is writable, so the old file could be replaced by a rename; the
            // run has to respect the file's own mode.
            OutputRun run(o.output);
            run.WriteAreas({MakeArea({1, "T", "D"})});
            const auto old = Pattern(o.size);
            WriteBytes(run.File(o.name), old);
            ASSERT_EQ(::chmod(run.File(o.name).c_str(), 0444), 0);
            const auto before = testing_support::ListDir(run.Dir());
            EXPECT_EQ(run.Run(), 5);
            // The stop comes at saving, not at loading: the absent log line below shows that the
            // old table was never read.
            EXPECT_STREQ(run.place.c_str(), o.save);
            EXPECT_EQ(std::count(run.log.begin(), run.log.end(),
                                 std::string(" \xFE Reading old areas from ") + o.name + " "),
                      0);
            EXPECT_EQ(ReadBytes(run.File(o.name)), old);
            EXPECT_EQ(testing_support::ListDir(run.Dir()), before);
            struct stat st;
            ASSERT_EQ(::stat(run.File(o.name).c_str(), &st), 0);
            // st_mode also holds the file type, so the mask leaves just the permission bits.
            EXPECT_EQ(st.st_mode & 0777, 0444u);
        }
    }
}

TEST(WholeFileOutputs, ReplacementKeepsThePermissionBits) {
    OutputRun run(output_test::MessagesRa | output_test::ConfigBbs);
    run.WriteAreas({MakeArea({1, "T", "D"})});
    WriteBytes(run.File("MESSAGES.RA"), Pattern(RaSize));
    WriteBytes(run.File("CONFIG.BBS"), Pattern(QbbsSize));
    // Set after writing, so the umask has no say. The two modes differ, so one fixed mode for new
    // files, or a mix-up of the two, would fail.
    ASSERT_EQ(::chmod(run.File("MESSAGES.RA").c_str(), 0640), 0);
    ASSERT_EQ(::chmod(run.File("CONFIG.BBS").c_str(), 0604), 0);
    ASSERT_EQ(run.Run(), 0) << run.place;
    struct stat ra, qbbs;
    ASSERT_EQ(::stat(run.File("MESSAGES.RA").c_str(), &ra), 0);
    ASSERT_EQ(::stat(run.File("CONFIG.BBS").c_str(), &qbbs), 0);
    // This wider mask takes in the set-id and sticky bits too, which the new file must not gain.
    EXPECT_EQ(ra.st_mode & 07777, 0640u);
    EXPECT_EQ(qbbs.st_mode & 07777, 0604u);
}

}  // namespace
