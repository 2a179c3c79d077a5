#include "app/main_flow.h"

#include "app/introduction.h"
#include "app/run_end.h"
#include "app/screen_frame.h"
#include "base/run_stop.h"
#include "config/config_block.h"
#include "config/default_paths.h"
#include "convert/change_report.h"
#include "convert/conversion.h"
#include "convert/convert_areas.h"
#include "convert/outputs.h"
#include "host/console/text_console.h"
#include "host/files/dos_file.h"
#include "setup/setup_dialog.h"
#include "ui/screen_placement.h"

namespace app {
namespace {

// Exit code of a run that found no IMAIL.AR to read.
constexpr int NoImailAr = 2;

// Stops the run with "IMAIL.AR not found!" unless the configured IMAIL.AR can be read. It is
// only read, so a file the user may read but not write converts. What is there but must not
// be read (not a regular file, a refused link, twin names) is a run-time error 5 instead.
void RequireImailAr(const std::string& path) {
    if (path.empty()) FatalStop("IMAIL.AR not found!", NoImailAr, "IMAIL.AR not found: its path is empty");
    base::CheckDos(host::RefusedFile(path), convert::ConvertAreasPlace);
    host::DosFile file;
    const base::DosResult opened = file.OpenForReading(path);
    if (!opened.Failed()) return;
    FatalStop("IMAIL.AR not found!", NoImailAr, "IMAIL.AR not found: " + opened.note);
}

}  // namespace

void StartupDefaults(Run& run) {
    run.conversion.Tables = {};
    ui::RecordFullScreenWindow(run.toolkit);
    if (run.settings.Configured != 0) return;
    config::FillDefaultPaths(run.settings);
}

int RunConversion(Run& run, bool setupAsked, std::string* changeReport) {
    const config::ConfigBlock& cfg = run.settings;
    convert::Conversion& conversion = run.conversion;
    StartupDefaults(run);
    DrawScreenFrame(run.toolkit);
    const bool setup = cfg.Configured == 0 || setupAsked;
    if (cfg.Configured == 0) ShowIntroduction(run.toolkit);
    if (setup) setup::RunSetup(run.toolkit, run.settings, run.programFile, run.asLoaded);
    RequireImailAr(cfg.ImailArPath.Get());
    for (const convert::Output& output : convert::Outputs()) {
        if (output.load != nullptr && output.On(cfg) && FileExists(output.Path(cfg), output.loadPlace))
            output.load(conversion, output);
    }
    // AREAS.BBS is looked at where the pass begins it, before any output is written.
    if (changeReport != nullptr) {
        // A dry run: the tables as loaded are kept for the report, and nothing is written.
        const convert::BoardTables loaded = conversion.Tables;
        convert::CompareAreasBbsInstead(conversion.AreasBbs);
        convert::ConvertAreas(conversion);
        *changeReport = convert::ReportChanges(conversion, loaded);
    } else {
        convert::ConvertAreas(conversion);
        for (const convert::Output& output : convert::Outputs()) {
            if (output.save != nullptr && output.On(cfg)) output.save(conversion, output);
        }
    }
    run.console.Write(" \xFE Finito!");
    return 0;
}

}  // namespace app
