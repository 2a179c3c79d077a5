#include "convert/messages_ra.h"

#include "base/run_stop.h"
#include "convert/board_fields.h"
#include "convert/change_report.h"
#include "convert/conversion.h"
#include "convert/outputs.h"
#include "host/files/replacing_file.h"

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

void LoadMessagesRa(Conversion& run, const Output& output) {
    run.Log.Line(" \xFE Reading old areas from MESSAGES.RA ");
    RaBoardTable& table = run.Tables.RaBoards;
    LoadWholeFile(output.Path(run.Settings), &table, sizeof table, output.loadPlace);
}

void FillRaBoard(Conversion& run, const ImailArea& area, const config::GroupAccess& access) {
    if (RaBoardTable::Holds(area.Board())) run.Tables.RaBoards.Put(area.Board(), MakeRaBoard(area, access));
}

void SaveMessagesRa(Conversion& run, const Output& output) {
    run.Log.Line(" \xFE Writing NEW areas to MESSAGES.RA");
    const RaBoardTable& table = run.Tables.RaBoards;
    SaveWholeFile(output.Path(run.Settings), &table, sizeof table, output.savePlace);
}

std::string ReportMessagesRa(Conversion& run, const BoardTables& loaded, const Output& output) {
    run.Log.Line(" \xFE Comparing NEW areas with MESSAGES.RA");
    const std::string path = output.Path(run.Settings);
    base::CheckDos(host::CheckReplaceable(path), output.savePlace);
    const RaBoardTable& now = run.Tables.RaBoards;
    return BoardsLine(output.name, path, ChangedRecords(loaded.RaBoards, now, 1), sizeof now);
}

}  // namespace convert
