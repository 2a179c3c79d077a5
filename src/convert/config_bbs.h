#pragma once
// SPDX-License-Identifier: MIT
// CONFIG.BBS of QuickBBS: the whole file in memory, its 200 message boards filled from areas.
// The 1,911 bytes of settings before the board table are carried over as they are.
//
// One board record, 39 bytes; words little-endian. What an area writes into it:
//
// Offset Size Field
//      0   17 Name, counted text of 16       the board name of the area (16)
//     17    1 Board type                     3, echo
//     18    1 Message kinds                  2, public
//     19    1 Combined access                1
//     20    1 Aliases                        0, none
//     21   18 Read, write, sysop access      the area's group access (board_fields.h)

#include <cstddef>
#include <cstdint>

#include "base/little_endian.h"
#include "config/config_block.h"
#include "convert/board_fields.h"
#include "convert/imail_area.h"
#include "convert/numbered_records.h"

namespace convert {

constexpr uint8_t QbbsEcho = 3;
constexpr uint8_t QbbsPublic = 2;
constexpr uint8_t QbbsCombinedAccess = 1;
constexpr uint8_t QbbsNoAliases = 0;
constexpr size_t QbbsNameCapacity = 16;
constexpr size_t QbbsSettingsSize = 1911;

struct QbbsBoard {
    base::CountedString<QbbsNameCapacity> Name;  //  0
    uint8_t BoardType;                           // 17
    uint8_t MessageKinds;                        // 18
    uint8_t CombinedAccess;                      // 19
    uint8_t Aliases;                             // 20
    BoardAccess Access;                          // 21
};
static_assert(sizeof(QbbsBoard) == 39);
static_assert(offsetof(QbbsBoard, BoardType) == 17);
static_assert(offsetof(QbbsBoard, Aliases) == 20);
static_assert(offsetof(QbbsBoard, Access) == 21);

// The board table: board n (1 to 200) at byte 39 * (n - 1).
using QbbsBoardTable = NumberedRecords<QbbsBoard, 1, HighestBoard>;

// The whole file: the settings, then the board table.
struct ConfigBbsImage {
    uint8_t Settings[QbbsSettingsSize];
    QbbsBoardTable Boards;
};
static_assert(sizeof(ConfigBbsImage) == 9711);
static_assert(offsetof(ConfigBbsImage, Boards) == QbbsSettingsSize);

// The board record an area makes, every byte set (zeros after the name).
QbbsBoard MakeQbbsBoard(const Area& area, const config::GroupAccess& access);

}  // namespace convert
