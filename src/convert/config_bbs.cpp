#include "convert/config_bbs.h"

#include <cstring>

#include "convert/area_values.h"
#include "convert/whole_file.h"
#include "host/console/log.h"

namespace convert {

ConfigBbsImage TheConfigBbsImage;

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

void ClearConfigBbs() {
    std::memset(&TheConfigBbsImage, 0, sizeof TheConfigBbsImage);
}

void LoadConfigBbs() {
    host::LogLine(" \xFE Reading old areas from CONFIG.BBS ");
    LoadWholeFile(config::TheConfig.ConfigBbsPath.Get(), &TheConfigBbsImage, sizeof TheConfigBbsImage,
                  "LoadConfigBbs");
}

void FillQbbsBoard(const ImailArea& area) {
    TheConfigBbsImage.Boards.Put(area.Board(), MakeQbbsBoard(area, AreaAccess(config::TheConfig, area)));
}

void SaveConfigBbs() {
    host::LogLine(" \xFE Writing NEW areas to CONFIG.BBS");
    SaveWholeFile(config::TheConfig.ConfigBbsPath.Get(), &TheConfigBbsImage, sizeof TheConfigBbsImage,
                  "SaveConfigBbs");
}

}  // namespace convert
