#include "config/setup_dialog.h"

#include <cstdint>
#include <optional>
#include <string>

#include "config/config_block.h"
#include "config/group_editor.h"
#include "config/save_config.h"
#include "config/setup_entries.h"
#include "host/console/text_console.h"
#include "host/files/program_env.h"
#include "ui/field_editor.h"
#include "ui/screen_placement.h"

namespace config {
namespace {

constexpr uint8_t PathFieldLength = 68;  // after the 11-character label: columns 12 to 79
constexpr uint8_t LightGrey = 7, White = 15;

// A path field at column 1. The field shows at most its 68 characters; a longer stored
// path stays whole unless the operator changes what is shown.
void EditPath(uint8_t row, CountedString<PathCapacity>& path) {
    std::string text = path.Get();
    ui::EditFieldKeepingWhole(1, row, PathFieldLength, "Name ... : ", text);
    path.Set(text);
}

// The question at column 1 of row, the answer stored in the switch, and the path field on
// the next row when the switch is then on.
void EditOutput(uint8_t row, const char* question, uint8_t& make, CountedString<PathCapacity>& path) {
    ui::WriteAt(1, row, question);
    make = AskYesNo(make);
    if (make != 0) EditPath(static_cast<uint8_t>(row + 1), path);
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
    LeWord& security;
    FlagBytes& flags;
};

void EditDefaultKind(const DefaultKind& kind) {
    kind.security.Set(static_cast<uint16_t>(
        EnterNumber(3, 9, kind.securityLabel, static_cast<int16_t>(kind.security.Get()))));
    ui::WriteAt(20, 10, FlagRuler);
    for (uint8_t k = 0; k < 4; ++k) {
        const std::string label = EntryLabel(std::string(kind.name) + " flags " + static_cast<char>('A' + k));
        kind.flags[k] = EnterFlags(3, static_cast<uint8_t>(11 + k), label, kind.flags[k]);
    }
}

void CopyDefaultAccessToGroups(ConfigBlock& cfg) {
    const GroupAccess access = DefaultAccess(cfg);
    for (int g = 1; g <= GroupCount; ++g)
        SetGroupAccess(cfg, g, access);
}

}  // namespace

void EditPathsAndOutputs() {
    ConfigBlock& cfg = TheConfig;
    ui::WriteAt(1, 4, "Path and names on different area configuration files : ");
    ui::WriteAt(1, 6, "IMail's configuration file IMAIL.AR .. : ");
    EditPath(7, cfg.ImailArPath);
    EditOutput(9, "Create RemoteAccess' Messages.RA ", cfg.MakeMessagesRa, cfg.MessagesRaPath);
    EditOutput(12, "Create QuickBBS' Config.BBS .... ", cfg.MakeConfigBbs, cfg.ConfigBbsPath);
    EditOutput(15, "Create AREAS.BBS ............... ", cfg.MakeAreasBbs, cfg.AreasBbsPath);
    EditOutput(18, "Create FrontDoor's FOLDER.SYS .. ", cfg.MakeFolderSys, cfg.FolderSysPath);
}

void EditDefaultAccess() {
    ConfigBlock& cfg = TheConfig;
    host::TextConsole& con = host::Console();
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
        EditDefaultKind(kind);
        // Rows 9 to 20 for the next kind; after the last, rows 3 to 20.
        ui::ClearRows(&kind == &kinds[2] ? 2 : 8, 19);
    }
}

void RunSetup(const std::function<void()>& beforeSave) {
    RunSetupSavingTo(host::ProgramPath(), BlockAsLoaded(), beforeSave);
}

void RunSetupSavingTo(const std::string& programFile, SavedBytes& loaded,
                      const std::function<void()>& beforeSave) {
    ConfigBlock& cfg = TheConfig;
    host::TextConsole& con = host::Console();
    // The file as the screens begin, for the save to tell another program's change from a
    // corrupted file.
    const std::optional<host::FileIdentity> shown = host::IdentityOf(programFile);
    con.SetWindow(ui::FullScreenWindow);
    EditPathsAndOutputs();
    ui::ClearRows(2, 19);
    // The default and group access matter only for RemoteAccess and QuickBBS.
    if (cfg.MakeMessagesRa != 0 || cfg.MakeConfigBbs != 0) {
        if (cfg.Configured != 0) {
            con.Write("Do you want to change the global security/flag settings ");
            // Configured carries the choice until the save: 0 means enter the defaults.
            cfg.Configured = AskYesNo(0) == 0 ? 1 : 0;
        }
        ui::ClearRows(2, 19);
        if (cfg.Configured == 0) {
            EditDefaultAccess();
            CopyDefaultAccessToGroups(cfg);
        }
        EditGroupAccess();
    }
    cfg.Configured = 1;
    if (beforeSave) beforeSave();
    SaveConfigTo(programFile, loaded, shown);
    con.SetWindow(ui::WorkingWindow());
    con.ClrScr();
}

}  // namespace config
