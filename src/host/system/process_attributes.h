#pragma once
// SPDX-License-Identifier: MIT
// What the process is that the program never changes while it runs: its effective user and
// group and its file-creation mask (umask). Each is asked of the system at its first use and
// kept for the rest of the process. A child made by fork asks again: its maker may change
// them for it before it goes on (the tests' children that become another user do).

#include <sys/types.h>

namespace host {

uid_t EffectiveUser();
gid_t EffectiveGroup();
// The umask, as new files get it; read once (umask(2) can only be read by setting it and
// putting it back).
mode_t FileCreationMask();

}  // namespace host
