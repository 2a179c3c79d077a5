// SPDX-License-Identifier: MIT
// keelswap --dry-run over a board with old files: nothing in the directory changes (not even
// for a moment: the directory's modification time stays), the report names exactly what the
// real run then changes, and a failure is the real run's failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using testing_support::ReadBytes;
using testing_support::TempDir;
using Bytes = std::vector<uint8_t>;

// Starts the built program as a separate process on a temporary board, once with --dry-run and
// once for real, and holds the two runs against each other. The expected board numbers are not
// written down: ChangedRecords and BoardFolders work them out from the old and new files, and
// Reported reads the same sets out of the report's text. SetUp leaves outputs made from one
// IMAIL.AR beside a different IMAIL.AR, so that the next run has something to change. The order
// matters: spoil or remove files, take a Snapshot, dry run, compare, and then the real run, which
// overwrites the old files.
constexpr size_t AreaSize = 674, RaRecord = 128, QbbsSettings = 1911, QbbsRecord = 39, FolderRecord = 122;

// Options for ConfiguredCopy. The later runs pass at most --dry-run, so switches and paths must
// come from the configured copy.
std::vector<std::string> AllOutputs(const std::string& dir) {
    return {"--configured",
            "1",
            "--imail-ar",
            dir + "/IMAIL.AR",
            "--messages-ra",
            "on",
            "--messages-ra-path",
            dir + "/MESSAGES.RA",
            "--config-bbs",
            "on",
            "--config-bbs-path",
            dir + "/CONFIG.BBS",
            "--areas-bbs",
            "on",
            "--areas-bbs-path",
            dir + "/AREAS.BBS",
            "--folder-sys",
            "on",
            "--folder-sys-path",
            dir + "/FOLDER.SYS",
            "--default",
            "read=5",
            "--groups-from-default",
            "--group",
            "C:write=77/1/2/3/4"};
}

// Every name in the directory with its bytes, and the directory's modification time.
struct DirState {
    std::map<std::string, Bytes> files;
    timespec modified{};
    // timespec has no comparison of its own. The nanoseconds count too, so that a change within
    // the same second still shows.
    bool operator==(const DirState& o) const {
        return files == o.files && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

// A directory's modification time moves when a name in it is made, removed or renamed, so even a
// temporary file that is gone again leaves its mark. A write into an existing file does not move
// it; the stored bytes show that instead.
DirState Snapshot(const std::string& dir) {
    DirState s;
    struct stat st;
    for (const std::string& name : testing_support::ListDir(dir)) {
        const std::string path = dir + "/" + name;
        // A directory is entered by name with no bytes, as there is no file content to read; the
        // AreasBbsIsADirectory case has one.
        s.files[name] = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? Bytes{} : ReadBytes(path);
    }
    ::stat(dir.c_str(), &st);
    s.modified = st.st_mtim;
    return s;
}

// The caller must keep from + size within b; nothing is checked here.
Bytes Slice(const Bytes& b, size_t from, size_t size) {
    return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + size));
}

// Numbers of the records (first numbered first) whose bytes differ between two files.
std::set<int> ChangedRecords(const Bytes& before, const Bytes& after, size_t offset, size_t size, int first,
                             int count) {
    std::set<int> changed;
    for (int i = 0; i < count; ++i) {
        // For CONFIG.BBS, record 0 starts at 1911 and record 199 at 1911 + 39 * 199 = 9672, ending
        // at 9711. Both files must reach that far, because Slice does not check.
        const size_t at = offset + size * static_cast<size_t>(i);
        if (Slice(before, at, size) != Slice(after, at, size)) changed.insert(first + i);
    }
    return changed;
}

// The board folders of a FOLDER.SYS (empty path, board 0 to 200) by board; the count of the rest.
std::map<int, Bytes> BoardFolders(const Bytes& file, size_t& others) {
    std::map<int, Bytes> folders;
    others = 0;
    // The bound leaves a partial record at the end of the file out of both results.
    for (size_t at = 0; at + FolderRecord <= file.size(); at += FolderRecord) {
        // The board is a 16-bit number, low byte first: bytes 200 and 0 give 200, while 44 and 1
        // give 44 + 256 = 300, which counts among the others.
        const int board = file[at + 120] | (file[at + 121] << 8);
        if (file[at] == 0 && board <= 200) {
            // If two records name the same board, the later one replaces the earlier.
            folders[board] = Slice(file, at, FolderRecord);
        } else {
            ++others;
        }
    }
    return folders;
}

// The numbers the report's line for output names before "what" ("would change", "added", ...).
std::set<int> Reported(const std::string& report, const std::string& output, const std::string& pattern) {
    const std::regex line("  " + output + R"( \([^)]*\): ([^\n]*))");
    std::smatch m;
    // No board has the number -1, so a missing line fails the comparison even where an empty set
    // is expected. A line that is there but lacks the pattern gives the empty set.
    if (!std::regex_search(report, m, line)) return {-1};
    // A named copy, because the matches in list point into this string and regex_search takes no
    // temporary string with them.
    const std::string text = m[1];
    std::smatch list;
    return std::regex_search(text, list, std::regex(pattern)) ? testing_support::ExpandNumberList(list[1])
                                                              : std::set<int>{};
}

// An IMAIL.AR of n sample areas made with a seed.
Bytes SampleAreas(const std::string& dir, int n, int seed) {
    // The sample passes through a file in the board directory itself, which moves the directory's
    // modification time, so this must not run between a Snapshot and its comparison.
    testing_support::MakeSampleAreas(dir + "/sample", n, seed);
    const Bytes areas = ReadBytes(dir + "/sample");
    ::unlink((dir + "/sample").c_str());
    return areas;
}

Bytes OperatorFolder(int k) {
    Bytes f(FolderRecord, static_cast<uint8_t>(0x30 + k));
    // Ten characters and the closing zero. The path makes the first byte 'C', so BoardFolders
    // counts the record among the others, and the fill byte, 0x31 or 0x32, tells the two folders
    // apart.
    std::memcpy(f.data(), "C:\\FD\\MAIL", 11);
    return f;
}

class DryRun : public testing::Test {
  protected:
    void SetUp() override {
        exe_ = testing_support::ConfiguredCopy(dir_.Path(), AllOutputs(dir_.Path()));
        // The old files: a real run over 40 areas, the operator's folders around its board
        // folders, then an IMAIL.AR that keeps 25 of the areas and brings 20 others.
        const Bytes first = SampleAreas(dir_.Path(), 40, 1);
        testing_support::WriteBytes(File("IMAIL.AR"), first);
        ASSERT_EQ(testing_support::Run({exe_}, dir_.Path()).exitCode, 0);
        // One operator folder goes before the board folders and one after, so a run has to keep
        // foreign records at both ends of the file. The tests count on exactly these two.
        Bytes folders = OperatorFolder(1);
        const Bytes boards = ReadBytes(File("FOLDER.SYS"));
        folders.insert(folders.end(), boards.begin(), boards.end());
        const Bytes other = OperatorFolder(2);
        folders.insert(folders.end(), other.begin(), other.end());
        testing_support::WriteBytes(File("FOLDER.SYS"), folders);
        // The first 25 records of the old file, 25 * 674 = 16850 bytes; the other 15 areas are
        // dropped.
        Bytes next = Slice(first, 0, 25 * AreaSize);
        const Bytes fresh = SampleAreas(dir_.Path(), 45, 2);
        // Of the 45 areas made with seed 2, the records from index 25 on are taken, which brings
        // the file back to 45 areas.
        next.insert(next.end(), fresh.begin() + 25 * AreaSize, fresh.end());
        // No run follows here: the outputs still match the first 40 areas, and that gap is what
        // the tests measure.
        testing_support::WriteBytes(File("IMAIL.AR"), next);
    }
    std::string File(const std::string& name) const { return dir_.File(name); }

    TempDir dir_;
    std::string exe_;
};

TEST_F(DryRun, TouchesNothingAndReportsWhatTheRealRunThenChanges) {
    // Serves twice: to show that the dry run changed nothing, and later as the old files, once the
    // real run has replaced them on disk.
    const DirState before = Snapshot(dir_.Path());
    const auto dry = testing_support::Run({exe_, "--dry-run"}, dir_.Path());
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    // Nothing but the warnings of the sample's shared boards.
    std::istringstream errLines(dry.err);
    for (std::string line; std::getline(errLines, line);)
        EXPECT_EQ(line.rfind("keelswap: warning: ", 0), 0u) << line;
    EXPECT_TRUE(Snapshot(dir_.Path()) == before) << "the dry run changed the directory";
    const size_t finito = dry.out.find(" \u25A0 Finito!");
    const size_t report = dry.out.find("Dry run: nothing was written.");
    // These two stop the test, because substr with npos would throw.
    ASSERT_NE(finito, std::string::npos) << dry.out;
    ASSERT_NE(report, std::string::npos) << dry.out;
    EXPECT_LT(finito, report);
    // Cut to the report, so that Reported cannot match a file name in the log before it.
    const std::string r = dry.out.substr(report);

    const auto real = testing_support::Run({exe_}, dir_.Path());
    ASSERT_EQ(real.exitCode, 0) << real.err;
    const auto& old = before.files;

    const Bytes ra = ReadBytes(File("MESSAGES.RA"));
    const std::set<int> raChanged = ChangedRecords(old.at("MESSAGES.RA"), ra, 0, RaRecord, 1, 200);
    // Some boards must change and some must stay, or the report's two halves would not both be
    // tested.
    EXPECT_FALSE(raChanged.empty());
    EXPECT_LT(raChanged.size(), 200u);
    EXPECT_EQ(Reported(r, "MESSAGES.RA", "boards ([0-9, -]+) would change"), raChanged) << r;
    // Counts say what they count, so that none reads as a board number.
    EXPECT_NE(r.find(", the other " + std::to_string(200 - raChanged.size()) + " boards stay as they are"),
              std::string::npos)
        << r;

    const Bytes qbbs = ReadBytes(File("CONFIG.BBS"));
    EXPECT_EQ(Reported(r, "CONFIG.BBS", "boards ([0-9, -]+) would change"),
              ChangedRecords(old.at("CONFIG.BBS"), qbbs, QbbsSettings, QbbsRecord, 1, 200))
        << r;

    size_t othersBefore = 0, othersAfter = 0;
    const auto foldersBefore = BoardFolders(old.at("FOLDER.SYS"), othersBefore);
    const auto foldersAfter = BoardFolders(ReadBytes(File("FOLDER.SYS")), othersAfter);
    std::set<int> added, changed;
    // Folders are compared by board and not by place in the file, so one that only moved does not
    // count as changed.
    for (const auto& [board, record] : foldersAfter) {
        const auto was = foldersBefore.find(board);
        if (was == foldersBefore.end()) {
            added.insert(board);
        } else if (was->second != record) {
            changed.insert(board);
        }
    }
    // Without these two checks, empty sets could agree with a report that names no boards.
    EXPECT_FALSE(added.empty());
    EXPECT_FALSE(changed.empty());
    EXPECT_EQ(Reported(r, "FOLDER.SYS", "board folders ([0-9, -]+) added"), added) << r;
    // The list of changed boards follows either "and", as in "board folders 3, 4 added and 7
    // changed", or "board folders" directly when none were added.
    EXPECT_EQ(Reported(r, "FOLDER.SYS", "(?:and |board folders )([0-9, -]+) changed"), changed) << r;
    EXPECT_EQ(othersAfter, 2u);
    EXPECT_NE(r.find("board folders stay as they are; the operator's 2 other folders stay as they are"),
              std::string::npos)
        << r;

    const Bytes areas = ReadBytes(File("AREAS.BBS"));
    EXPECT_NE(areas, old.at("AREAS.BBS"));
    // Counting line feeds counts a line that ends in CR LF once.
    const auto lines = std::count(areas.begin(), areas.end(), '\n');
    EXPECT_NE(r.find("AREAS.BBS (" + File("AREAS.BBS") + "): would change, with " + std::to_string(lines) +
                     " lines"),
              std::string::npos)
        << r;

    // Now that the files are what a run makes, a second dry run finds nothing to change.
    const auto again = testing_support::Run({exe_, "--dry-run"}, dir_.Path());
    ASSERT_EQ(again.exitCode, 0) << again.err;
    for (const char* output : {"MESSAGES.RA", "CONFIG.BBS", "FOLDER.SYS", "AREAS.BBS"}) {
        EXPECT_TRUE(std::regex_search(
            again.out, std::regex("  " + std::string(output) + R"( \([^)]*\): would stay as it is)")))
            << output << "\n"
            << again.out;
    }
}

TEST_F(DryRun, MissingOutputsAreReportedAsCreatedAndStayMissing) {
    // Removing the files moves the directory's modification time, so it has to come before the
    // snapshot.
    for (const char* name : {"MESSAGES.RA", "CONFIG.BBS", "FOLDER.SYS", "AREAS.BBS"})
        ::unlink(File(name).c_str());
    const DirState before = Snapshot(dir_.Path());
    const auto dry = testing_support::Run({exe_, "--dry-run"}, dir_.Path());
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_TRUE(Snapshot(dir_.Path()) == before);
    for (const char* output : {"MESSAGES.RA", "CONFIG.BBS", "FOLDER.SYS", "AREAS.BBS"}) {
        EXPECT_TRUE(std::regex_search(
            dry.out, std::regex("  " + std::string(output) + R"( \([^)]*\): would be created)")))
            << output << "\n"
            << dry.out;
    }
    // Counts say what they count: "the other 195 boards", not a bare number beside board numbers.
    EXPECT_TRUE(std::regex_search(
        dry.out,
        std::regex(R"(MESSAGES.RA \([^)]*\): would be created; boards? [0-9, -]+ filled, the other [0-9]+ )"
                   R"(boards empty\n)")))
        << dry.out;
    // Once made, a FOLDER.SYS with no folder of the operator's says so in words.
    ASSERT_EQ(testing_support::Run({exe_}, dir_.Path()).exitCode, 0);
    const auto again = testing_support::Run({exe_, "--dry-run"}, dir_.Path());
    EXPECT_TRUE(std::regex_search(
        again.out,
        std::regex(R"(FOLDER.SYS \([^)]*\): would stay as it is: [0-9]+ board folders and no other )"
                   R"(folder\n)")))
        << again.out;
    EXPECT_EQ(again.out.find(" 0 other"), std::string::npos) << again.out;
}

// Each case spoils the board in one way; the dry run must fail as the real run then fails.
struct Spoiled {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get the
    // directory as an argument.
    void (*spoil)(const std::string& dir);
    int exitCode;
};

// Lets GoogleTest print a case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const Spoiled& s) {
    return os << s.name;
}

void Truncate(const std::string& path, long size) {
    // A failed ASSERT leaves only this helper; the test that called it goes on, marked as failed.
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

// DryRun already derives from testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class DryRunFailure : public DryRun, public testing::WithParamInterface<Spoiled> {};

TEST_P(DryRunFailure, IsTheRealRunsFailureWithNothingWritten) {
    GetParam().spoil(dir_.Path());
    const DirState before = Snapshot(dir_.Path());
    const auto dry = testing_support::Run({exe_, "--dry-run"}, dir_.Path());
    // Compared before the real run starts, so that a change can be laid only to the dry run.
    EXPECT_TRUE(Snapshot(dir_.Path()) == before);
    EXPECT_EQ(dry.out.find("Dry run: nothing was written."), std::string::npos) << dry.out;
    const auto real = testing_support::Run({exe_}, dir_.Path());
    EXPECT_EQ(dry.exitCode, GetParam().exitCode) << dry.err;
    EXPECT_EQ(real.exitCode, GetParam().exitCode) << real.err;
    // Keeps two silent failures from passing as equal messages.
    EXPECT_FALSE(dry.err.empty());
    EXPECT_EQ(dry.err, real.err);
}

// The cut sizes miss a record boundary: 3 * 674 + 100 = 2122 bytes is three areas and part of a
// fourth, 25599 is one byte less than 200 records of 128, and 3 * 122 + 1 = 367 is three folders
// and one byte. The directory case must unlink AREAS.BBS first, since mkdir fails on a name in
// use.
INSTANTIATE_TEST_SUITE_P(
    Boards, DryRunFailure,
    testing::Values(
        Spoiled{"NoImailAr", [](const std::string& d) { ::unlink((d + "/IMAIL.AR").c_str()); }, 2},
        Spoiled{"ShortImailArRecord",
                [](const std::string& d) { Truncate(d + "/IMAIL.AR", 3 * AreaSize + 100); }, 100},
        Spoiled{"ShortMessagesRa", [](const std::string& d) { Truncate(d + "/MESSAGES.RA", 25599); }, 100},
        Spoiled{"ShortFolderRecord",
                [](const std::string& d) { Truncate(d + "/FOLDER.SYS", 3 * FolderRecord + 1); }, 100},
        Spoiled{"ReadOnlyConfigBbs", [](const std::string& d) { ::chmod((d + "/CONFIG.BBS").c_str(), 0444); },
                5},
        Spoiled{"ReadOnlyAreasBbs", [](const std::string& d) { ::chmod((d + "/AREAS.BBS").c_str(), 0444); },
                5},
        Spoiled{"AreasBbsIsADirectory",
                [](const std::string& d) {
                    ::unlink((d + "/AREAS.BBS").c_str());
                    ::mkdir((d + "/AREAS.BBS").c_str(), 0755);
                },
                5}),
    [](const testing::TestParamInfo<Spoiled>& p) { return std::string(p.param.name); });

TEST(DryRunSetup, ACopyNeverSetUpSaysSoAndTouchesNothing) {
    TempDir dir;
    // No options are given, so the copy stays without its setup. IMAIL.AR is still put in place,
    // so a missing input cannot be what stops the run.
    const std::string exe = testing_support::ConfiguredCopy(dir.Path(), {});
    testing_support::MakeSampleAreas(dir.File("IMAIL.AR"), 3);
    const DirState before = Snapshot(dir.Path());
    const auto r = testing_support::Run({exe, "--dry-run"}, dir.Path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "keelswap: not set up yet, so there is no run to try.\nSet this copy up first: start it in a "
              "terminal once, or use keelswap-config.\n");
    EXPECT_TRUE(Snapshot(dir.Path()) == before);
}

}  // namespace
