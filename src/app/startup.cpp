#include "app/startup.h"

#include "config/config_block.h"
#include "config/default_paths.h"
#include "convert/convert_areas.h"
#include "ui/screen_placement.h"

namespace app {

void StartupDefaults() {
    convert::ClearBoardTables();
    ui::RecordFullScreenWindow();
    if (config::TheConfig.Configured != 0) return;
    config::FillDefaultPaths(config::TheConfig);
}

}  // namespace app
