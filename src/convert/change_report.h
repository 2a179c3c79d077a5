#pragma once
// A dry run: the whole pass over the real files with nothing written. Before the pass the
// main flow keeps a copy of the tables as loaded and lets the pass compare AREAS.BBS instead
// of writing it (CompareAreasBbsInstead); after it, in place of the saves, each switched-on
// output's new bytes are compared with what is there, and the report says what a real run
// would change. A real run asked for its report gets the same lines for what it changes.

#include <string>

#include "convert/conversion.h"

namespace convert {

struct ChangeReport {
    std::string text;      // a heading and one line per switched-on output
    bool changes = false;  // an output's bytes would differ from the old file's
};

// The saves' checks, in their order and with their errors (a read-only output is error 5 at
// the same place), then the report. loaded holds the tables as they were before the pass.
ChangeReport ReportChanges(Conversion& run, const BoardTables& loaded);

// The same report for a real run (--report), in the past tense: made after the pass and
// before the saves replace the old files it compares with.
std::string ReportDone(const Conversion& run, const BoardTables& loaded);

}  // namespace convert
