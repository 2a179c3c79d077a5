#include "convert/messages_ra.h"

#include <cstring>

#include "convert/area_values.h"
#include "convert/whole_file.h"
#include "host/console/log.h"

namespace convert {

RaBoardTable TheRaBoardTable;

RaBoard MakeRaBoard(const ImailArea& area, const config::GroupAccess& access) {
    RaBoard board{};
    board.Name.Set(BoardName(area, RaNameCapacity));
    board.BoardType = RaEchomail;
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

void ClearMessagesRa() {
    std::memset(&TheRaBoardTable, 0, sizeof TheRaBoardTable);
}

void LoadMessagesRa() {
    host::LogLine(" \xFE Reading old areas from MESSAGES.RA ");
    LoadWholeFile(config::TheConfig.MessagesRaPath.Get(), &TheRaBoardTable, sizeof TheRaBoardTable,
                  "LoadMessagesRa");
}

void FillRaBoard(const ImailArea& area) {
    TheRaBoardTable.Put(area.Board(), MakeRaBoard(area, AreaAccess(config::TheConfig, area)));
}

void SaveMessagesRa() {
    host::LogLine(" \xFE Writing NEW areas to MESSAGES.RA");
    SaveWholeFile(config::TheConfig.MessagesRaPath.Get(), &TheRaBoardTable, sizeof TheRaBoardTable,
                  "SaveMessagesRa");
}

}  // namespace convert
