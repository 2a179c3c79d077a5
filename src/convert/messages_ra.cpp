// SPDX-License-Identifier: MIT
#include "convert/messages_ra.h"

#include "convert/board_fields.h"

namespace convert {

// Builds a RemoteAccess board record from one area and the access of its group. It starts from
// zeros and sets each field, so the result can replace a table entry with nothing left of the old
// board.
RaBoard MakeRaBoard(const Area& area, const config::GroupAccess& access) {
    RaBoard board{};
    board.Name.Set(BoardName(area, RaNameCapacity));
    board.BoardType = area.RaType();
    board.MessageKinds = RaPublicOnly;
    board.Attributes = RaEchoInfo | RaCombinedAccess;
    board.KillAfterDays = area.KeepDays();
    board.KillReceivedAfterDays = area.KeepDays();
    board.MessagesKept.Set(area.KeepMessages());
    board.Access = MakeBoardAccess(access);
    board.Origin.Set(TextUpToZero(area.OriginLine(), RaOriginCapacity));
    board.AddressIndex = RaMainAddress;
    return board;
}

}  // namespace convert
