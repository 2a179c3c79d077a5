#include "convert/config_bbs.h"

#include "convert/board_fields.h"
#include "convert/conversion.h"
#include "convert/whole_file.h"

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

void LoadConfigBbs(Conversion& run) {
    run.Log.Line(" \xFE Reading old areas from CONFIG.BBS ");
    ConfigBbsImage& image = run.Tables.ConfigBbs;
    LoadWholeFile(run.Settings.ConfigBbsPath.Get(), &image, sizeof image, "LoadConfigBbs");
}

void FillQbbsBoard(ConfigBbsImage& image, const ImailArea& area, const config::GroupAccess& access) {
    image.Boards.Put(area.Board(), MakeQbbsBoard(area, access));
}

void SaveConfigBbs(Conversion& run) {
    run.Log.Line(" \xFE Writing NEW areas to CONFIG.BBS");
    const ConfigBbsImage& image = run.Tables.ConfigBbs;
    SaveWholeFile(run.Settings.ConfigBbsPath.Get(), &image, sizeof image, "SaveConfigBbs");
}

}  // namespace convert
