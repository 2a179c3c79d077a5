// SPDX-License-Identifier: MIT
#include "setup/group_editor.h"

#include <cstdint>
#include <string>

#include "base/strings.h"
#include "config/config_block.h"
#include "host/console/text_console.h"
#include "setup/setup_entries.h"
#include "ui/cursor.h"
#include "ui/keyboard.h"
#include "ui/screen_placement.h"

namespace setup {
namespace {

// Pages through the groups and edits their security levels and flag bytes directly in the settings
// block. EditGroupAccess draws the help once, then repeats a cycle: show the group, wait for a
// key, act on it. MovedGroup and SwitchedKind turn the key into the next group and kind, and Enter
// or Ctrl+Enter opens the entries through EditGroup. Showing and editing both reach the block
// through TablesOf, so a stored entry appears on the next pass.
constexpr uint8_t LightGrey = 7, White = 15;
constexpr int Leave = 0;  // the group number that ends the editor

enum class AccessKind { Read, Write, Sysop };

// The tables of one kind of access in the block.
struct KindTables {
    const char* caption;  // 6 characters
    // Points into the settings block itself, as flags does, indexed by group number minus 1; a
    // write through either changes the settings even when the KindTables is const.
    config::LeWord* security;
    config::FlagBytes* flags;
};

KindTables TablesOf(config::ConfigBlock& cfg, AccessKind kind) {
    switch (kind) {
        case AccessKind::Read:
            return {" READ ", cfg.GroupReadSecurity, cfg.GroupReadFlags};
        case AccessKind::Write:
            return {"WRITE ", cfg.GroupWriteSecurity, cfg.GroupWriteFlags};
        case AccessKind::Sysop:
            break;
    }
    return {"SYSOP ", cfg.GroupSysopSecurity, cfg.GroupSysopFlags};
}

const char* const FlagLabels[4] = {"Flags A   : ", "Flags B   : ", "Flags C   : ", "Flags D   : "};

void DrawHelp(const ui::Toolkit& toolkit) {
    host::TextConsole& con = toolkit.Console();
    con.GotoXY(1, 4);
    con.TextColor(LightGrey);
    con.WriteLn(" The following security levels will be associated with the group tag listed ");
    con.WriteLn(" in IMAIL.AR ");
    con.GotoXY(1, 16);
    for (const char* line : {"<ENTER> Edit group      -  <ESC>   Exit and save",
                             "<PgUp>  Previous group  -  <PgDn>  Next group   ",
                             "<HOME>  Group A         -  <END>   Group Z      ",
                             "<R> Read     -     <W> Write     -     <S> Sysop"})
        con.WriteLn(base::CenterText(line, 40));
    con.TextColor(White);
}

void ShowGroup(const ui::Toolkit& toolkit, config::ConfigBlock& settings, int group, AccessKind kind) {
    host::TextConsole& con = toolkit.Console();
    const KindTables t = TablesOf(settings, kind);
    // Groups count from 1, the tables from 0. Leave (0) would wrap to a huge index, so it must not
    // be passed in.
    const size_t g = static_cast<size_t>(group - 1);
    ui::WriteAt(toolkit, 22, 7, t.caption);
    con.Write(std::string("flags and security assignments for group ") + static_cast<char>(64 + group));
    ui::WriteAt(toolkit, 30, 9, "Security  : ");
    // The blanks cover the end of a longer level shown before.
    con.Write(std::to_string(static_cast<int16_t>(t.security[g].Get())) + "    ");
    // Each label takes 12 characters from column 30, so the flags begin at column 42, right under
    // the ruler.
    ui::WriteAt(toolkit, 42, 10, FlagRuler);
    for (uint8_t k = 0; k < 4; ++k)
        ui::WriteAt(toolkit, 30, static_cast<uint8_t>(11 + k), FlagLabels[k] + FlagsToText(t.flags[g][k]));
    con.WriteLn();
}

void EditGroup(const ui::Toolkit& toolkit, config::ConfigBlock& settings, int group, AccessKind kind) {
    const KindTables t = TablesOf(settings, kind);
    const size_t g = static_cast<size_t>(group - 1);
    // The stored word is unsigned but edited as signed: 0xFFFF is offered as -1, and an entered -1
    // is stored as 0xFFFF again.
    t.security[g].Set(static_cast<uint16_t>(
        EnterNumber(toolkit, 30, 9, "Security  : ", static_cast<int16_t>(t.security[g].Get()))));
    ui::WriteAt(toolkit, 42, 10, FlagRuler);
    for (uint8_t k = 0; k < 4; ++k)
        t.flags[g][k] = EnterFlags(toolkit, 30, static_cast<uint8_t>(11 + k), FlagLabels[k], t.flags[g][k]);
}

int MovedGroup(int group, ui::KeyCode key) {
    switch (key) {
        case ui::Key::PgUp:
            // Paging wraps at both ends, so stepping back from group 1 cannot produce Leave by
            // accident.
            return group == 1 ? config::GroupCount : group - 1;
        case ui::Key::PgDn:
            return group == config::GroupCount ? 1 : group + 1;
        case ui::Key::Home:
            return 1;
        case ui::Key::End:
            return config::GroupCount;
        case ui::Key::Esc:
            return Leave;
        default:
            return group;
    }
}

// A character key carries its character in the high byte; special keys have none there.
AccessKind SwitchedKind(AccessKind kind, ui::KeyCode key) {
    switch (key >> 8) {
        case 'R':
        case 'r':
            return AccessKind::Read;
        case 'W':
        case 'w':
            return AccessKind::Write;
        case 'S':
        case 's':
            return AccessKind::Sysop;
        default:
            return kind;
    }
}

}  // namespace

void EditGroupAccess(const ui::Toolkit& toolkit, config::ConfigBlock& settings) {
    DrawHelp(toolkit);
    int group = 1;
    AccessKind kind = AccessKind::Read;
    while (group != Leave) {
        ShowGroup(toolkit, settings, group, kind);
        ui::CursorOff(toolkit);
        const ui::KeyCode key = ui::ReadKeyCode(toolkit);
        // Both calls get the same key: a paging key leaves the kind alone, a letter leaves the
        // group alone. Esc makes the group Leave, which ends the loop.
        group = MovedGroup(group, key);
        kind = SwitchedKind(kind, key);
        if (key != ui::Key::Esc && key != ui::Key::Enter && key != ui::Key::CtrlEnter) continue;
        // Esc comes this far too, so the cursor hidden for the key wait is on again when the
        // editor returns.
        ui::CursorOn(toolkit);
        if (group != Leave) EditGroup(toolkit, settings, group, kind);
    }
}

}  // namespace setup
