#include "convert/config_bbs.h"

#include "convert/area_values.h"
#include "convert/conversion.h"
#include "convert/whole_file.h"
#include "host/files/file_failure.h"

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
    LoadWholeFile(config::TheConfig.ConfigBbsPath.Get(), &image, sizeof image, "LoadConfigBbs", "CONFIG.BBS",
                  host::WithThousands(sizeof image) + " bytes, its settings and the table of " +
                      std::to_string(HighestBoard) + " boards");
}

void FillQbbsBoard(ConfigBbsImage& image, const ImailArea& area) {
    image.Boards.Put(area.Board(), MakeQbbsBoard(area, AreaAccess(config::TheConfig, area)));
}

void SaveConfigBbs(Conversion& run) {
    run.Log.Line(" \xFE Writing NEW areas to CONFIG.BBS");
    const ConfigBbsImage& image = run.Tables.ConfigBbs;
    SaveWholeFile(run, config::TheConfig.ConfigBbsPath.Get(), &image, sizeof image, "CONFIG.BBS",
                  "SaveConfigBbs");
}

}  // namespace convert
