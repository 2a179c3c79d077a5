// SPDX-License-Identifier: MIT
#include "app/startup.h"

#include "config/config_block.h"
#include "config/default_paths.h"
#include "ui/screen_placement.h"

namespace app {

void StartupDefaults(convert::BoardTables& tables) {
    tables = {};
    ui::RecordFullScreenWindow();
    // A block already set up keeps its own paths; the two steps above are needed by every run.
    if (config::TheConfig.Configured != 0) return;
    config::FillDefaultPaths(config::TheConfig);
}

}  // namespace app
