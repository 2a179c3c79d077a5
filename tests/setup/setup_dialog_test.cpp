// SPDX-License-Identifier: MIT
// The setup dialog on a key script, from the paths screen to the save into a program file.
#include "setup/setup_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/run_stop.h"
#include "config/config_block.h"
#include "setup/setup_fixture.h"
#include "support/test_support.h"

namespace {

using namespace setup_testing;
using Bytes = std::vector<uint8_t>;

using key_script::operator+;  // beside the one for bytes below
// An operator+ declared here hides one that is visible only through a using-directive, and
// argument-dependent lookup finds nothing in key_script because Keys is a plain std::vector. Hence
// the using-declaration above, which lets key lists and byte lists both be joined with + in this
// namespace.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::string Fill = "\xFA";
// Text already as long as the field, or longer, comes back uncut. Field("0", 5) is "0" and four
// fill characters.
std::string Field(const std::string& text, size_t length) {
    std::string cells = text;
    while (cells.size() < length)
        cells += Fill;
    return cells;
}
// A screen row is 80 characters, so a longer expected text is cut to 80 here and its tail is not
// compared.
std::string Padded(std::string text) {
    text.resize(80, ' ');
    return text;
}

// The paths screen with Enter everywhere on the shipped switches (MESSAGES.RA on).
const Keys PathsEnter = Times(Word::Enter, 6);
// The default access screen with Enter in all 15 entries, and a key for its [sysop-zero]
// warning.
const Keys DefaultsEnter = Times(Word::Enter, 16);
const std::string SysopZeroRow = "Sysop level 0 makes every caller a sysop [sysop-zero] (press a key)";

class SetupDialog : public SetupScreenTest {
  protected:
    // In the board's directory, which holds IMAIL.AR, so that the shipped relative paths
    // raise no warning of the paths screen.
    void SetUp() override {
        SetupScreenTest::SetUp();
        testing_support::WriteBytes(program_,
                                    head_ + Bytes{'C', 'F', 'C', 'F', '!'} + Bytes(config::SavedSize, 0));
        testing_support::WriteText(dir_.File("IMAIL.AR"), "");
        ASSERT_EQ(::chdir(dir_.Path().c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(::chdir(startDir_.c_str()), 0); }
    // Runs the whole dialog on the keys; every key must be used.
    void RunOn(const Keys& keys) {
        Push(keys);
        setup::RunSetup(toolkit_, settings_, program_, loaded_);
        EXPECT_TRUE(recorder_->ScriptEmpty()) << "keys left over";
    }
    // The program file holds this run's block after its marker.
    void ExpectSaved() {
        const Bytes file = testing_support::ReadBytes(program_);
        const uint8_t* block = config::BlockBytes(settings_);
        ASSERT_EQ(file.size(), head_.size() + 5 + config::SavedSize);
        EXPECT_EQ(Bytes(file.begin() + static_cast<long>(head_.size() + 5), file.end()),
                  Bytes(block + config::SavedOffset, block + config::BlockSize));
        EXPECT_EQ(settings_.Configured, 1);
    }
    // Gives every group the same canary access.
    void MarkGroups() {
        config::GroupAccess canary{};
        canary.Read.Security = 77;
        canary.Sysop.Flags[3] = 0x99;
        for (int g = 1; g <= config::GroupCount; ++g)
            config::SetGroupAccess(settings_, g, canary);
    }
    void ExpectGroupsMarked() {
        for (int g = 1; g <= config::GroupCount; ++g) {
            const config::GroupAccess a = config::GroupAccessOf(settings_, g);
            EXPECT_EQ(a.Read.Security, 77) << g;
            EXPECT_EQ(a.Sysop.Flags[3], 0x99) << g;
        }
    }
    void ExpectWorkingWindowCleared() {
        host::TextConsole& con = host::Console();
        EXPECT_EQ(con.Window(), ui::WorkingWindow(toolkit_));
        EXPECT_EQ(con.WhereX(), 1);
        EXPECT_EQ(con.WhereY(), 1);
        for (int row = 3; row <= con.Window().bottom + 1; ++row)
            EXPECT_EQ(testing_support::ScreenRow(row), std::string(80, ' ')) << row;
    }

    std::string startDir_ = std::filesystem::current_path();
    testing_support::TempDir dir_;
    std::string program_ = dir_.File("keelswap");
    Bytes head_ = Bytes(64, 0x5A);
    config::SavedBytes loaded_{};  // the zeros after the marker; then what each save wrote
};

TEST_F(SetupDialog, FirstRunWithEnterEverywhere) {
    for (int rows : {25, 50}) {
        StartScreen(rows);
        settings_ = config::ShippedConfigBlock();
        RunOn(PathsEnter + DefaultsEnter + Keys{Word::Esc});
        // The paths screen, as it stands at the FOLDER.SYS question.
        const Shot& paths = AtKey(5);
        EXPECT_EQ(paths.Row(4), Padded("Path and names on different area configuration files : ")) << rows;
        EXPECT_EQ(paths.Row(6), Padded("IMail's configuration file IMAIL.AR .. : "));
        EXPECT_EQ(paths.Row(7), Padded("Name ... : " + Field("IMAIL.AR", 68)));
        EXPECT_EQ(paths.Row(9), Padded("Create RemoteAccess' Messages.RA (Y/n) : "));
        EXPECT_EQ(paths.Row(10), Padded("Name ... : " + Field("MESSAGES.RA", 68)));
        EXPECT_EQ(paths.Row(12), Padded("Create QuickBBS' Config.BBS .... (y/N) : "));
        EXPECT_EQ(paths.Row(13), Padded(""));
        EXPECT_EQ(paths.Row(15), Padded("Create AREAS.BBS ............... (y/N) : "));
        EXPECT_EQ(paths.Row(16), Padded(""));
        EXPECT_EQ(paths.Row(18), Padded("Create FrontDoor's FOLDER.SYS .. (y/N) : "));
        // No question on a first run: the default access screen, all values 0.
        const Shot& read = AtKey(6);
        EXPECT_EQ(read.Row(3), Padded(""));
        EXPECT_EQ(read.Row(4),
                  Padded(" The next security levels are not used directly with RemoteAccess and QuickBBS"));
        EXPECT_EQ(read.Row(5),
                  Padded(" but is used as defaults for the following securitys and flags to access the"));
        EXPECT_EQ(read.Row(6), Padded(" different Groups. These can be edited later."));
        EXPECT_EQ(read.Row(9), Padded("  Read security  : " + Field("0", 5)));
        EXPECT_EQ(read.Row(11), Padded(""));
        const Shot& readFlagD = AtKey(10);
        EXPECT_EQ(readFlagD.Row(10), Padded(std::string(19, ' ') + "12345678"));
        EXPECT_EQ(readFlagD.Row(11), Padded("  Read flags A   : --------"));
        EXPECT_EQ(readFlagD.Row(14), Padded("  Read flags D   : --------"));
        // Rows 9 to 20 cleared for the next kind; the text above stays.
        const Shot& write = AtKey(11);
        EXPECT_EQ(write.Row(4), read.Row(4));
        EXPECT_EQ(write.Row(9), Padded("  Write Security : " + Field("0", 5)));
        EXPECT_EQ(write.Row(10), Padded(""));
        EXPECT_EQ(AtKey(15).Row(14), Padded("  Write flags D  : --------"));
        EXPECT_EQ(AtKey(16).Row(9), Padded("  Sysop Security : " + Field("0", 5)));
        EXPECT_EQ(AtKey(20).Row(14), Padded("  Sysop flags D  : --------"));
        // Left with the sysop level 0: the warning on the bottom row, the screen as it was.
        const Shot& warned = AtKey(21);
        EXPECT_EQ(warned.Row(ui::WorkingWindow(toolkit_).bottom + 1), Padded(SysopZeroRow)) << rows;
        EXPECT_EQ(warned.Row(9), AtKey(16).Row(9));
        // Then the group access editor on group A.
        const Shot& groups = AtKey(22);
        EXPECT_EQ(groups.Row(6), Padded(""));
        EXPECT_EQ(groups.Row(7).substr(21, 48), " READ flags and security assignments for group A");
        ExpectSaved();
        EXPECT_EQ(settings_.MakeMessagesRa, 1);
        EXPECT_EQ(settings_.MakeConfigBbs + settings_.MakeAreasBbs + settings_.MakeFolderSys, 0);
        ExpectWorkingWindowCleared();
    }
}

TEST_F(SetupDialog, BothBoardOutputsOffSaveRightAfterThePaths) {
    MarkGroups();
    // A path unlike the shipped one, so that a reset to the default would be noticed.
    settings_.MessagesRaPath.Set("OLD\\MESSAGES.RA");
    // The keys in order: the IMAIL.AR name, no to MESSAGES.RA, the default no to CONFIG.BBS, yes
    // to AREAS.BBS, its name, and the default no to FOLDER.SYS. No Esc follows, because with both
    // board outputs off neither the access defaults nor the group editor comes up.
    RunOn({Word::Enter, 'n', Word::Enter, 'y', Word::Enter, Word::Enter});
    EXPECT_EQ(KeysTaken(), 6u);
    // Switched off: no path field; switched on: the field on the next row.
    EXPECT_EQ(AtKey(2).Row(10), Padded(""));
    EXPECT_EQ(AtKey(4).Row(16), Padded("Name ... : " + Field("AREAS.BBS", 68)));
    const config::ConfigBlock& cfg = settings_;
    EXPECT_EQ(cfg.MakeMessagesRa, 0);
    // Switching an output off keeps its stored path.
    EXPECT_EQ(cfg.MessagesRaPath.Get(), "OLD\\MESSAGES.RA");
    EXPECT_EQ(cfg.MakeAreasBbs, 1);
    ExpectGroupsMarked();
    ExpectSaved();
    ExpectWorkingWindowCleared();
}

TEST_F(SetupDialog, SlashCAnsweredEnterGoesStraightToTheGroupsAndKeepsThem) {
    // This is what makes the dialog ask about the global settings instead of going straight to the
    // default access screen.
    settings_.Configured = 1;
    MarkGroups();
    // Key 6 answers the question with its default, no, and key 7 leaves the group editor.
    RunOn(PathsEnter + Keys{Word::Enter, Word::Esc});
    EXPECT_EQ(AtKey(6).Row(3), Padded("Do you want to change the global security/flag settings (y/N) : "));
    const Shot& groups = AtKey(7);
    EXPECT_EQ(groups.Row(3), Padded(""));
    EXPECT_EQ(groups.Row(7).substr(21, 48), " READ flags and security assignments for group A");
    // The 77 is the mark from MarkGroups, so the editor shows the group's own level and not the
    // default of 0.
    EXPECT_EQ(groups.Row(9).substr(29, 14), "Security  : 77");
    ExpectGroupsMarked();
    ExpectSaved();
}

TEST_F(SetupDialog, SlashCAnsweredYesGivesAllGroupsTheNewDefaults) {
    settings_.Configured = 1;
    MarkGroups();
    // AltD empties a field before the typing. Read gets level 42, Write gets "xx" in its third
    // entry, which is flags B, and Sysop gets level -5; the plain Enters keep the other entries,
    // 15 in all.
    const Keys defaults = Keys{Word::AltD, '4', '2', Word::Enter} + Times(Word::Enter, 4) +  // Read
                          Keys{Word::Enter, Word::Enter} + Keys{Word::AltD, 'x', 'x', Word::Enter} +
                          Times(Word::Enter, 2) +                                           // Write, flags B
                          Keys{Word::AltD, '-', '5', Word::Enter} + Times(Word::Enter, 4);  // Sysop
    RunOn(PathsEnter + Keys{'y'} + defaults + Keys{Word::Esc});
    // The entry starts from the stored default, 0, although the groups hold 77.
    EXPECT_EQ(AtKey(7).Row(9), Padded("  Read security  : " + Field("0", 5)));
    const config::ConfigBlock& cfg = settings_;
    EXPECT_EQ(cfg.DefaultReadSecurity.Get(), 42);
    // "xx" sets the two lowest bits, 1 + 2 = 3, and index 1 is flags B.
    EXPECT_EQ(cfg.DefaultWriteFlags[1], 3);
    // The level is kept in 16 bits, so the typed -5 reads back unsigned as 65536 - 5 = 65531.
    EXPECT_EQ(cfg.DefaultSysopSecurity.Get(), 65531);
    for (int g = 1; g <= config::GroupCount; ++g) {
        const config::GroupAccess a = config::GroupAccessOf(cfg, g);
        EXPECT_EQ(a.Read.Security, 42) << g;
        EXPECT_EQ(a.Write.Flags[1], 3) << g;
        EXPECT_EQ(a.Sysop.Security, 65531) << g;
        // The mark 0x99 is gone although this flag entry was left at its default: a group gets the
        // whole set of defaults, not just the changed values.
        EXPECT_EQ(a.Sysop.Flags[3], 0) << g;
    }
    // The last screen is the group editor at the Esc, already showing the new level.
    EXPECT_EQ(recorder_->atKeys.back().Row(9).substr(29, 14), "Security  : 42");
    ExpectSaved();
}

TEST_F(SetupDialog, AGroupEditedBeforeTheEscIsInTheSavedBlock) {
    settings_.Configured = 1;
    MarkGroups();
    // The keys choose the Sysop kind, go to the last group, 26, and open it. The level becomes
    // 123, four Enters keep the flags, and Esc leaves the editor.
    const Keys editor = Keys{'s', Word::End, Word::Enter, Word::AltD, '1', '2', '3', Word::Enter} +
                        Times(Word::Enter, 4) + Keys{Word::Esc};
    RunOn(PathsEnter + Keys{Word::Enter} + editor);
    const config::ConfigBlock& cfg = settings_;
    EXPECT_EQ(config::GroupAccessOf(cfg, 26).Sysop.Security, 123);
    EXPECT_EQ(config::GroupAccessOf(cfg, 26).Read.Security, 77);
    // The neighbouring group still has the zero that the canary gave it.
    EXPECT_EQ(config::GroupAccessOf(cfg, 25).Sysop.Security, 0);
    // The Esc ends the editor without undoing the finished edit, so the file must hold it too.
    ExpectSaved();
}

TEST_F(SetupDialog, APathLongerThanItsFieldStaysWholeUnlessChanged) {
    const std::string longPath = "/srv/bbs/" + std::string(90, 'm') + "/IMAIL.AR";
    config::ConfigBlock& cfg = settings_;
    cfg.ImailArPath.Set(longPath);
    cfg.MessagesRaPath.Set(longPath);
    cfg.MakeConfigBbs = 1;
    Push(Keys{Word::Enter, Word::Enter, Word::Enter, Word::AltD} + setup_testing::Typed("NEW.RA") +
         Keys{Word::Enter, Word::Enter, Word::Esc, Word::Enter, Word::Enter});
    host::Console().SetWindow(toolkit_.fullScreen);
    setup::EditPathsAndOutputs(toolkit_, settings_);
    EXPECT_TRUE(recorder_->ScriptEmpty());
    EXPECT_EQ(AtKey(0).Row(7), Padded("Name ... : " + longPath.substr(0, 68)));
    // Left by Enter, the field shows the whole path again, on to the next row: what is stored.
    EXPECT_EQ(AtKey(1).Row(7), "Name ... : " + longPath.substr(0, 69));
    EXPECT_EQ(AtKey(1).Row(8), Padded(longPath.substr(69)));
    // Its directory is missing: said on the bottom row, the path cut at its front to fit.
    EXPECT_EQ(AtKey(1).Row(20),
              Padded("Directory not found: ..." + std::string(24, 'm') + " (Enter keeps it, Esc edits it)"));
    EXPECT_EQ(AtKey(2).Row(20), AtKey(0).Row(20));
    EXPECT_EQ(cfg.ImailArPath.Get(), longPath.substr(0, 127));
    EXPECT_EQ(cfg.MessagesRaPath.Get(), "NEW.RA");
    EXPECT_EQ(cfg.ConfigBbsPath.Get(), "CONFIG.BBS");
}

// A path whose directory is missing is said on the bottom row when its field is left: Esc goes
// back to the field with the text as typed, Enter keeps it and goes on; the row is put back.
TEST_F(SetupDialog, AMissingDirectoryIsSaidAndEnterKeepsItOrEscEditsIt) {
    const std::string missing = "no/MESSAGES.RA";  // seen from the board's directory, where the setup runs
    const std::string warning = "Directory not found: no (Enter keeps it, Esc edits it)";
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "Enter" : "Esc");
        settings_ = config::ShippedConfigBlock();
        StartScreen(25);
        // IMAIL.AR as it is; MESSAGES.RA's question, then its path typed anew.
        Keys keys = Keys{Word::Enter, Word::Enter, Word::AltD} + Typed(missing) + Keys{Word::Enter};
        keys =
            keys + (keep ? Keys{Word::Enter} : Keys{Word::Esc, Word::End} + Typed("X") + Keys{Word::Enter});
        if (!keep) keys = keys + Keys{Word::Enter};  // keeps the path with X
        keys = keys + Times(Word::Enter, 3);         // the other outputs stay off
        Push(keys);
        host::Console().SetWindow(toolkit_.fullScreen);
        setup::EditPathsAndOutputs(toolkit_, settings_);
        EXPECT_TRUE(recorder_->ScriptEmpty());
        const size_t at = 3 + missing.size() + 1;  // the key read while the warning stands
        EXPECT_EQ(AtKey(at).Row(20), Padded(warning));
        EXPECT_EQ(AtKey(at).Row(10), Padded("Name ... : " + Field(missing, 68)));
        EXPECT_EQ(AtKey(at + 1).Row(20), AtKey(0).Row(20));
        if (keep) {
            EXPECT_EQ(settings_.MessagesRaPath.Get(), missing);
        } else {
            // Back in the field with its text: End and X add to it; the new path warns as well.
            EXPECT_EQ(settings_.MessagesRaPath.Get(), missing + "X");
        }
    }
}

// The default access screen warns of a sysop level of 0 only.
TEST_F(SetupDialog, OnlyASysopLevelOfZeroIsSaidOnTheDefaultAccessScreen) {
    const struct {
        const char* typed;
        bool warned;
    } cases[] = {{"0", true}, {"", true}, {"abc", true}, {"100", false}, {"-5", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        settings_ = config::ShippedConfigBlock();
        StartScreen(25);
        ui::ClearRows(toolkit_, 2, 19);
        // Read and Write as they are; the sysop level typed.
        Keys keys = Times(Word::Enter, 10) + Keys{Word::AltD} + Typed(c.typed) + Keys{Word::Enter};
        keys = keys + Times(Word::Enter, 4);
        if (c.warned) keys = keys + Keys{'q'};  // any key goes on
        Push(keys);
        host::Console().SetWindow(toolkit_.fullScreen);
        setup::EditDefaultAccess(toolkit_, settings_);
        EXPECT_TRUE(recorder_->ScriptEmpty());
        const Shot& last = recorder_->atKeys.back();
        EXPECT_EQ(last.Row(20), c.warned ? Padded(SysopZeroRow) : Padded("")) << c.typed;
    }
}

// Ctrl+C, as the terminal's raw mode delivers it.
constexpr uint16_t CtrlC = 0x2E03;

// Where Ctrl+C comes in each case: the keys before it, on the shipped settings of a /C run.
struct LeavePlace {
    const char* name;
    Keys before;
};
std::ostream& operator<<(std::ostream& os, const LeavePlace& p) {
    return os << p.name;
}
const LeavePlace LeavePlaces[] = {
    {"a path field, text typed and the cursor moved", Keys{Word::AltD} + Typed("NEW.AR") + Keys{Word::Left}},
    {"a Y/N question", Keys{Word::Enter}},
    {"the question of /C", PathsEnter},
    {"the group editor", PathsEnter + Keys{Word::Enter, Word::PgDn}},
};

// Y leaves with 130, and nothing is saved.
TEST_F(SetupDialog, CtrlCThenYLeavesWithoutSaving) {
    for (const LeavePlace& place : LeavePlaces) {
        settings_ = config::ShippedConfigBlock();
        settings_.Configured = 1;
        const Bytes before = testing_support::ReadBytes(program_);
        StartScreen(25);
        Push(place.before + Keys{CtrlC, 'y'});
        try {
            setup::RunSetup(toolkit_, settings_, program_, loaded_);
            ADD_FAILURE() << place << ": the setup went on";
        } catch (const base::RunStop& stop) {
            EXPECT_EQ(stop.exitCode, 130) << place;
            EXPECT_STREQ(stop.place, "") << place;
        }
        EXPECT_TRUE(recorder_->ScriptEmpty()) << place;
        const Shot& asked = recorder_->atKeys.back();
        EXPECT_EQ(asked.Row(20), Padded("Leave the setup without saving? (y/N) ")) << place;
        EXPECT_EQ(testing_support::ReadBytes(program_), before) << place;
    }
}

// Any other key puts back the row and the cursor; the screen goes on where it was, and the
// keys typed after the answer reach it.
TEST_F(SetupDialog, CtrlCThenAnyOtherKeyGoesOnWhereItWas) {
    for (const LeavePlace& place : LeavePlaces) {
        for (uint16_t answer : {uint16_t{'n'}, Word::Esc, Word::Enter, uint16_t{0x4400} /* F10 */, CtrlC}) {
            settings_ = config::ShippedConfigBlock();
            settings_.Configured = 1;
            StartScreen(25);
            // Home only so that the screen after the answer is recorded.
            Push(place.before + Keys{CtrlC, answer, Word::Home});
            const size_t at = place.before.size();
            try {
                setup::RunSetup(toolkit_, settings_, program_, loaded_);
            } catch (const testing_support::ScriptExhausted&) {
                // The screen waits for its next key, as it did before Ctrl+C.
            }
            ASSERT_GE(KeysTaken(), at + 3) << place;
            const Shot& beforeKey = AtKey(at);
            const Shot& asked = AtKey(at + 1);
            const Shot& back = AtKey(at + 2);
            EXPECT_EQ(asked.Row(20), Padded("Leave the setup without saving? (y/N) ")) << place;
            EXPECT_EQ(back.rows, beforeKey.rows) << place << " answer " << answer;
            EXPECT_EQ(back.cursorCol, beforeKey.cursorCol) << place;
            EXPECT_EQ(back.cursorRow, beforeKey.cursorRow) << place;
            EXPECT_EQ(back.cursorStart, beforeKey.cursorStart) << place;
            EXPECT_EQ(back.cursorEnd, beforeKey.cursorEnd) << place;
        }
    }
    // After N the field takes the keys as before: the typed text is stored.
    settings_ = config::ShippedConfigBlock();
    settings_.Configured = 1;
    StartScreen(25);
    RunOn(Keys{Word::AltD} + Typed("NEW.AR") + Keys{CtrlC, 'n', Word::Right} + Typed("X") +
          Keys{Word::Enter} /* keeps the missing file */ + PathsEnter + Keys{Word::Enter, Word::Esc});
    EXPECT_EQ(settings_.ImailArPath.Get(), "NEW.ARX");
    ExpectSaved();
}

}  // namespace
