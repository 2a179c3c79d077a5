#pragma once
// SPDX-License-Identifier: MIT
// The access block that RemoteAccess and QuickBBS boards share: read, write and sysop, each a
// security level (little-endian word) and the four flag bytes A, B, C, D, 18 bytes in all.

#include <cstdint>

#include "base/little_endian.h"
#include "config/config_block.h"

namespace convert {

struct BoardAccessSet {
    base::LeWord Security;  // 0
    uint8_t Flags[4];       // 2  A, B, C, D
};
static_assert(sizeof(BoardAccessSet) == 6);

struct BoardAccess {
    BoardAccessSet Read;   //  0
    BoardAccessSet Write;  //  6
    BoardAccessSet Sysop;  // 12
};
static_assert(sizeof(BoardAccess) == 18);

// The access block of a board for a group's access.
BoardAccess MakeBoardAccess(const config::GroupAccess& access);

}  // namespace convert
