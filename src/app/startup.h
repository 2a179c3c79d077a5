#pragma once
// SPDX-License-Identifier: MIT

#include "convert/conversion.h"

namespace app {

// The first step of a run once the toolkit is up: the run's board tables cleared, the
// whole-screen window recorded, and on a run that was never set up the default paths from
// the environment.
void StartupDefaults(convert::BoardTables& tables);

}  // namespace app
