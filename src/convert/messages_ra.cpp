#include "convert/messages_ra.h"

#include "convert/area_values.h"
#include "convert/conversion.h"
#include "convert/whole_file.h"
#include "host/files/file_failure.h"

namespace convert {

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

void LoadMessagesRa(Conversion& run) {
    run.Log.Line(" \xFE Reading old areas from MESSAGES.RA ");
    RaBoardTable& table = run.Tables.RaBoards;
    LoadWholeFile(config::TheConfig.MessagesRaPath.Get(), &table, sizeof table, "LoadMessagesRa",
                  "MESSAGES.RA",
                  "the " + host::WithThousands(sizeof table) + "-byte table of " +
                      std::to_string(HighestBoard) + " boards");
}

void FillRaBoard(RaBoardTable& table, const ImailArea& area) {
    table.Put(area.Board(), MakeRaBoard(area, AreaAccess(config::TheConfig, area)));
}

void SaveMessagesRa(Conversion& run) {
    run.Log.Line(" \xFE Writing NEW areas to MESSAGES.RA");
    const RaBoardTable& table = run.Tables.RaBoards;
    SaveWholeFile(run, config::TheConfig.MessagesRaPath.Get(), &table, sizeof table, "MESSAGES.RA",
                  "SaveMessagesRa");
}

}  // namespace convert
