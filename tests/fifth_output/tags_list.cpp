// SPDX-License-Identifier: MIT
// A fifth output for the tests, TAGS.LST, registered through the table of outputs: a test
// binary (or a test copy of a program) linked with this file has it beside the four of the
// table; its switch and path stand in a settings file only, beside the block ("tags-list",
// "tags-list-path"). It is a plain list of the tags of IMAIL.AR, one a line, in the order of
// the areas, written during the pass into the run's set of outputs as AREAS.BBS is. Nothing
// else of the program is changed for it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/run_stop.h"
#include "convert/change_report.h"
#include "convert/conversion.h"
#include "convert/imail_area.h"
#include "convert/outputs.h"
#include "host/files/dos_file.h"
#include "host/files/replacing_file.h"

namespace {

constexpr const char* TagsListPlace = "SaveTagsList";

// The list of the pass under way; a run makes one pass at a time.
struct TagsList {
    std::string text;
    size_t lines = 0;
    std::unique_ptr<host::ReplacingFile> out;
} pass;

void Begin(convert::Conversion& run, const convert::Output& output) {
    pass = {};
    const std::string path = output.Path(run.Settings);
    if (run.DryRun) {
        base::CheckDos(host::CheckReplaceable(path), TagsListPlace);
        return;
    }
    pass.out = std::make_unique<host::ReplacingFile>();
    base::CheckDos(pass.out->Begin(path), TagsListPlace);
    run.Log.Line(" \xFE Writing " + std::string(output.name) + " to " + path);
}

void PutArea(convert::Conversion&, const convert::Area& area) {
    const std::string tag(convert::TextUpToZero(area.Tag()));
    if (tag.empty()) return;
    pass.text += tag + "\n";
    ++pass.lines;
}

void End(convert::Conversion& run) {
    if (pass.out == nullptr) return;
    base::CheckDos(pass.out->Write(pass.text.data(), pass.text.size()), TagsListPlace);
    base::CheckDos(pass.out->Finish(), TagsListPlace);
    run.Replacements.Add(std::move(pass.out), "TAGS.LST", TagsListPlace);
}

void Abandon(convert::Conversion&) {
    pass = {};
}

// The old file's bytes, when there is one to read.
std::optional<std::string> OldText(const std::string& path) {
    host::DosFile old;
    if (old.OpenForReading(path).Failed()) return std::nullopt;
    std::vector<uint8_t> bytes;
    if (old.ReadRest(bytes).Failed()) return std::nullopt;
    return std::string(bytes.begin(), bytes.end());
}

std::string Report(convert::Conversion& run, const convert::BoardTables&, const convert::Output& output,
                   const convert::ReportWords& w, convert::OutputChange& change) {
    const std::string path = output.Path(run.Settings);
    const std::optional<std::string> old = OldText(path);
    const std::string line = convert::Heading(output.name, path);
    const std::string lines = std::to_string(pass.lines) + " lines";
    change.differs = !old || *old != pass.text;
    change.lines = pass.lines;
    if (!old) return line + w.created + " with " + lines;
    return line + (change.differs ? std::string(w.change) + ", with " : std::string(w.stays) + ", ") + lines;
}

const convert::Output Added[] = {
    {.name = "TAGS.LST",
     .make = nullptr,
     .path = nullptr,
     .defaultDirectory = nullptr,
     .loadPlace = nullptr,
     .savePlace = TagsListPlace,
     .begin = Begin,
     .putArea = PutArea,
     .end = End,
     .abandon = Abandon,
     .report = Report,
     .takesAccess = false,
     .listsEveryArea = true,
     .readersWarn = {},
     .fixedSize = 0,
     .recordSize = 0,
     .setupQuestion = "Create the list of tags ........ ",
     .setupPlace = 4,
     .option = "tags-list",
     .switchHelp = "write TAGS.LST",
     .pathHelp = "where TAGS.LST goes"},
};

}  // namespace

std::span<const convert::Output> convert::AddedOutputs() {
    return Added;
}
