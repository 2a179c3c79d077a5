#pragma once
// A dry run: the whole pass over the real files with nothing written. Before the pass the
// loaded tables are kept and the pass compares AREAS.BBS instead of writing it
// (CompareAreasBbsInstead); after it, in place of the saves, each switched-on output's new
// bytes are compared with what is there, and the report says what a real run would change.

#include <string>

namespace convert {

// Keeps the tables as loaded from the old files.
void KeepOldOutputs();
// The saves' checks, in their order and with their errors (a read-only output is error 5 at
// the same place), then the report: a heading and one line per switched-on output.
std::string ReportChanges();

}  // namespace convert
