#pragma once
// SPDX-License-Identifier: MIT
// What one run converts into. The main flow makes one Conversion per run and hands it to the
// loads, the pass, the saves and a dry run's change report; nothing of it outlives the run.
// The settings it converts by are the run's, as loaded and set up.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "config/config_block.h"
#include "convert/area_warnings.h"
#include "convert/areas_bbs.h"
#include "convert/config_bbs.h"
#include "convert/folder_sys.h"
#include "convert/imail_area.h"
#include "convert/log_sink.h"
#include "convert/messages_ra.h"
#include "convert/outputs.h"
#include "convert/warning_kinds.h"
#include "host/files/board_locks.h"
#include "host/files/dos_file.h"
#include "host/files/replacement_set.h"

namespace convert {

// The three board tables: all zero as a run starts, the old files loaded into them before the
// pass, changed by it, and written after it.
struct BoardTables {
    RaBoardTable RaBoards{};     // MESSAGES.RA
    ConfigBbsImage ConfigBbs{};  // CONFIG.BBS
    FolderSlots Folders{};       // FOLDER.SYS
};

struct Conversion {
    Conversion(const BoardSettings& settings, LogSink& log) : Settings(settings), Log(log) {}
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    const BoardSettings& Settings;  // the switches, the paths and the access
    LogSink& Log;                   // the progress lines
    BoardTables Tables;
    OldFolderFile OldFolders;  // the old FOLDER.SYS, read once: the operator's folders
    AreasBbsFile AreasBbs;     // open only during the pass
    // The new outputs, complete and flushed, put in place together after the last save.
    host::ReplacementSet Replacements;
    // The old files that the loads read, held open by the output's name until the output's
    // replacement takes its own to read the old bytes again (host::LoadedFile); what a dry run
    // or a stop leaves is closed with the run.
    std::map<std::string, host::LoadedFile, std::less<>> LoadedFiles;
    // IMAIL.AR as the main flow found it: open, with the directory its walk reached, for the
    // pass, its snapshot checks, IMAIL.CF beside it and the warnings' second look; the pass
    // opens it itself where nothing did.
    host::DosFile ImailAr;
    int LockWaitSeconds = host::DefaultLockWaitSeconds;  // for a script's lock on IMAIL.AR
    // Where the pass reports what it notices (the run's, so that the warnings outlive a stop);
    // nullptr: nothing is collected. With Strict, a warning stops the run before anything is
    // written, unless the warning is of a kind in IgnoredWarnings.
    AreaWarnings* Warnings = nullptr;
    bool Strict = false;
    IgnoredWarnings Ignored;
    // A dry run: the outputs that are written during the pass compare what they would write
    // with the old file instead, and nothing is written.
    bool DryRun = false;
    // Brief (--brief): no progress line per area, only the run's own lines.
    bool Brief = false;
    // The layout --imail-format gives, if any; the layout the pass read, and the areas it left
    // out (inactive or deleted).
    std::optional<ImailLayout> ImailFormat;
    ImailLayout Layout = ImailLayout::Record674;
    size_t SkippedAreas = 0;
};

// The old file that output's load read, taken out of the run (none where no load read it).
inline host::LoadedFile TakeLoadedFile(Conversion& run, std::string_view output) {
    host::LoadedFile taken;
    if (auto it = run.LoadedFiles.find(output); it != run.LoadedFiles.end()) {
        taken = std::move(it->second);
        run.LoadedFiles.erase(it);
    }
    return taken;
}

}  // namespace convert
