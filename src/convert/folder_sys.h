#pragma once
// SPDX-License-Identifier: MIT
// FOLDER.SYS of FrontDoor: one board folder per board number, the operator's other folders kept.
//
// One folder record, 122 bytes; numbers little-endian. A record whose path is empty is a board
// folder, numbered by its word at 120; any other record is one of the operator's own folders.
// What an area writes into the slot of its board:
//
// Offset Size Field
//      0   65 Path, zero-ended               byte 0 set to 0; bytes 1 to 64 keep the slot's
//     65   41 Title, zero-ended              the area's 41 description bytes as they stand, or,
//                                            for an empty description, its bytes 0 to 40
//    106    1 Origin line number             0
//    107    4 Behaviour bits                 90000006h: echomail, in the board message base,
//                                            export allowed, echo info
//    111    4 Password CRC                   FFFFFFFFh, no password
//    115    4 Users allowed                  00000400h
//    119    1 Address index                  0, the main address
//    120    2 Board number                   the area's board

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "config/config_block.h"
#include "convert/imail_area.h"
#include "convert/numbered_records.h"
#include "host/files/dos_file.h"

namespace convert {

constexpr uint32_t FolderBoardBehaviour = 0x90000006;
constexpr uint32_t FolderNoPassword = 0xFFFFFFFF;
constexpr uint32_t FolderUsersAllowed = 0x00000400;
constexpr uint8_t FolderFirstOrigin = 0;
constexpr uint8_t FolderMainAddress = 0;
constexpr size_t FolderPathSize = 65;
constexpr size_t FolderTitleSize = 41;

struct FolderRecord {
    uint8_t Path[FolderPathSize];    //   0
    uint8_t Title[FolderTitleSize];  //  65
    uint8_t OriginLine;              // 106
    uint8_t Behaviour[4];            // 107
    uint8_t PasswordCrc[4];          // 111
    uint8_t UsersAllowed[4];         // 115
    uint8_t AddressIndex;            // 119
    base::LeWord Board;              // 120

    bool IsBoardFolder() const { return Path[0] == 0; }
    // A board folder numbered 0 to 200.
    bool HasSlot() const { return IsBoardFolder() && Board.Get() <= HighestBoard; }
    bool TitleEmpty() const { return Title[0] == 0; }
};
static_assert(sizeof(FolderRecord) == 122);
static_assert(offsetof(FolderRecord, Title) == 65);
static_assert(offsetof(FolderRecord, OriginLine) == 106);
static_assert(offsetof(FolderRecord, Behaviour) == 107);
static_assert(offsetof(FolderRecord, PasswordCrc) == 111);
static_assert(offsetof(FolderRecord, UsersAllowed) == 115);
static_assert(offsetof(FolderRecord, AddressIndex) == 119);
static_assert(offsetof(FolderRecord, Board) == 120);

// Slot n (0 to 200) holds the board folder of board n; it is in use when its title is not
// empty.
using FolderSlots = NumberedRecords<FolderRecord, 0, HighestBoard>;
static_assert(sizeof(FolderSlots) == 24522);

// Writes what the area gives into a board folder (bytes 1 to 64 keep their values).
void FillFolderRecord(FolderRecord& folder, const Area& area);

// The old file as its one read found it: every record in its order, none when there was no
// file. The load reads it; where no load was made (no file there to load), the save or the
// dry run's report reads it, once.
struct OldFolderFile {
    bool read = false;
    std::vector<FolderRecord> records;
};

// The steps of FOLDER.SYS in the table of outputs (convert/outputs.h).
struct Conversion;
struct BoardTables;
struct Output;
struct ReportWords;
struct OutputChange;
// Loads the board folders of the old file into the run's slots and keeps all its records.
void LoadFolderSys(Conversion& run, const Output& output, host::DosFile& file);
// Fills the slot of the area's board (0 to 200; others change nothing).
void FillFolder(Conversion& run, const Area& area, const config::GroupAccess& access);
// Writes the new FOLDER.SYS, complete, for the run's set of outputs: the old file's other
// folders in their order, then the run's slots in use in board order.
void SaveFolderSys(Conversion& run, const Output& output);
// The report's line (in a dry run the save's checks first): the board folders added or
// changed, and whether the file changes at all.
std::string ReportFolderSys(Conversion& run, const BoardTables& loaded, const Output& output,
                            const ReportWords& words, OutputChange& change);

}  // namespace convert
