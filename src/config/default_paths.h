#pragma once
// SPDX-License-Identifier: MIT

#include "config/config_block.h"

namespace config {

// The paths of a run that was never set up: each file in the directory that its environment
// variable names (IMAIL, QUICKBBS, RA, FD; AREAS.BBS always in the current directory), an
// unset or empty one meaning the current directory as an absolute path; each path cut to
// 127 characters.
void FillDefaultPaths(ConfigBlock& block);

}  // namespace config
