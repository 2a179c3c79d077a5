#pragma once
// SPDX-License-Identifier: MIT
// What one run takes from the command line beside /C, and what it leaves for the program's
// end: kept by the program, outside the run, so that it outlives a stop.

#include <string>

#include "app/run_log.h"
#include "convert/area_warnings.h"

namespace app {

struct RunRecord {
    bool dryRun = false;    // the whole pass, nothing written, and the report
    bool strict = false;    // a warning stops the run before anything is written
    RunLog* log = nullptr;  // the log file of --log, or nullptr

    convert::AreaWarnings warnings;  // what the pass noticed
    std::string changeReport;        // a dry run's report, once the pass is through
    int outputsReplaced = 0;         // the outputs put in place
};

}  // namespace app
