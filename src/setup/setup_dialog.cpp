// SPDX-License-Identifier: MIT
#include "setup/setup_dialog.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/run_stop.h"
#include "config/config_block.h"
#include "config/save_config.h"
#include "convert/outputs.h"
#include "convert/warning_kinds.h"
#include "host/console/text_console.h"
#include "host/files/trusted_walk.h"
#include "setup/group_editor.h"
#include "setup/setup_entries.h"
#include "ui/field_editor.h"
#include "ui/leave_question.h"
#include "ui/screen_placement.h"

namespace setup {
namespace {

constexpr uint8_t PathFieldLength = 68;  // after the 11-character label: columns 12 to 79
constexpr uint8_t LightGrey = 7, White = 15;

constexpr uint8_t EnterKey = '\r', EscKey = 0x1B;

// The directory part of a path as typed: up to its last separator ("" for a bare name).
std::string DirectoryPart(const std::string& path) {
    const size_t at = path.find_last_of("/\\");
    if (at == std::string::npos) return "";
    return at == 0 ? path.substr(0, 1) : path.substr(0, at);
}

// What the run would fail on at this path, as the bottom row says it; "" when nothing. The
// directory must be there for every path; IMAIL.AR must be there as a regular file.
std::string PathProblem(const std::string& path, bool mustExist) {
    if (path.empty()) return "";
    const host::PathFinding found = host::LookAtPath(path, host::PathStyle::Dos);
    if (found == host::PathFinding::NoDirectory) {
        const std::string dir = DirectoryPart(path);
        return "Directory not found: " + (dir.empty() ? path : dir);
    }
    if (!mustExist) return "";
    if (found == host::PathFinding::NoFile) return "File not found: " + path;
    if (found == host::PathFinding::NotRegularFile) return "Not a regular file: " + path;
    return "";
}

// The bottom row's text: the problem and the keys, the path cut at its front to fit the row.
std::string PathWarning(const std::string& problem) {
    constexpr size_t Width = 79;
    const std::string keys = " (Enter keeps it, Esc edits it)";
    if (problem.size() + keys.size() <= Width) return problem + keys;
    const size_t colon = problem.find(": ") + 2;
    const size_t room = Width - keys.size() - colon - 3;
    return problem.substr(0, colon) + "..." + problem.substr(problem.size() - room) + keys;
}

// A path field at column 1. The field shows at most its 68 characters; a longer stored
// path stays whole unless the operator changes what is shown. A path the run would fail on
// (a missing directory; for IMAIL.AR, no regular file) is said on the bottom row when the
// field is left: Enter keeps it and goes on, Esc goes back to the field with its text.
void EditPath(const ui::Toolkit& toolkit, uint8_t row, config::CountedString<config::PathCapacity>& path,
              bool mustExist = false) {
    for (;;) {
        std::string text = path.Get();
        ui::EditFieldKeepingWhole(toolkit, 1, row, PathFieldLength, "Name ... : ", text);
        path.Set(text);
        const std::string problem = PathProblem(path.Get(), mustExist);
        if (problem.empty()) return;
        const uint16_t key = ui::AskOnBottomRow(toolkit, PathWarning(problem), [](uint16_t k) {
            return (k & 0xFF) == EnterKey || (k & 0xFF) == EscKey;
        });
        if ((key & 0xFF) == EnterKey) return;
    }
}

// The question at column 1 of row, the answer stored in the switch, and the path field on
// the next row when the switch is then on.
void EditOutput(const ui::Toolkit& toolkit, uint8_t row, const char* question, uint8_t& make,
                config::CountedString<config::PathCapacity>& path) {
    ui::WriteAt(toolkit, 1, row, question);
    make = AskYesNo(toolkit, make);
    if (make != 0) EditPath(toolkit, static_cast<uint8_t>(row + 1), path);
}

// The labels of the default access screen: 17 characters, the colon in column 16 of the label.
std::string EntryLabel(const std::string& name) {
    std::string label = name;
    label.resize(14, ' ');
    return label + " : ";
}

struct DefaultKind {
    const char* name;           // "Read", "Write", "Sysop"
    const char* securityLabel;  // as the screen writes it
    config::LeWord& security;
    config::FlagBytes& flags;
};

void EditDefaultKind(const ui::Toolkit& toolkit, const DefaultKind& kind) {
    kind.security.Set(static_cast<uint16_t>(
        EnterNumber(toolkit, 3, 9, kind.securityLabel, static_cast<int16_t>(kind.security.Get()))));
    ui::WriteAt(toolkit, 20, 10, FlagRuler);
    for (uint8_t k = 0; k < 4; ++k) {
        const std::string label = EntryLabel(std::string(kind.name) + " flags " + static_cast<char>('A' + k));
        kind.flags[k] = EnterFlags(toolkit, 3, static_cast<uint8_t>(11 + k), label, kind.flags[k]);
    }
}

bool TakesAccess(const convert::BoardSettings& cfg) {
    for (const convert::Output& output : convert::Outputs()) {
        if (output.takesAccess && output.On(cfg)) return true;
    }
    return false;
}

void CopyDefaultAccessToGroups(config::ConfigBlock& cfg) {
    const config::GroupAccess access = config::DefaultAccess(cfg);
    for (int g = 1; g <= config::GroupCount; ++g)
        config::SetGroupAccess(cfg, g, access);
}

}  // namespace

void EditPathsAndOutputs(const ui::Toolkit& toolkit, convert::BoardSettings& cfg, bool besideToo) {
    ui::WriteAt(toolkit, 1, 4, "Path and names on different area configuration files : ");
    ui::WriteAt(toolkit, 1, 6, "IMail's configuration file IMAIL.AR .. : ");
    EditPath(toolkit, 7, cfg.ImailArPath, true);
    // The outputs asked for, in the screen's order, each at the row its place among them gives.
    std::vector<const convert::Output*> asked;
    for (const convert::Output* output : convert::OutputsInSetupOrder())
        if (besideToo || output->InBlock()) asked.push_back(output);
    for (size_t place = 0; place < asked.size(); ++place)
        EditOutput(toolkit, static_cast<uint8_t>(convert::SetupRow(static_cast<int>(place), asked.size())),
                   asked[place]->setupQuestion, asked[place]->Switch(cfg), asked[place]->PathOf(cfg));
}

void EditDefaultAccess(const ui::Toolkit& toolkit, config::ConfigBlock& cfg) {
    host::TextConsole& con = toolkit.Console();
    con.TextColor(LightGrey);
    con.WriteLn();
    con.WriteLn(" The next security levels are not used directly with RemoteAccess and QuickBBS");
    con.WriteLn(" but is used as defaults for the following securitys and flags to access the");
    con.WriteLn(" different Groups. These can be edited later.");
    con.TextColor(White);
    const DefaultKind kinds[] = {
        {"Read", "Read security  : ", cfg.DefaultReadSecurity, cfg.DefaultReadFlags},
        {"Write", "Write Security : ", cfg.DefaultWriteSecurity, cfg.DefaultWriteFlags},
        {"Sysop", "Sysop Security : ", cfg.DefaultSysopSecurity, cfg.DefaultSysopFlags},
    };
    for (const DefaultKind& kind : kinds) {
        EditDefaultKind(toolkit, kind);
        // A sysop level of 0, which every group gets next, is said while the screen still shows it.
        if (&kind == &kinds[2] && cfg.DefaultSysopSecurity.Get() == 0)
            ui::AskOnBottomRow(toolkit,
                               convert::Warning{
                                   convert::WarningKind::SysopZero,
                                   "Sysop level 0 makes every caller a sysop",
                                   {},
                                   {}}.Shown() +
                                   " (press a key)");
        // Rows 9 to 20 for the next kind; after the last, rows 3 to 20.
        ui::ClearRows(toolkit, &kind == &kinds[2] ? 2 : 8, 19);
    }
}

void SaveIntoProgramFile(const ui::Toolkit& toolkit, const config::ConfigBlock& settings,
                         const std::string& programFile, config::SavedBytes& loaded,
                         const std::optional<host::FileIdentity>& shown) {
    const std::optional<config::MissingBlock> missing =
        config::SaveConfigTo(settings, programFile, loaded, shown);
    if (!missing) return;
    host::TextConsole& con = toolkit.Console();
    con.GotoXY(5, 8);
    con.WriteLn(missing->message);
    throw base::RunStop{config::NoBlockExitCode, "", missing->detail};
}

void RunSetup(const ui::Toolkit& toolkit, convert::BoardSettings& cfg, const std::string& programFile,
              config::SavedBytes& loaded, const std::function<void()>& beforeSave) {
    // The file as the screens begin, for the save to tell another program's change from a
    // corrupted file.
    const std::optional<host::FileIdentity> shown = host::IdentityOf(programFile);
    RunSetup(
        toolkit, cfg,
        [&](const convert::BoardSettings& settings) {
            SaveIntoProgramFile(toolkit, settings, programFile, loaded, shown);
        },
        false, beforeSave);
}

void RunSetup(const ui::Toolkit& toolkit, convert::BoardSettings& cfg,
              const std::function<void(const convert::BoardSettings&)>& save, bool besideToo,
              const std::function<void()>& beforeSave) {
    host::TextConsole& con = toolkit.Console();
    con.SetWindow(toolkit.fullScreen);
    {
        // Ctrl+C may leave the setup until the save begins.
        const ui::LeaveOffer offer(toolkit);
        EditPathsAndOutputs(toolkit, cfg, besideToo);
        ui::ClearRows(toolkit, 2, 19);
        // The default and group access matter only for the outputs that take it (RemoteAccess
        // and QuickBBS).
        if (TakesAccess(cfg)) {
            if (cfg.Configured != 0) {
                con.Write("Do you want to change the global security/flag settings ");
                // Configured carries the choice until the save: 0 means enter the defaults.
                cfg.Configured = AskYesNo(toolkit, 0) == 0 ? 1 : 0;
            }
            ui::ClearRows(toolkit, 2, 19);
            if (cfg.Configured == 0) {
                EditDefaultAccess(toolkit, cfg);
                CopyDefaultAccessToGroups(cfg);
            }
            EditGroupAccess(toolkit, cfg);
        }
    }
    cfg.Configured = 1;
    if (beforeSave) beforeSave();
    save(cfg);
    con.SetWindow(ui::WorkingWindow(toolkit));
    con.ClrScr();
}

}  // namespace setup
