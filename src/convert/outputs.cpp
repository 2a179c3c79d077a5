// SPDX-License-Identifier: MIT
#include "convert/outputs.h"

#include <algorithm>
#include <iterator>

#include "convert/areas_bbs.h"
#include "convert/board_file.h"
#include "convert/folder_sys.h"

namespace convert {
namespace {

using config::ConfigBlock;
using MessagesRaFile = BoardFile<&BoardTables::RaBoards, MakeRaBoard>;
using ConfigBbsFile = BoardFile<&BoardTables::ConfigBbs, MakeQbbsBoard>;

// What the readers of the files of boards and of the list of areas stumble on.
constexpr WarningKind BoardReadersWarn[] = {WarningKind::EmptyName};
constexpr WarningKind AreaListReadersWarn[] = {WarningKind::TagChars, WarningKind::LongLine};

// The order of the entries is the order of a run, while setupPlace alone orders the questions:
// AREAS.BBS comes last here but is asked third. Four questions take three rows each, at rows 9,
// 12, 15 and 18, with the last path at 19. Five or six would take two rows each, and a seventh
// would fail the assertion below. The table is constexpr so that the assertion can read it.
constexpr Output Table[] = {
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
     .readersWarn = BoardReadersWarn,
     .fixedSize = sizeof(RaBoardTable),
     .recordSize = 0,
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
     .readersWarn = BoardReadersWarn,
     .fixedSize = sizeof(ConfigBbsImage),
     .recordSize = 0,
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
     .readersWarn = BoardReadersWarn,
     .fixedSize = 0,
     .recordSize = sizeof(FolderRecord),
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
     .readersWarn = AreaListReadersWarn,
     .fixedSize = 0,
     .recordSize = 0,
     .setupQuestion = "Create AREAS.BBS ............... ",
     .setupPlace = 2,
     .option = "areas-bbs",
     .switchHelp = "write AREAS.BBS",
     .pathHelp = "where AREAS.BBS goes"},
};

// Held when the table is built: every question with its path's field above the footer at 24
// rows, and a place of its own for each.
static_assert(SetupPlacesFit(Table),
              "the setup screen's questions of the outputs do not fit above its footer at 24 rows");

// Built at the first call and unchanged from then on, so the spans and the pointers to entries
// that the functions below give out stay valid while the program runs. The assertion on setup
// places covers Table only, not the outputs added here.
const std::vector<Output>& AllOutputs() {
    static const std::vector<Output> all = [] {
        std::vector<Output> outputs(std::begin(Table), std::end(Table));
        for (const Output& added : AddedOutputs())
            outputs.push_back(added);
        return outputs;
    }();
    return all;
}

}  // namespace

// The programs add none; a test binary's own definition takes the place of this one.
[[gnu::weak]] std::span<const Output> AddedOutputs() {
    return {};
}

std::span<const Output> Outputs() {
    return AllOutputs();
}

// The string_view makes this a comparison of the texts, exact in case, and not of pointers. If two
// outputs shared a name, the first in run order would be found.
const Output* OutputNamed(std::string_view name) {
    for (const Output& output : Outputs())
        if (name == output.name) return &output;
    return nullptr;
}

// Looks with find, as asking must not add an entry to the settings. An output with nothing kept
// beside the block is off.
bool Output::On(const BoardSettings& settings) const {
    if (InBlock()) return settings.*make != 0;
    const auto kept = settings.beside.find(option);
    return kept != settings.beside.end() && kept->second.make != 0;
}

// A missing entry gives an empty path, the same as an entry whose path was never filled in, so the
// result does not tell the two apart.
std::string Output::Path(const BoardSettings& settings) const {
    if (InBlock()) return (settings.*path).Get();
    const auto kept = settings.beside.find(option);
    return kept == settings.beside.end() ? std::string() : kept->second.path.Get();
}

// For an output kept beside the block, the lookup adds an entry when there is none, so even a
// caller that only reads through the reference changes the settings; On does not. The reference
// stays valid when other entries are added, since a std::map does not move its elements.
uint8_t& Output::Switch(BoardSettings& settings) const {
    return InBlock() ? settings.*make : settings.beside[option].make;
}

// Shares its entry with Switch, so setting the path of an output that had none leaves that output
// off until its switch is set too.
PathField& Output::PathOf(BoardSettings& settings) const {
    return InBlock() ? settings.*path : settings.beside[option].path;
}

// Sorts pointers, so the list itself keeps the order of a run. The program's own outputs come out
// as MESSAGES.RA, CONFIG.BBS, AREAS.BBS, FOLDER.SYS.
std::vector<const Output*> OutputsInSetupOrder() {
    std::vector<const Output*> ordered;
    for (const Output& output : Outputs())
        ordered.push_back(&output);
    // The sort is not stable, so the order is settled only while no two outputs have the same
    // setupPlace.
    std::sort(ordered.begin(), ordered.end(),
              [](const Output* a, const Output* b) { return a->setupPlace < b->setupPlace; });
    return ordered;
}

}  // namespace convert
