#include "convert/convert_areas.h"

#include <string>
#include <vector>

#include "base/run_stop.h"
#include "convert/board_fields.h"
#include "convert/outputs.h"
#include "host/files/dos_file.h"

namespace convert {
namespace {

constexpr size_t LoggedTagWidth = 22;
constexpr size_t LoggedDescriptionBytes = 42;
constexpr const char* Place = "ConvertAreas";

// line is kept from area to area, so that the log of a large file allocates once.
void LogArea(LogSink& log, const ImailArea& area, std::string& line) {
    line = " \xFE Processing ";
    line.append(LoggedTagWidth - ImailArea::TagSize, ' ');
    line += area.Tag();
    line += area.Description().substr(0, LoggedDescriptionBytes);
    log.Line(line);
}

// The switched-on outputs that take part in the pass, in the table's order, and how many of
// them (the first ones) have begun: when the pass ends early, those drop what they began.
struct PassOutputs {
    Conversion& run;
    std::vector<const Output*> list;
    size_t begun = 0;
    bool done = false;
    ~PassOutputs() {
        if (done) return;
        for (size_t i = 0; i < begun; ++i) {
            if (list[i]->abandon != nullptr) list[i]->abandon(run);
        }
    }
};

}  // namespace

void ConvertAreas(Conversion& run) {
    const config::ConfigBlock& cfg = run.Settings;
    run.Log.Line(" \xFE Reading area configuration from IMAIL.AR");
    host::DosFile file;
    base::CheckDos(file.OpenForReading(cfg.ImailArPath.Get()), Place);
    PassOutputs outputs{run, {}};
    for (const Output& output : Outputs()) {
        if (output.fill != nullptr && output.On(cfg)) outputs.list.push_back(&output);
    }
    for (const Output* output : outputs.list) {
        ++outputs.begun;  // one that fails to begin drops what it began too
        if (output->begin != nullptr) output->begin(run, *output);
    }
    host::RecordReader reader(file, ImailArea::RecordSize);
    ImailArea area;
    std::string logLine;
    for (;;) {
        bool atEnd = false;
        base::CheckDos(reader.Next(area.bytes, atEnd), Place);
        if (atEnd) break;
        LogArea(run.Log, area, logLine);
        // The area's group access, worked out once for every output that takes it.
        const config::GroupAccess access = AreaAccess(cfg, area);
        for (const Output* output : outputs.list)
            output->fill(run, area, access);
    }
    base::CheckDos(file.Close(), Place);
    outputs.done = true;
    for (const Output* output : outputs.list) {
        if (output->end != nullptr) output->end(run);
    }
}

}  // namespace convert
