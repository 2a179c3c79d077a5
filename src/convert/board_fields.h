#pragma once
// SPDX-License-Identifier: MIT
// What the board records of RemoteAccess and QuickBBS share and take from an area alike: the
// board name, the area's access, and the access block (read, write and sysop, each a
// security level, little-endian word, and the four flag bytes A, B, C, D, 18 bytes in all).

#include <cstdint>
#include <string>

#include "base/little_endian.h"
#include "config/config_block.h"
#include "convert/imail_area.h"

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

// The board name: the description up to its first zero byte, at most capacity characters;
// for an empty description the tag up to its zero, words capitalised, cut to capacity; then
// without trailing blanks.
std::string BoardName(const Area& area, size_t capacity);

// Whether BoardName (area, capacity) is empty, without making it: the text it is made of is
// blanks only, or nothing.
bool BoardNameEmpty(const Area& area, size_t capacity);

// The access of the area's group; the default access when its letter is not "A" to "Z".
config::GroupAccess AreaAccess(const config::ConfigBlock& block, const Area& area);

}  // namespace convert
