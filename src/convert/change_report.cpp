// SPDX-License-Identifier: MIT
#include "convert/change_report.h"

#include <cstdint>
#include <optional>

#include "base/strings.h"
#include "base/visible_text.h"
#include "convert/convert_areas.h"
#include "convert/outputs.h"
#include "host/files/dos_file.h"
#include "host/files/dos_path.h"
#include "host/files/file_failure.h"

namespace convert {

// Words the report of what a run changes, or would change, by setting the tables as loaded against
// the run's tables. ReportChanges calls the report of each switched-on output in table order; an
// output that is one file of boards builds its line through BoardsLine, which also fills the
// OutputChange. BoardsLine asks the disk for the old file's size, so the report has to be made
// before the saves replace that file.
std::string Heading(const char* name, const std::string& dosPath) {
    return "  " + std::string(name) + " (" +
           base::VisibleHost(host::ShownPath(host::ResolveDosPath(dosPath))) + "): ";
}

const ReportWords Foreseen = {true,
                              "Dry run: nothing was written. What a run would do:\n",
                              "would be created",
                              "would change",
                              "would stay as it is",
                              "stay as they are",
                              "(the records would move)"};
const ReportWords Done = {false,
                          "What this run did:\n",
                          "was created",
                          "changed",
                          "stayed as it was",
                          "stayed as they were",
                          "(the records moved)"};

std::string Counted(size_t n, const std::string& thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

std::string OthersStay(const ReportWords& w, size_t n, const std::string& thing) {
    if (n == 0) return "";
    if (n == 1) return "the other " + thing + " " + w.stays;
    return "the other " + Counted(n, thing) + " " + w.othersStay;
}

std::string BoardsLine(const ReportWords& w, const char* name, const std::string& dosPath,
                       const std::vector<int>& changed, size_t fileSize, OutputChange& change) {
    std::string line = Heading(name, dosPath);
    const std::optional<uint64_t> oldSize = host::DosFileSize(dosPath);
    // With 3 boards changed this gives 200 - 3 = 197. The subtraction is unsigned, so changed must
    // not hold more than HighestBoard numbers, or the count wraps.
    const size_t others = static_cast<size_t>(HighestBoard) - changed.size();
    const std::string boards = (changed.size() == 1 ? "board " : "boards ") + base::NumberRanges(changed);
    // Equal boards are not enough: a file that does not exist yet, or one of another length,
    // counts as differing too.
    const bool differs = !(oldSize && changed.empty() && *oldSize == fileSize);
    change.differs = differs;
    change.changed = changed;
    if (!oldSize && changed.empty()) return line + w.created + ", every board empty";
    if (!oldSize) {
        line += std::string(w.created) + "; " + boards + " filled";
        if (others == 0) return line;
        return line + ", the other " + Counted(others, "board") + " empty";
    }
    if (!differs) return line + w.stays + "; no board " + w.change;
    line += std::string(w.change) + "; ";
    // Reached with no changed board only when the old file's size is not fileSize, so the file
    // changes though its boards do not.
    if (changed.empty()) return line + "no board " + w.change;
    line += boards + " " + w.change;
    const std::string rest = OthersStay(w, others, "board");
    return rest.empty() ? line : line + ", " + rest;
}

ChangeReport ReportChanges(Conversion& run, const BoardTables& loaded, const ReportWords& words) {
    ChangeReport report{words.heading, false, {}};
    // The layout that was read, where it is not the 674-byte one, and the areas left out.
    std::string read;
    if (run.Layout != ImailLayout::Record674) read = InfoOf(run.Layout).longName;
    if (run.SkippedAreas > 0) read += (read.empty() ? "" : "; ") + SkippedWords(run.SkippedAreas);
    if (!read.empty()) report.text += "  IMAIL.AR: " + read + "\n";
    // The length before the first output's line; if it is unchanged after the loop, no output was
    // switched on.
    const size_t heading = report.text.size();
    for (const Output& output : Outputs()) {
        if (!output.On(run.Settings)) continue;
        OutputChange change;
        change.name = output.name;
        change.path = host::ResolveDosPath(output.Path(run.Settings));
        // The output's report fills change, so it must run before differs is read and before
        // change is moved into the list.
        report.text += output.report(run, loaded, output, words, change) + "\n";
        report.changes |= change.differs;
        report.outputs.push_back(std::move(change));
    }
    if (report.text.size() == heading) report.text += "  nothing: every output is switched off\n";
    return report;
}

}  // namespace convert
