#pragma once
// SPDX-License-Identifier: MIT
// A dry run: the whole pass over the real files with nothing written. Before the pass the
// main flow keeps a copy of the tables as loaded and lets the outputs written during the pass
// compare instead of writing (Conversion::DryRun); after it, in place of the saves, each switched-on
// output's report (convert/outputs.h) compares its new bytes with what is there and says
// what a real run would change. A real run asked for its report (--report) gets the same
// lines, in the past tense, for what it changes. Here: the report as a whole, and what the
// outputs' lines share.

#include <cstddef>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "convert/conversion.h"

namespace convert {

// The report's words: what a dry run foresees, or what a real run did.
struct ReportWords {
    bool dryRun;             // the saves' log lines and checks come first (a dry run's)
    const char* heading;     // "Dry run: nothing was written. What a run would do:\n"
    const char* created;     // "would be created"
    const char* change;      // "would change" (the file; a board)
    const char* stays;       // "would stay as it is"
    const char* othersStay;  // "stay as they are" (the other 197 boards)
    const char* moved;       // "(the records would move)"
};

// A count as the report says it, so that it never reads as a board number: "1 board",
// "193 boards".
std::string Counted(size_t n, const std::string& thing);
// "the other 197 boards stay as they are", "the other board would stay as it is"; empty for
// none.
std::string OthersStay(const ReportWords& w, size_t n, const std::string& thing);
extern const ReportWords Foreseen;  // a dry run's
extern const ReportWords Done;      // a real run's, made after the pass and before the saves

// What an output's line says, for the JSON report.
struct OutputChange {
    std::string name;      // the output's name
    std::string path;      // the file, as a host path
    bool differs = false;  // its bytes would differ (or differed) from the old file's
    // The boards or board folders that change, in an output of boards.
    std::vector<int> changed;
    std::optional<size_t> lines;  // an output of lines: its lines
};

struct ChangeReport {
    std::string text;                   // a heading and one line per switched-on output
    bool changes = false;               // an output's bytes would differ (or differed) from the old file's
    std::vector<OutputChange> outputs;  // one per switched-on output, in the order of the lines
};

// With Foreseen: the saves' checks, in their order and with their errors (a read-only output
// is error 5 at the same place), then the report: a heading and one line per switched-on
// output, in the order of the table of outputs. With Done: the lines alone, for what this
// run is about to replace. loaded holds the tables as they were before the pass.
ChangeReport ReportChanges(Conversion& run, const BoardTables& loaded, const ReportWords& words = Foreseen);

// The output's name and the file it stands for, as the lines of the report begin.
std::string Heading(const char* name, const std::string& dosPath);
// The line of a file of fixed size that holds one table of boards: changed are the numbers of
// the boards that would change; differs tells whether the file's bytes would.
std::string BoardsLine(const ReportWords& w, const char* name, const std::string& dosPath,
                       const std::vector<int>& changed, size_t fileSize, OutputChange& change);

// The numbers (the first record numbered first) of the records that differ between two
// tables.
template <typename Table>
std::vector<int> ChangedRecords(const Table& before, const Table& after, int first) {
    std::vector<int> changed;
    for (size_t i = 0; i < std::size(after.Records); ++i) {
        if (std::memcmp(&before.Records[i], &after.Records[i], sizeof after.Records[i]) != 0)
            changed.push_back(first + static_cast<int>(i));
    }
    return changed;
}

}  // namespace convert
