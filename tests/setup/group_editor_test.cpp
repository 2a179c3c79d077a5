// SPDX-License-Identifier: MIT
// The group access editor on a key script: its screen, paging, the kind of access shown and
// the edits of the shown group.
#include "setup/group_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/setup_entries.h"
#include "setup/setup_fixture.h"

namespace {

using namespace setup_testing;

// Every group and kind with a level and flag bytes of its own: Read 100 + g, Write 200 + g,
// Sysop 300 + g; flag byte k of Read g + k, of Write 2g + k, of Sysop 3g + k.
void FillGroups(config::ConfigBlock& settings) {
    // Groups count from 1 here, whereas the tests index the arrays of the block from 0, so group 1
    // is letter A and index 0. For g = 2 and k = 3 the levels are 102, 202 and 302 and the flag
    // bytes 5, 7 and 9, so a mixed-up group or kind shows up as a wrong number.
    for (int g = 1; g <= config::GroupCount; ++g) {
        config::GroupAccess a{};
        a.Read.Security = static_cast<uint16_t>(100 + g);
        a.Write.Security = static_cast<uint16_t>(200 + g);
        a.Sysop.Security = static_cast<uint16_t>(300 + g);
        for (int k = 0; k < 4; ++k) {
            a.Read.Flags[k] = static_cast<uint8_t>(g + k);
            a.Write.Flags[k] = static_cast<uint8_t>(2 * g + k);
            a.Sysop.Flags[k] = static_cast<uint8_t>(3 * g + k);
        }
        config::SetGroupAccess(settings, g, a);
    }
}

class GroupEditor : public SetupScreenTest {
  protected:
    // The tests call the editor directly, so the full-screen window and the cleared rows have to
    // be prepared here, after the base class has set up the screen.
    void SetUp() override {
        SetupScreenTest::SetUp();
        FillGroups(settings_);
        testing_support::TestConsole().SetWindow(toolkit_.fullScreen);
        ui::ClearRows(toolkit_, 2, 19);
    }
    // Runs the editor on the keys and a final Esc; the screen as it stood at that Esc.
    Shot Run(const std::vector<uint16_t>& keys) {
        // The whole script is queued first because the editor returns only once it has been left;
        // the Esc added below is what ends it.
        Push(keys);
        Push(Word::Esc);
        setup::EditGroupAccess(toolkit_, settings_);
        EXPECT_TRUE(recorder_->ScriptEmpty());
        // The recorder takes its shot before a key is consumed, so the last one shows the effect
        // of every key in the list but not of the closing Esc.
        return recorder_->atKeys.back();
    }
};

// What rows 7 to 14 show for a group and kind, from column 22 and 30 on.
void ExpectShows(const Shot& shot, const std::string& caption, char letter, int level,
                 const uint8_t (&flags)[4], const std::string& what) {
    // Index 21 is column 22. The six-character caption, the 41 of the text and the letter make 48,
    // and the rest of the row up to column 80 must be blank.
    EXPECT_EQ(shot.Row(7).substr(21),
              caption + "flags and security assignments for group " + letter + std::string(80 - 21 - 48, ' '))
        << what;
    // The label takes 12 of the 21 cells; the other nine hold the number and blanks, so digits
    // left behind by a longer level fail here.
    EXPECT_EQ(shot.Row(9).substr(29, 21),
              ("Security  : " + std::to_string(level) + "         ").substr(0, 21))
        << what;
    // The digits start at column 42, right above the first flag character: column 30 plus a label
    // of 12.
    EXPECT_EQ(shot.Row(10).substr(41, 8), "12345678") << what;
    const char* labels[] = {"Flags A   : ", "Flags B   : ", "Flags C   : ", "Flags D   : "};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(shot.Row(11 + k).substr(29, 20), labels[k] + setup::FlagsToText(flags[k])) << what << k;
}

TEST_F(GroupEditor, OpensOnGroupARead) {
    const Shot shot = Run({});
    EXPECT_EQ(shot.Row(4),
              " The following security levels will be associated with the group tag listed     ");
    EXPECT_EQ(shot.Row(5).substr(0, 14), " in IMAIL.AR  ");
    EXPECT_EQ(shot.Row(16), std::string(15, ' ') + "<ENTER> Edit group      -  <ESC>   Exit and save" +
                                std::string(17, ' '));
    EXPECT_EQ(shot.Row(17).substr(15, 48), "<PgUp>  Previous group  -  <PgDn>  Next group   ");
    EXPECT_EQ(shot.Row(18).substr(15, 48), "<HOME>  Group A         -  <END>   Group Z      ");
    EXPECT_EQ(shot.Row(19).substr(0, 63),
              std::string(15, ' ') + "<R> Read     -     <W> Write     -     <S> Sysop");
    ExpectShows(shot, " READ ", 'A', 101, settings_.GroupReadFlags[0], "entry");
    // The shot tells of the cursor while the editor waits for a key; the check after it reads the
    // live console once the editor has returned.
    EXPECT_TRUE(shot.cursorHidden);
    EXPECT_FALSE((testing_support::TestConsole().Cells().cursorStart & 0x20) != 0)
        << "the cursor is visible on return";
}

TEST_F(GroupEditor, PagesThroughTheGroupsAndKeepsTheKindUntilRWOrS) {
    // Each script starts on group A and Read. Paging wraps at both ends, changing the kind keeps
    // the group, and Alt+W and Ctrl+W must not count as W.
    const struct {
        const char* what;
        std::vector<uint16_t> keys;
        char letter;
        char kind;  // R, W or S
    } cases[] = {
        {"PgUp from A", {Word::PgUp}, 'Z', 'R'},
        {"PgDn from Z", {Word::End, Word::PgDn}, 'A', 'R'},
        {"End", {Word::PgDn, Word::End}, 'Z', 'R'},
        {"Home", {Word::PgDn, Word::PgDn, Word::Home}, 'A', 'R'},
        {"PgUp twice from A", {Word::PgUp, Word::PgUp}, 'Y', 'R'},
        {"W then PgDn", {'W', Word::PgDn}, 'B', 'W'},
        {"w, PgDn twice", {'w', Word::PgDn, Word::PgDn}, 'C', 'W'},
        {"S", {'S'}, 'A', 'S'},
        {"s then End", {'s', Word::End}, 'Z', 'S'},
        {"W then r", {'W', 'r'}, 'A', 'R'},
        {"S then R", {'S', 'R'}, 'A', 'R'},
        {"Alt+W", {Word::AltW}, 'A', 'R'},
        {"Ctrl+W", {Word::CtrlW}, 'A', 'R'},
        {"other letters", {'x', 'q', '1'}, 'A', 'R'},
    };
    for (const auto& c : cases) {
        FillGroups(settings_);
        const Shot shot = Run(c.keys);
        // 'A' is 65, which gives index 0; 'Z' is 90, which gives 25.
        const size_t g = static_cast<size_t>(c.letter - 64 - 1);
        const config::ConfigBlock& cfg = settings_;
        if (c.kind == 'R')
            ExpectShows(shot, " READ ", c.letter, cfg.GroupReadSecurity[g].Get(), cfg.GroupReadFlags[g],
                        c.what);
        if (c.kind == 'W')
            ExpectShows(shot, "WRITE ", c.letter, cfg.GroupWriteSecurity[g].Get(), cfg.GroupWriteFlags[g],
                        c.what);
        if (c.kind == 'S')
            ExpectShows(shot, "SYSOP ", c.letter, cfg.GroupSysopSecurity[g].Get(), cfg.GroupSysopFlags[g],
                        c.what);
    }
}

TEST_F(GroupEditor, EnterAndCtrlEnterEditAllFiveValuesOfTheShownGroupAndKind) {
    // One pass over the five entries: the level becomes 7, flags A get an x in the first place
    // (1), B and C are left by Enter, and flags D get an x in the second place (2). Alt+D empties
    // an entry before the typing.
    const std::vector<uint16_t> entries = {Word::AltD, '7',         Word::Enter, Word::AltD,
                                           'x',        Word::Enter, Word::Enter, Word::Enter,
                                           Word::AltD, '-',         'x',         Word::Enter};
    std::vector<uint16_t> keys = {Word::Enter};
    keys.insert(keys.end(), entries.begin(), entries.end());
    keys.insert(keys.end(), {'W', Word::PgDn, Word::CtrlEnter});
    keys.insert(keys.end(), entries.begin(), entries.end());
    const Shot shot = Run(keys);
    const config::ConfigBlock& cfg = settings_;
    EXPECT_EQ(cfg.GroupReadSecurity[0].Get(), 7);
    EXPECT_EQ(cfg.GroupReadFlags[0][0], 1);
    EXPECT_EQ(cfg.GroupReadFlags[0][1], 2);  // left as it was
    EXPECT_EQ(cfg.GroupReadFlags[0][3], 2);
    EXPECT_EQ(cfg.GroupWriteSecurity[1].Get(), 7);
    EXPECT_EQ(cfg.GroupWriteFlags[1][0], 1);
    EXPECT_EQ(cfg.GroupWriteFlags[1][3], 2);
    // Read of group B and Write of group A each share one half with an edited pair, and must keep
    // their filled values.
    EXPECT_EQ(cfg.GroupReadSecurity[1].Get(), 102);
    EXPECT_EQ(cfg.GroupWriteSecurity[0].Get(), 201);
    ExpectShows(shot, "WRITE ", 'B', 7, cfg.GroupWriteFlags[1], "after the edits");
    // The first entry of an edit sits at column 30 of row 9, its field from column 42.
    EXPECT_EQ(AtKey(1).Row(9).substr(29, 17), "Security  : 101\xFA\xFA");
}

TEST_F(GroupEditor, EscInsideTheLevelKeepsItAndTheEditGoesOn) {
    // The Esc drops the typed 9 and moves on to flags A, which take the x; the last three Enters
    // pass flags B to D.
    Run({Word::Enter, '9', Word::Esc, Word::AltD, 'x', Word::Enter, Word::Enter, Word::Enter, Word::Enter});
    EXPECT_EQ(settings_.GroupReadSecurity[0].Get(), 101);
    EXPECT_EQ(settings_.GroupReadFlags[0][0], 1);
}

TEST_F(GroupEditor, AShorterLevelLeavesNoTraceOfALongerOne) {
    settings_.GroupReadSecurity[0].Set(12345);
    const Shot shot =
        Run({Word::Enter, Word::AltD, '7', Word::Enter, Word::Enter, Word::Enter, Word::Enter, Word::Enter});
    // Shot 0 precedes the edit and proves that five digits were on the screen to be wiped.
    EXPECT_EQ(AtKey(0).Row(9).substr(29, 21), "Security  : 12345    ");
    EXPECT_EQ(shot.Row(9).substr(29, 21), "Security  : 7        ");
}

TEST_F(GroupEditor, ALevelBelowMinus9999IsShownWholeAndKeptWhenLeftAsShown) {
    settings_.GroupReadSecurity[0].Set(40000);
    const Shot shot = Run({Word::Enter, Word::Enter, Word::Enter, Word::Enter, Word::Enter, Word::Enter});
    // The stored 16 bits are shown as a signed number: 40000 - 65536 = -25536.
    EXPECT_EQ(AtKey(0).Row(9).substr(29, 21), "Security  : -25536   ");
    // Six characters do not fit the five cells of the field, so the minus is out of view. Storing
    // the visible text would give 25536; an entry left unchanged must keep 40000.
    EXPECT_EQ(AtKey(1).Row(9).substr(29, 17), "Security  : 25536");
    EXPECT_EQ(settings_.GroupReadSecurity[0].Get(), 40000);
    EXPECT_EQ(shot.Row(9).substr(29, 21), "Security  : -25536   ");
}

}  // namespace
