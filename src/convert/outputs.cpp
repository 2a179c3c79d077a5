// SPDX-License-Identifier: MIT
#include "convert/outputs.h"

#include <algorithm>
#include <array>

#include "convert/areas_bbs.h"
#include "convert/board_file.h"
#include "convert/folder_sys.h"

namespace convert {
namespace {

using config::ConfigBlock;
using MessagesRaFile = BoardFile<&BoardTables::RaBoards, MakeRaBoard>;
using ConfigBbsFile = BoardFile<&BoardTables::ConfigBbs, MakeQbbsBoard>;

constexpr std::array<Output, OutputCount> Table{{
    {.name = "MESSAGES.RA",
     .make = &ConfigBlock::MakeMessagesRa,
     .path = &ConfigBlock::MessagesRaPath,
     .defaultDirectory = "RA",
     .loadPlace = "LoadMessagesRa",
     .savePlace = "SaveMessagesRa",
     .load = MessagesRaFile::Load,
     .fillBoard = MessagesRaFile::Fill,
     .save = MessagesRaFile::Save,
     .report = MessagesRaFile::Report,
     .takesAccess = true,
     .listsEveryArea = false,
     .setupQuestion = "Create RemoteAccess' Messages.RA ",
     .setupPlace = 0,
     .option = "messages-ra",
     .switchHelp = "write MESSAGES.RA",
     .pathHelp = "where MESSAGES.RA is"},
    {.name = "CONFIG.BBS",
     .make = &ConfigBlock::MakeConfigBbs,
     .path = &ConfigBlock::ConfigBbsPath,
     .defaultDirectory = "QUICKBBS",
     .loadPlace = "LoadConfigBbs",
     .savePlace = "SaveConfigBbs",
     .load = ConfigBbsFile::Load,
     .fillBoard = ConfigBbsFile::Fill,
     .save = ConfigBbsFile::Save,
     .report = ConfigBbsFile::Report,
     .takesAccess = true,
     .listsEveryArea = false,
     .setupQuestion = "Create QuickBBS' Config.BBS .... ",
     .setupPlace = 1,
     .option = "config-bbs",
     .switchHelp = "update the boards of CONFIG.BBS",
     .pathHelp = "where CONFIG.BBS is"},
    {.name = "FOLDER.SYS",
     .make = &ConfigBlock::MakeFolderSys,
     .path = &ConfigBlock::FolderSysPath,
     .defaultDirectory = "FD",
     .loadPlace = "LoadFolderSys",
     .savePlace = "SaveFolderSys",
     .load = LoadFolderSys,
     .fillBoard = FillFolder,
     .save = SaveFolderSys,
     .report = ReportFolderSys,
     .takesAccess = false,
     .listsEveryArea = false,
     .setupQuestion = "Create FrontDoor's FOLDER.SYS .. ",
     .setupPlace = 3,
     .option = "folder-sys",
     .switchHelp = "rewrite the board folders of FOLDER.SYS",
     .pathHelp = "where FOLDER.SYS is"},
    // Written during the pass: it has no load and no save of its own.
    {.name = "AREAS.BBS",
     .make = &ConfigBlock::MakeAreasBbs,
     .path = &ConfigBlock::AreasBbsPath,
     .defaultDirectory = nullptr,
     .loadPlace = nullptr,
     .savePlace = AreasBbsStartPlace,
     .begin = StartAreasBbsPass,
     .putArea = PutAreasLine,
     .end = FinishAreasBbsPass,
     .abandon = DropAreasBbs,
     .report = ReportAreasBbs,
     .takesAccess = false,
     .listsEveryArea = true,
     .setupQuestion = "Create AREAS.BBS ............... ",
     .setupPlace = 2,
     .option = "areas-bbs",
     .switchHelp = "write AREAS.BBS",
     .pathHelp = "where AREAS.BBS goes"},
}};

// Held when the table is built: every question with its path's field above the footer, and a
// place of its own for each.
constexpr bool QuestionsFit() {
    for (const Output& output : Table) {
        if (output.setupPlace < 0 || output.setupPlace >= OutputCount) return false;
        if (Output::FirstSetupRow + 3 * output.setupPlace + 1 > LastSetupRow) return false;
        for (const Output& other : Table) {
            if (&other != &output && other.setupPlace == output.setupPlace) return false;
        }
    }
    return true;
}
static_assert(QuestionsFit(),
              "the setup screen's questions of the outputs do not fit above its footer at 24 rows");

}  // namespace

std::span<const Output> Outputs() {
    return Table;
}

std::vector<const Output*> OutputsInSetupOrder() {
    std::vector<const Output*> ordered;
    for (const Output& output : Table)
        ordered.push_back(&output);
    std::sort(ordered.begin(), ordered.end(),
              [](const Output* a, const Output* b) { return a->setupPlace < b->setupPlace; });
    return ordered;
}

}  // namespace convert
