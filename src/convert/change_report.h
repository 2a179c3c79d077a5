#pragma once
// SPDX-License-Identifier: MIT
// A dry run: the whole pass over the real files with nothing written. Before the pass the
// main flow keeps a copy of the tables as loaded and lets the pass compare AREAS.BBS instead
// of writing it (CompareAreasBbsInstead); after it, in place of the saves, each switched-on
// output's new bytes are compared with what is there, and the report says what a real run
// would change.

#include <string>

#include "convert/conversion.h"

namespace convert {

// The saves' checks, in their order and with their errors (a read-only output is error 5 at
// the same place), then the report: a heading and one line per switched-on output. loaded
// holds the tables as they were before the pass.
std::string ReportChanges(Conversion& run, const BoardTables& loaded);

}  // namespace convert
