// SPDX-License-Identifier: MIT
#include "config/config_block.h"

#include "config/shipped_config.h"

namespace config {
// Initialised data: the compiler puts these bytes into the executable as they stand.
constinit ConfigBlock TheConfig = ShippedConfigBlock();

// The group must be 1 to 26; it is not checked here, and another value would index outside the
// arrays. Letter C is group 3 and lies at index 2. The result is a copy, so changing it leaves the
// block alone until SetGroupAccess stores it.
GroupAccess GroupAccessOf(const ConfigBlock& block, int group) {
    const size_t g = static_cast<size_t>(group - 1);
    GroupAccess access{};
    access.Read.Security = block.GroupReadSecurity[g].Get();
    access.Write.Security = block.GroupWriteSecurity[g].Get();
    access.Sysop.Security = block.GroupSysopSecurity[g].Get();
    // The flag bytes are plain arrays, which C++ cannot assign whole, so they are copied one by
    // one.
    for (size_t k = 0; k < 4; ++k) {
        access.Read.Flags[k] = block.GroupReadFlags[g][k];
        access.Write.Flags[k] = block.GroupWriteFlags[g][k];
        access.Sysop.Flags[k] = block.GroupSysopFlags[g][k];
    }
    return access;
}

// Same shape as a group's access, but read from the block's single default fields, so no index is
// involved.
GroupAccess DefaultAccess(const ConfigBlock& block) {
    GroupAccess access{};
    access.Read.Security = block.DefaultReadSecurity.Get();
    access.Write.Security = block.DefaultWriteSecurity.Get();
    access.Sysop.Security = block.DefaultSysopSecurity.Get();
    for (size_t k = 0; k < 4; ++k) {
        access.Read.Flags[k] = block.DefaultReadFlags[k];
        access.Write.Flags[k] = block.DefaultWriteFlags[k];
        access.Sysop.Flags[k] = block.DefaultSysopFlags[k];
    }
    return access;
}

// The reverse of GroupAccessOf, with the same range for the group. Only that group's entries
// change. Set stores the low byte first: level 300 (012Ch) becomes 2Ch, 01h.
void SetGroupAccess(ConfigBlock& block, int group, const GroupAccess& access) {
    const size_t g = static_cast<size_t>(group - 1);
    block.GroupReadSecurity[g].Set(access.Read.Security);
    block.GroupWriteSecurity[g].Set(access.Write.Security);
    block.GroupSysopSecurity[g].Set(access.Sysop.Security);
    for (size_t k = 0; k < 4; ++k) {
        block.GroupReadFlags[g][k] = access.Read.Flags[k];
        block.GroupWriteFlags[g][k] = access.Write.Flags[k];
        block.GroupSysopFlags[g][k] = access.Sysop.Flags[k];
    }
}

}  // namespace config
