#pragma once
// The group access editor: the level and flag bytes of one group and one kind of access at
// a time, paging through the groups A to Z and editing in place.

#include "config/config_block.h"
#include "ui/toolkit.h"

namespace setup {

// Shows group A's Read access and runs until Esc while no entry is open; every entry is
// stored in the settings as soon as it returns. The cursor is visible on return.
void EditGroupAccess(const ui::Toolkit& toolkit, config::ConfigBlock& settings);

}  // namespace setup
