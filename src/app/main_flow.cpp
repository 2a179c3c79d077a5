#include "app/main_flow.h"

#include "app/introduction.h"
#include "app/run_end.h"
#include "app/screen_frame.h"
#include "app/startup.h"
#include "config/config_block.h"
#include "config/setup_dialog.h"
#include "convert/areas_bbs.h"
#include "convert/change_report.h"
#include "convert/config_bbs.h"
#include "convert/convert_areas.h"
#include "convert/folder_sys.h"
#include "convert/messages_ra.h"
#include "host/console/log.h"
#include "host/files/dos_file.h"
#include "ui/toolkit_start.h"

namespace app {
namespace {

// Exit code of a run that found no IMAIL.AR to read.
constexpr int NoImailAr = 2;

// Stops the run with "IMAIL.AR not found!" unless the configured IMAIL.AR can be read. It is
// only read, so a file the user may read but not write converts.
void RequireImailAr(const std::string& path) {
    if (path.empty()) FatalStop("IMAIL.AR not found!", NoImailAr, "IMAIL.AR not found: its path is empty");
    host::DosFile file;
    const base::DosResult opened = file.OpenForReading(path);
    if (!opened.Failed()) return;
    FatalStop("IMAIL.AR not found!", NoImailAr, "IMAIL.AR not found: " + opened.note);
}

}  // namespace

void RunConversion(bool setupAsked, std::string* changeReport) {
    ui::StartToolkit(config::TheConfig.Tail.KeyReader);
    const config::ConfigBlock& cfg = config::TheConfig;
    StartupDefaults();
    DrawScreenFrame();
    const bool setup = cfg.Configured == 0 || setupAsked;
    if (cfg.Configured == 0) ShowIntroduction();
    if (setup) config::RunSetup();
    RequireImailAr(cfg.ImailArPath.Get());
    if (cfg.MakeMessagesRa != 0 && FileExists(cfg.MessagesRaPath.Get())) convert::LoadMessagesRa();
    if (cfg.MakeConfigBbs != 0 && FileExists(cfg.ConfigBbsPath.Get())) convert::LoadConfigBbs();
    if (cfg.MakeFolderSys != 0 && FileExists(cfg.FolderSysPath.Get())) convert::LoadFolderSys();
    const bool dryRun = changeReport != nullptr;
    if (dryRun) convert::KeepOldOutputs();
    convert::CompareAreasBbsInstead(dryRun);
    convert::ConvertAreas();
    if (dryRun) {
        *changeReport = convert::ReportChanges();
    } else {
        if (cfg.MakeMessagesRa != 0) convert::SaveMessagesRa();
        if (cfg.MakeConfigBbs != 0) convert::SaveConfigBbs();
        if (cfg.MakeFolderSys != 0) convert::SaveFolderSys();
    }
    host::LogText(" \xFE Finito!");
    EndRun();
}

}  // namespace app
