#pragma once
// SPDX-License-Identifier: MIT
// MESSAGES.RA: the 200 boards of RemoteAccess, loaded whole, filled from areas, rewritten.
//
// One board record, 128 bytes; words little-endian. What an area writes into it:
//
// Offset Size Field
//      0   41 Name, counted text of 40       the board name of the area (40)
//     41    1 Board type                     2 echomail (0 local, 1 netmail: later layouts)
//     42    1 Message kinds                  2, public only
//     43    1 Attribute bits                 echo info and combined access
//     44    1 Days after which messages are killed            the area's days to keep
//     45    1 Days after which received messages are killed   the same value again
//     46    2 Messages kept                  the area's messages to keep
//     48   18 Read, write, sysop access      the area's group access (board_fields.h)
//     66   61 Origin line, counted text of 60  the area's origin line up to its zero
//    127    1 Address index                  0, the main address

#include <cstddef>
#include <cstdint>

#include "base/little_endian.h"
#include "config/config_block.h"
#include "convert/board_fields.h"
#include "convert/imail_area.h"
#include "convert/numbered_records.h"

namespace convert {

constexpr uint8_t RaPublicOnly = 2;
constexpr uint8_t RaEchoInfo = 0x01;
constexpr uint8_t RaCombinedAccess = 0x02;
constexpr uint8_t RaMainAddress = 0;
constexpr size_t RaNameCapacity = 40;
constexpr size_t RaOriginCapacity = 60;

struct RaBoard {
    base::CountedString<RaNameCapacity> Name;      //   0
    uint8_t BoardType;                             //  41
    uint8_t MessageKinds;                          //  42
    uint8_t Attributes;                            //  43
    uint8_t KillAfterDays;                         //  44
    uint8_t KillReceivedAfterDays;                 //  45
    base::LeWord MessagesKept;                     //  46
    BoardAccess Access;                            //  48
    base::CountedString<RaOriginCapacity> Origin;  //  66
    uint8_t AddressIndex;                          // 127
};
static_assert(sizeof(RaBoard) == 128);
static_assert(offsetof(RaBoard, BoardType) == 41);
static_assert(offsetof(RaBoard, MessagesKept) == 46);
static_assert(offsetof(RaBoard, Access) == 48);
static_assert(offsetof(RaBoard, Origin) == 66);
static_assert(offsetof(RaBoard, AddressIndex) == 127);

// The whole file: board n (1 to 200) at byte 128 * (n - 1).
using RaBoardTable = NumberedRecords<RaBoard, 1, HighestBoard>;
static_assert(sizeof(RaBoardTable) == 25600);

// The board record an area makes, every byte set (zeros after the counted texts).
RaBoard MakeRaBoard(const Area& area, const config::GroupAccess& access);

}  // namespace convert
