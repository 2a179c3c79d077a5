// SPDX-License-Identifier: MIT
// FOLDER.SYS: the operator's folders in their old order, then the board folders by board
// number; what an area writes into its slot and what the slot keeps.
#include "convert/folder_sys.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "convert/output_run.h"
#include "host/system/system_calls.h"
#include "support/folder_records.h"

namespace {

using output_test::AreaSpec;
using output_test::MakeArea;
using output_test::OutputRun;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

constexpr size_t Record = 122;
using Folder = std::vector<uint8_t>;

// One of the operator's own folders: a path, the rest a pattern.
Folder OtherFolder(const std::string& path, uint8_t seed) {
    return testing_support::OtherFolderRecord(path, output_test::Pattern(Record, seed));
}

// A board folder as some earlier run or the operator left it: empty path, stale path bytes.
Folder OldBoardFolder(uint16_t board, const std::string& title, uint8_t seed) {
    return testing_support::BoardFolderRecord(board, title, output_test::Pattern(Record, seed));
}

// The folder an area makes in a slot; bytes 1 to 64 stay those of the slot before.
Folder AreaFolder(const convert::ImailArea& area, const Folder& slotBefore) {
    Folder f(Record, 0);
    std::memcpy(f.data() + 1, slotBefore.data() + 1, 64);
    std::memcpy(f.data() + 65, area.bytes + 21, 41);
    if (f[65] == 0) std::memcpy(f.data() + 65, area.bytes, 41);
    const uint8_t tail[] = {0, 0x06, 0, 0, 0x90, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0x04, 0, 0, 0};
    std::memcpy(f.data() + 106, tail, sizeof tail);
    f[120] = area.bytes[82];
    return f;
}

void WriteFolders(const std::string& path, const std::vector<Folder>& folders) {
    std::vector<uint8_t> bytes;
    for (const auto& f : folders)
        bytes.insert(bytes.end(), f.begin(), f.end());
    WriteBytes(path, bytes);
}

std::vector<Folder> ReadFolders(const std::string& path) {
    const auto bytes = ReadBytes(path);
    EXPECT_EQ(bytes.size() % Record, 0u);
    std::vector<Folder> folders;
    for (size_t at = 0; at + Record <= bytes.size(); at += Record)
        folders.emplace_back(bytes.begin() + static_cast<long>(at),
                             bytes.begin() + static_cast<long>(at + Record));
    return folders;
}

TEST(FolderSysRun, OtherFoldersInTheirOrderThenBoardFoldersByNumber) {
    OutputRun run(output_test::FolderSys);
    const Folder first = OtherFolder("C:\\MAIL\\NETMAIL", 1);
    const Folder oldThree = OldBoardFolder(3, "Old three", 2);
    const Folder second = OtherFolder("C:\\MAIL\\PRIVATE", 3);
    const Folder oldTwelve = OldBoardFolder(12, "Twelve, named by no area", 4);
    const Folder high = OldBoardFolder(300, "Board without a slot", 5);
    const Folder third = OtherFolder("C:\\MAIL\\BAD", 6);
    const Folder untitled = OldBoardFolder(20, "", 7);
    WriteFolders(run.File("FOLDER.SYS"), {first, oldThree, second, oldTwelve, high, third, untitled});
    const auto ten = MakeArea(AreaSpec(10, "TEN", "Board ten"));
    const auto three = MakeArea(AreaSpec(3, "THREE", "Board three"));
    run.WriteAreas({ten, three});
    ASSERT_EQ(run.Run(), 0) << run.place;
    // The board folders follow by number: 3 from its area (keeping the old path bytes), 10,
    // then 12 as it was; the untitled board 20 is dropped, board 300 stays in its place.
    const std::vector<Folder> expected = {
        first,     second, high, third, AreaFolder(three, oldThree), AreaFolder(ten, Folder(Record, 0)),
        oldTwelve,
    };
    EXPECT_EQ(ReadFolders(run.File("FOLDER.SYS")), expected);
}

TEST(FolderSysRun, SlotZeroTakesTheLastAreaWithoutBoardAndComesFirst) {
    OutputRun run(output_test::FolderSys);
    WriteFolders(run.File("FOLDER.SYS"), {OldBoardFolder(5, "Five", 1)});
    const auto firstNoBoard = MakeArea(AreaSpec(0, "FIRST.NONE", "First without board"));
    const auto lastNoBoard = MakeArea(AreaSpec(0, "ECHO.TEST", ""));
    run.WriteAreas({firstNoBoard, lastNoBoard});
    ASSERT_EQ(run.Run(), 0) << run.place;
    const auto now = ReadFolders(run.File("FOLDER.SYS"));
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0], AreaFolder(lastNoBoard, Folder(Record, 0)));
    // An empty description gives the tag and the first 20 description bytes: ECHO.TEST, zeros.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(now[0].data() + 65)), "ECHO.TEST");
    EXPECT_EQ(now[0][120], 0);
    EXPECT_EQ(now[1], OldBoardFolder(5, "Five", 1));
}

TEST(FolderSysRun, LongDescriptionFillsAllTitleBytes) {
    OutputRun run(output_test::FolderSys);
    const std::string longText(50, 'x');
    const auto area = MakeArea(AreaSpec(9, "T", longText));
    run.WriteAreas({area});
    ASSERT_EQ(run.Run(), 0) << run.place;
    const auto now = ReadFolders(run.File("FOLDER.SYS"));
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(std::string(now[0].begin() + 65, now[0].begin() + 106), longText.substr(0, 41));
}

TEST(FolderSysRun, MissingFileGivesANewOneWithTheBoardFolders) {
    OutputRun run(output_test::FolderSys);
    const auto area = MakeArea(AreaSpec(4, "FOUR", "Board four"));
    run.WriteAreas({area});
    ASSERT_EQ(run.Run(), 0) << run.place;
    EXPECT_EQ(ReadFolders(run.File("FOLDER.SYS")), std::vector<Folder>{AreaFolder(area, Folder(Record, 0))});
    EXPECT_EQ(std::count(run.log.begin(), run.log.end(), " \xFE Reading old areas from FOLDER.SYS "), 0);
    EXPECT_EQ(std::count(run.log.begin(), run.log.end(), " \xFE Writing NEW areas to FOLDER.SYS "), 1);
    EXPECT_EQ(testing_support::ListDir(run.Dir()), (std::vector<std::string>{"FOLDER.SYS", "IMAIL.AR"}));
}

TEST(FolderSysRun, OldFileWithAnIncompleteRecordStopsWhileLoading) {
    OutputRun run(output_test::FolderSys | output_test::MessagesRa);
    run.WriteAreas({MakeArea(AreaSpec(1, "T", "D"))});
    const auto old = output_test::Pattern(Record * 2 + 50);
    WriteBytes(run.File("FOLDER.SYS"), old);
    EXPECT_EQ(run.Run(), 100);
    EXPECT_EQ(run.place, "LoadFolderSys");
    EXPECT_EQ(ReadBytes(run.File("FOLDER.SYS")), old);
    EXPECT_EQ(testing_support::ListDir(run.Dir()), (std::vector<std::string>{"FOLDER.SYS", "IMAIL.AR"}));
}

TEST(FolderSysRun, ReadOnlyFileIsNotLoadedNorReplaced) {
    OutputRun run(output_test::FolderSys);
    run.WriteAreas({MakeArea(AreaSpec(1, "T", "D"))});
    const Folder other = OtherFolder("C:\\MAIL", 1);
    WriteFolders(run.File("FOLDER.SYS"), {other});
    ASSERT_EQ(::chmod(run.File("FOLDER.SYS").c_str(), 0444), 0);
    EXPECT_EQ(run.Run(), 5);
    EXPECT_EQ(run.place, "SaveFolderSys");
    EXPECT_EQ(ReadFolders(run.File("FOLDER.SYS")), std::vector<Folder>{other});
    EXPECT_EQ(testing_support::ListDir(run.Dir()), (std::vector<std::string>{"FOLDER.SYS", "IMAIL.AR"}));
}

// Counts the opens of one file through the system-call table while it lives: every file is
// opened by its name in a directory that the walk to it has opened.
class OpenCounter : public host::SystemCalls {
  public:
    explicit OpenCounter(std::string name) : name_(std::move(name)) { host::UseSystemCalls(this); }
    ~OpenCounter() override { host::UseSystemCalls(nullptr); }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;
    int Openat(int dirFd, const char* name, int flags, mode_t mode) override {
        opens += name_ == name;
        return SystemCalls::Openat(dirFd, name, flags, mode);
    }
    int opens = 0;

  private:
    std::string name_;
};

// The operator's folders are kept from the one load: the run and the dry run open the old
// FOLDER.SYS at most twice (the test whether it is there, and the load), and the run still
// keeps every folder of the operator's.
TEST(FolderSysRun, TheOldFileIsOpenedAtMostTwiceInARunAndInADryRun) {
    for (const bool dry : {false, true}) {
        SCOPED_TRACE(dry ? "dry run" : "run");
        OutputRun run(output_test::FolderSys);
        run.WriteAreas({MakeArea(AreaSpec(3, "T", "New three"))});
        const Folder own = OtherFolder("C:\\MAIL\\NETMAIL", 1);
        WriteFolders(run.File("FOLDER.SYS"), {own, OldBoardFolder(3, "Old three", 2)});
        int opens = 0;
        {
            OpenCounter counter("FOLDER.SYS");
            ASSERT_EQ(dry ? run.DryRun() : run.Run(), 0) << run.place;
            opens = counter.opens;
        }
        EXPECT_GE(opens, 1);
        EXPECT_LE(opens, 2);
        if (dry) {
            EXPECT_NE(run.report.find("FOLDER.SYS"), std::string::npos) << run.report;
        } else {
            const std::vector<Folder> now = ReadFolders(run.File("FOLDER.SYS"));
            ASSERT_EQ(now.size(), 2u);
            EXPECT_EQ(now[0], own);
        }
    }
}

}  // namespace
