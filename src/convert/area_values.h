#pragma once
// SPDX-License-Identifier: MIT
// What the board records of RemoteAccess and QuickBBS take from an area.

#include <string>

#include "config/config_block.h"
#include "convert/imail_area.h"

namespace convert {

// The board name: the description up to its first zero byte, at most capacity characters;
// for an empty description the tag up to its zero, words capitalised, cut to capacity; then
// without trailing blanks.
std::string BoardName(const ImailArea& area, size_t capacity);

// The access of the area's group; the default access when its letter is not "A" to "Z".
config::GroupAccess AreaAccess(const config::ConfigBlock& block, const ImailArea& area);

}  // namespace convert
