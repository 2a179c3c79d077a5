#include "convert/config_bbs.h"

#include "base/run_stop.h"
#include "convert/board_fields.h"
#include "convert/change_report.h"
#include "convert/conversion.h"
#include "convert/outputs.h"
#include "host/files/replacing_file.h"

namespace convert {

QbbsBoard MakeQbbsBoard(const ImailArea& area, const config::GroupAccess& access) {
    QbbsBoard board{};
    board.Name.Set(BoardName(area, QbbsNameCapacity));
    board.BoardType = QbbsEcho;
    board.MessageKinds = QbbsPublic;
    board.CombinedAccess = QbbsCombinedAccess;
    board.Aliases = QbbsNoAliases;
    board.Access = MakeBoardAccess(access);
    return board;
}

void LoadConfigBbs(Conversion& run, const Output& output) {
    run.Log.Line(" \xFE Reading old areas from CONFIG.BBS ");
    ConfigBbsImage& image = run.Tables.ConfigBbs;
    LoadWholeFile(output.Path(run.Settings), &image, sizeof image, output.loadPlace);
}

void FillQbbsBoard(Conversion& run, const ImailArea& area, const config::GroupAccess& access) {
    auto& boards = run.Tables.ConfigBbs.Boards;
    if (boards.Holds(area.Board())) boards.Put(area.Board(), MakeQbbsBoard(area, access));
}

void SaveConfigBbs(Conversion& run, const Output& output) {
    run.Log.Line(" \xFE Writing NEW areas to CONFIG.BBS");
    const ConfigBbsImage& image = run.Tables.ConfigBbs;
    SaveWholeFile(output.Path(run.Settings), &image, sizeof image, output.savePlace);
}

std::string ReportConfigBbs(Conversion& run, const BoardTables& loaded, const Output& output) {
    run.Log.Line(" \xFE Comparing NEW areas with CONFIG.BBS");
    const std::string path = output.Path(run.Settings);
    base::CheckDos(host::CheckReplaceable(path), output.savePlace);
    const ConfigBbsImage& now = run.Tables.ConfigBbs;
    return BoardsLine(output.name, path, ChangedRecords(loaded.ConfigBbs.Boards, now.Boards, 1), sizeof now);
}

}  // namespace convert
