#pragma once
// SPDX-License-Identifier: MIT
// --json: the report of a dry run, of --report, of --undo or of --undo --list as one JSON
// document on standard output, for scripts, described by docs/report.schema.json ("schema":
// 1; a later change that a reader must know of gets a new number). The document is written
// ASCII-only (every other character as a \u escape), so it is safe on a terminal; the texts of
// IMAIL.AR are mapped from code page 437, and a path that is not valid UTF-8, or holds a
// control, is given in the one escaped form (base/visible_text.h) beside "escaped": true.

#include <optional>
#include <string>

#include "app/arguments.h"
#include "app/main_flow.h"
#include "base/run_stop.h"
#include "config/config_block.h"
#include "convert/area_warnings.h"
#include "convert/conversion.h"

namespace app {

// What the document is made of; run is missing when the run ended before it began (not set
// up), stop when it ended well.
struct JsonRun {
    const Arguments& args;
    const config::ConfigBlock* settings = nullptr;
    const convert::AreaWarnings* warnings = nullptr;
    const RunOutcome* outcome = nullptr;
    int exitCode = 0;
    const base::RunStop* stop = nullptr;
    std::string failure;                              // the line of a failure that is not a run-time error
    const convert::Conversion* conversion = nullptr;  // the layout IMAIL.AR was read in, its skipped areas
};

// The document, ending in a line end.
std::string JsonDocument(const JsonRun& run);

}  // namespace app
