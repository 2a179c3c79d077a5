// SPDX-License-Identifier: MIT
// The save of the settings block into a program file: where the marker is found, what is
// written after it, and the files that are refused or left alone.
#include "config/save_config.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/run_stop.h"
#include "config/config_block.h"
#include "config/config_marker.h"
#include "config/shipped_config.h"
#include "setup/setup_dialog.h"
#include "setup/setup_fixture.h"
#include "support/test_support.h"

namespace {

using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;
using Bytes = std::vector<uint8_t>;

const Bytes Marker = {'C', 'F', 'C', 'F', '!'};

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes Filler(size_t n, uint8_t byte = 0x55) {
    return Bytes(n, byte);
}

std::optional<size_t> Find(const Bytes& file) {
    return config::FindConfigMarker(file.data(), file.size(), config::ShippedConfigBlock().ConfigMarker.text);
}

TEST(ConfigMarker, TheOccurrenceNearestTheEndWinsAndAMarkerBeforeAnExclamationIsSkipped) {
    const struct {
        const char* what;
        Bytes file;
        std::optional<size_t> found;
    } cases[] = {
        {"one marker", Filler(3) + Marker + Filler(4), 8},
        {"two markers", Filler(3) + Marker + Filler(4) + Marker + Filler(2), 17},
        {"marker at the end", Filler(3) + Marker, 8},
        {"marker then !", Filler(3) + Marker + Bytes{'!'} + Filler(2), std::nullopt},
        {"marker then ! after an earlier one", Filler(2) + Marker + Filler(1) + Marker + Bytes{'!'}, 7},
        // The second "!" breaks the match begun by the third, and the marker's own matches.
        {"marker then !!", Filler(2) + Marker + Bytes{'!', '!'}, 7},
        {"partial match broken", Filler(2) + Bytes{'C', 'F', 'X', 'C', 'F', '!'} + Filler(1), std::nullopt},
        {"marker from the second byte", Filler(1) + Marker + Filler(1), 6},
        {"marker from the first byte, never read", Marker + Filler(1), std::nullopt},
        {"no marker", Filler(40), std::nullopt},
        {"one byte", Bytes{'!'}, std::nullopt},
        {"empty", Bytes{}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Find(c.file), c.found) << c.what;
}

// keelswap-config's copy: an occurrence inside the settings after an earlier marker is part
// of that block (settings of 10 bytes here).
TEST(ConfigMarker, TheToolTakesTheLastMarkerThatIsNotInsideTheSettingsBeforeIt) {
    const struct {
        const char* what;
        Bytes file;
        std::optional<size_t> found;
    } cases[] = {
        {"one block", Filler(3) + Marker + Filler(10) + Filler(2), 8},
        {"settings spelling the marker", Filler(3) + Marker + Filler(2) + Marker + Filler(3), 8},
        {"settings ending in the marker", Filler(3) + Marker + Filler(5) + Marker, 8},
        {"a marker just past the settings is a block", Filler(3) + Marker + Filler(10) + Marker + Filler(10),
         23},
        {"the last block too short", Filler(3) + Marker + Filler(10) + Marker + Filler(9), std::nullopt},
        {"no marker", Filler(40), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(config::FindSettingsBlock(c.file.data(), c.file.size(),
                                            config::ShippedConfigBlock().ConfigMarker.text, 10),
                  c.found)
            << c.what;
}

// A program file: 100 bytes, an earlier marker with its block, bytes between, the real
// block's marker and its 1,240 bytes, and a tail.
class SaveConfig : public setup_testing::SetupScreenTest {
  protected:
    void SetUp() override {
        SetupScreenTest::SetUp();
        // Settings that differ from the shipped ones in every region of the block.
        config::ConfigBlock& cfg = settings_;
        cfg.Configured = 1;
        cfg.MakeAreasBbs = 1;
        cfg.ImailArPath.Set("D:\\MAIL\\IMAIL.AR");
        cfg.DefaultSysopFlags[3] = 0x81;
        cfg.GroupSysopFlags[25][3] = 0x7E;
        cfg.Tail.RunTimeData[65] = 0x33;
    }
    // What the save looks for after a marker: the block as the file's start loaded it.
    static config::SavedBytes Loaded(const Bytes& bytes) {
        config::SavedBytes loaded{};
        std::copy(bytes.begin(), bytes.end(), loaded.begin());
        return loaded;
    }
    Bytes SavedBlock() const {
        const uint8_t* b = config::BlockBytes(settings_);
        return Bytes(b + config::SavedOffset, b + config::BlockSize);
    }
    TempDir dir_;
    std::string path_ = dir_.File("keelswap");
};

TEST_F(SaveConfig, RewritesTheBlockAfterTheLastMarkerOnly) {
    const Bytes head = Filler(100, 0x11) + Marker + Filler(config::SavedSize, 0x22) + Filler(50, 0x33);
    const Bytes tail = Filler(70, 0x44);
    WriteBytes(path_, head + Marker + Filler(config::SavedSize, 0x22) + tail);
    ::chmod(path_.c_str(), 0751);
    auto loaded = Loaded(Filler(config::SavedSize, 0x22));
    setup::SaveIntoProgramFile(toolkit_, settings_, path_, loaded);
    EXPECT_EQ(ReadBytes(path_), head + Marker + SavedBlock() + tail);
    EXPECT_EQ(Bytes(loaded.begin(), loaded.end()), SavedBlock());  // what the file holds now
    EXPECT_EQ(SavedBlock()[0], 1);
    struct stat st;
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    EXPECT_EQ(testing_support::ListDir(dir_.Path()), std::vector<std::string>{"keelswap"});
}

TEST_F(SaveConfig, AMarkerFollowedByAnotherExclamationIsNotTheBlock) {
    const Bytes head = Filler(10) + Marker;
    const Bytes rest = Filler(config::SavedSize) + Marker + Bytes{'!'} + Filler(config::SavedSize);
    WriteBytes(path_, head + rest);
    auto loaded = Loaded(Filler(config::SavedSize));
    setup::SaveIntoProgramFile(toolkit_, settings_, path_, loaded);
    Bytes expected = head + rest;
    const Bytes block = SavedBlock();
    std::copy(block.begin(), block.end(), expected.begin() + static_cast<long>(head.size()));
    EXPECT_EQ(ReadBytes(path_), expected);
}

TEST_F(SaveConfig, WithoutABlockItSaysSoInTheWindowAndEndsTheRunLeavingTheFile) {
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"no marker", Filler(3000)},
        {"marker then !", Filler(10) + Marker + Bytes{'!'} + Filler(config::SavedSize)},
        // Less than a block after the marker: writing there would lengthen the file.
        {"marker too near the end", Filler(10) + Marker + Filler(config::SavedSize - 1)},
        // A marker text followed by anything but the block as loaded is not the program's own.
        {"marker before other bytes", Filler(10) + Marker + Filler(config::SavedSize, 0x66)},
    };
    for (const auto& c : cases) {
        WriteBytes(path_, c.file);
        testing_support::TestConsole().SetWindow(toolkit_.fullScreen);
        testing_support::TestConsole().ClrScr();
        try {
            auto loaded = Loaded(Filler(config::SavedSize));
            setup::SaveIntoProgramFile(toolkit_, settings_, path_, loaded);
            ADD_FAILURE() << c.what << ": the save returned";
        } catch (const base::RunStop& stop) {
            EXPECT_EQ(stop.exitCode, 65) << c.what;
            EXPECT_STREQ(stop.place, "") << c.what;  // the program's own stop, no run-time error
            EXPECT_EQ(stop.detail, path_ + " holds no settings block of this program; nothing was written")
                << c.what;
        }
        const std::string message = "Unable to find configuration data area.  Corrupted " + path_ + "!";
        std::string shown = testing_support::ScreenRow(8).substr(4);
        for (int row = 9; shown.size() < message.size(); ++row)
            shown += testing_support::ScreenRow(row);
        EXPECT_EQ(testing_support::ScreenRow(8).substr(0, 4), "    ") << c.what;
        EXPECT_EQ(shown.substr(0, message.size()), message) << c.what;
        EXPECT_EQ(ReadBytes(path_), c.file) << c.what;
        EXPECT_EQ(testing_support::ListDir(dir_.Path()).size(), 1u) << c.what;
    }
}

// A copy that another program put in the file's place while the setup ran (keelswap-config
// writes a new file) holds another block: the save stops with 75 and leaves it, rather than
// calling it corrupted or writing over the other change. The same bytes in the file the
// setup began with are corrupted as ever.
TEST_F(SaveConfig, ACopyPutInPlaceWhileTheSetupRanIsLeftWith75) {
    const Bytes theirs = Filler(10) + Marker + Filler(config::SavedSize, 0x66);
    WriteBytes(path_, Filler(10) + Marker + Filler(config::SavedSize));
    const auto shown = host::IdentityOf(path_);
    ASSERT_TRUE(shown.has_value());
    WriteBytes(dir_.File("new"), theirs);
    ASSERT_EQ(::rename(dir_.File("new").c_str(), path_.c_str()), 0);
    auto loaded = Loaded(Filler(config::SavedSize));
    try {
        (void)config::SaveConfigTo(settings_, path_, loaded, shown);
        ADD_FAILURE() << "the save returned";
    } catch (const base::RunStop& stop) {
        EXPECT_EQ(stop.exitCode, 75);
        EXPECT_STREQ(stop.place, "");
        EXPECT_EQ(stop.detail, path_ +
                                   " was changed by another program (keelswap-config?) while the setup ran; "
                                   "nothing was written; run the setup again");
    }
    EXPECT_EQ(ReadBytes(path_), theirs);
    const auto missing = config::SaveConfigTo(settings_, path_, loaded, host::IdentityOf(path_));
    EXPECT_TRUE(missing.has_value());
    EXPECT_EQ(ReadBytes(path_), theirs);
}

// The settings' own save draws nothing: it hands back what the setup shows and ends with.
TEST_F(SaveConfig, TheSettingsSaveReturnsWhatStoodInTheWayAndDrawsNothing) {
    const Bytes file = Filler(3000);
    WriteBytes(path_, file);
    testing_support::TestConsole().ClrScr();
    auto loaded = Loaded(Filler(config::SavedSize));
    const auto missing = config::SaveConfigTo(settings_, path_, loaded);
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->message, "Unable to find configuration data area.  Corrupted " + path_ + "!");
    EXPECT_EQ(missing->detail, path_ + " holds no settings block of this program; nothing was written");
    for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(testing_support::ScreenRow(row).find("Unable"), std::string::npos) << row;
    EXPECT_EQ(ReadBytes(path_), file);
}

TEST_F(SaveConfig, AReadOnlyProgramFileStopsWithError5AndStaysAsItWas) {
    const Bytes file = Filler(10) + Marker + Filler(config::SavedSize);
    WriteBytes(path_, file);
    ::chmod(path_.c_str(), 0555);
    try {
        auto loaded = Loaded(Filler(config::SavedSize));
        setup::SaveIntoProgramFile(toolkit_, settings_, path_, loaded);
        ADD_FAILURE() << "the save returned";
    } catch (const base::RunStop& stop) {
        EXPECT_EQ(stop.exitCode, 5);
        EXPECT_STREQ(stop.place, "SaveConfig");
    }
    EXPECT_EQ(ReadBytes(path_), file);
    EXPECT_EQ(testing_support::ListDir(dir_.Path()).size(), 1u);
}

TEST_F(SaveConfig, ACopyOfTheBuiltProgramHoldsTheBlockAfterItsMarkerAndStillRuns) {
    const Bytes original = ReadBytes(KEELSWAP_EXE);
    WriteBytes(path_, original);
    ::chmod(path_.c_str(), 0755);
    const config::ConfigBlock shippedBlock = config::ShippedConfigBlock();
    const uint8_t* shipped = config::BlockBytes(shippedBlock);
    auto loaded = Loaded(Bytes(shipped + config::SavedOffset, shipped + config::BlockSize));
    setup::SaveIntoProgramFile(toolkit_, settings_, path_, loaded);
    const Bytes saved = ReadBytes(path_);
    ASSERT_EQ(saved.size(), original.size());
    const auto at = Find(original);
    ASSERT_TRUE(at);
    const Bytes block = SavedBlock();
    EXPECT_TRUE(std::equal(block.begin(), block.end(), saved.begin() + static_cast<long>(*at)));
    EXPECT_EQ(saved[*at], 1);
    EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + static_cast<long>(*at), original.begin()));
    EXPECT_TRUE(std::equal(saved.begin() + static_cast<long>(*at + config::SavedSize), saved.end(),
                           original.begin() + static_cast<long>(*at + config::SavedSize)));
    const auto show = testing_support::Run({KEELSWAP_CONFIG_EXE, path_, "--show"});
    EXPECT_NE(show.out.find("--configured=1\n"), std::string::npos) << show.out << show.err;
    EXPECT_NE(show.out.find("D:\\MAIL\\IMAIL.AR"), std::string::npos) << show.out;
    EXPECT_EQ(testing_support::Run({path_, "--version"}).exitCode, 0);
}

TEST_F(SaveConfig, AProgramFileThatIsRunningIsReplaced) {
    // A running executable cannot be opened for writing; the save must not need that.
    const Bytes program = ReadBytes("/bin/sleep") + Marker + Filler(config::SavedSize);
    WriteBytes(path_, program);
    ::chmod(path_.c_str(), 0755);
    pid_t pid = 0;
    char arg0[] = "sleep", arg1[] = "30";
    char* argv[] = {arg0, arg1, nullptr};
    ASSERT_EQ(::posix_spawn(&pid, path_.c_str(), nullptr, nullptr, argv, nullptr), 0);
    auto loaded = Loaded(Filler(config::SavedSize));
    setup::SaveIntoProgramFile(toolkit_, settings_, path_, loaded);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const Bytes saved = ReadBytes(path_);
    ASSERT_EQ(saved.size(), program.size());
    EXPECT_EQ(Bytes(saved.end() - static_cast<long>(config::SavedSize), saved.end()), SavedBlock());
}

// Default levels 17987, 17987 and 33 spell the marker inside the settings, after the real
// one: the save must still find the program's own block, run after run.
TEST_F(SaveConfig, SettingsThatSpellTheMarkerAreNotTakenForIt) {
    const Bytes head = Filler(100, 0x11), tail = Filler(70, 0x44);
    const Bytes first = Filler(config::SavedSize, 0x22);
    WriteBytes(path_, head + Marker + first + tail);
    config::ConfigBlock& cfg = settings_;
    cfg.DefaultReadSecurity.Set(17987);
    cfg.DefaultWriteSecurity.Set(17987);
    cfg.DefaultSysopSecurity.Set(33);
    auto loaded = Loaded(first);
    setup::SaveIntoProgramFile(toolkit_, settings_, path_, loaded);
    ASSERT_EQ(ReadBytes(path_), head + Marker + SavedBlock() + tail);
    // The next run loads what the first wrote, and saves other settings.
    auto nextRun = Loaded(SavedBlock());
    cfg.ImailArPath.Set("E:\\OTHER\\IMAIL.AR");
    setup::SaveIntoProgramFile(toolkit_, settings_, path_, nextRun);
    EXPECT_EQ(ReadBytes(path_), head + Marker + SavedBlock() + tail);
    // And a second save within the same run, from the copy the first one updated.
    cfg.MakeFolderSys = 1;
    setup::SaveIntoProgramFile(toolkit_, settings_, path_, loaded = nextRun);
    EXPECT_EQ(ReadBytes(path_), head + Marker + SavedBlock() + tail);
}

// The program's own path is a host path: a "\\" in a directory name is part of the name.
TEST_F(SaveConfig, AProgramFileInADirectoryWithABackslashInItsNameSaves) {
    const std::string odd = dir_.File("board\\one");
    ASSERT_EQ(::mkdir(odd.c_str(), 0755), 0);
    const std::string path = odd + "/keelswap";
    const Bytes file = Filler(10) + Marker + Filler(config::SavedSize) + Filler(5);
    WriteBytes(path, file);
    auto loaded = Loaded(Filler(config::SavedSize));
    setup::SaveIntoProgramFile(toolkit_, settings_, path, loaded);
    EXPECT_EQ(ReadBytes(path), Filler(10) + Marker + SavedBlock() + Filler(5));
    EXPECT_EQ(testing_support::ListDir(odd), std::vector<std::string>{"keelswap"});
    EXPECT_EQ(testing_support::ListDir(dir_.Path()), (std::vector<std::string>{"board\\one"}));
}

}  // namespace
