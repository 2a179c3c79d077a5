// SPDX-License-Identifier: MIT
#include "convert/config_bbs.h"

#include "convert/board_fields.h"

namespace convert {

// Starts from an all-zero record, so the bytes a short name leaves over are fixed and
// ChangedRecords can compare whole records byte by byte.
QbbsBoard MakeQbbsBoard(const Area& area, const config::GroupAccess& access) {
    QbbsBoard board{};
    board.Name.Set(BoardName(area, QbbsNameCapacity));
    board.BoardType = QbbsEcho;
    board.MessageKinds = QbbsPublic;
    board.CombinedAccess = QbbsCombinedAccess;
    board.Aliases = QbbsNoAliases;
    board.Access = MakeBoardAccess(access);
    return board;
}

}  // namespace convert
