// SPDX-License-Identifier: MIT
#include "convert/output_run.h"

#include <algorithm>
#include <cstring>

#include "app/main_flow.h"
#include "base/little_endian.h"
#include "base/run_stop.h"
#include "config/shipped_config.h"

namespace output_test {
namespace {

// Builds the input for the output tests and drives a whole conversion in process. MakeArea lays
// out single IMAIL.AR records, WriteAreas joins them into the input file, and the OutputRun
// constructor points every configured path into the same directory. Run and DryRun both go through
// Convert, which turns a normal return or a RunStop into an exit code and copies log, warnings and
// toolkit into the object's fields for the test to check.
void PutField(convert::ImailArea& area, size_t offset, size_t size, const std::string& text) {
    std::memcpy(area.bytes + offset, text.data(), std::min(text.size(), size));
}

// The field is reset first, so nothing of a longer earlier path stays behind the new one.
void SetPath(config::CountedString<config::PathCapacity>& field, const std::string& path) {
    field = {};
    field.Set(path);
}

}  // namespace

convert::ImailArea MakeArea(const AreaSpec& fields) {
    using convert::ImailArea;
    // Zeroed at the start, because PutField writes no padding or terminator: a short text is
    // followed by zeros, and a full one by none.
    ImailArea area{};
    PutField(area, ImailArea::TagOffset, ImailArea::TagSize, fields.tag);
    PutField(area, ImailArea::DescriptionOffset, ImailArea::DescriptionSize, fields.description);
    area.bytes[ImailArea::BoardOffset] = static_cast<uint8_t>(fields.board);
    area.bytes[ImailArea::GroupOffset] = static_cast<uint8_t>(fields.group);
    PutField(area, ImailArea::OriginOffset, ImailArea::OriginSize, fields.origin);
    area.bytes[ImailArea::KeepDaysOffset] = fields.keepDays;
    base::StoreLe16(area.bytes + ImailArea::KeepMessagesOffset, fields.keepMessages);
    // Links past LinkCount are dropped; slots without a link stay zero.
    for (size_t i = 0; i < fields.links.size() && i < ImailArea::LinkCount; ++i) {
        uint8_t* p = area.bytes + ImailArea::LinksOffset + ImailArea::LinkSize * i;
        const convert::NodeAddress& a = fields.links[i];
        base::StoreLe16(p, a.Zone);
        base::StoreLe16(p + 2, a.Net);
        base::StoreLe16(p + 4, a.Node);
        base::StoreLe16(p + 6, a.Point);
    }
    return area;
}

// Values run from 1 to 251 and are never zero: with seed 3, byte 0 is 4, byte 247 is 251 and byte
// 248 is 1 again.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i + seed) % 251 + 1);
    return bytes;
}

OutputRun::OutputRun(unsigned outputs) : settings(config::ShippedConfigBlock()) {
    config::ConfigBlock& cfg = settings;
    cfg.Configured = 1;
    cfg.MakeMessagesRa = (outputs & MessagesRa) != 0;
    cfg.MakeConfigBbs = (outputs & ConfigBbs) != 0;
    cfg.MakeFolderSys = (outputs & FolderSys) != 0;
    cfg.MakeAreasBbs = (outputs & AreasBbs) != 0;
    SetPath(cfg.ImailArPath, File("IMAIL.AR"));
    SetPath(cfg.MessagesRaPath, File("MESSAGES.RA"));
    SetPath(cfg.ConfigBbsPath, File("CONFIG.BBS"));
    SetPath(cfg.FolderSysPath, File("FOLDER.SYS"));
    SetPath(cfg.AreasBbsPath, File("AREAS.BBS"));
    // Group B differs from A in every value, so a mix-up of groups shows.
    for (int g = 1; g <= config::GroupCount; ++g) {
        // Group 2, for instance, gets levels 200, 201 and 202, each with 2 as its first flag byte.
        const auto level = static_cast<uint16_t>(100 * g);
        const auto flag = static_cast<uint8_t>(g);
        config::SetGroupAccess(cfg, g,
                               {{level, {flag, 0x11, 0x22, 0x33}},
                                {static_cast<uint16_t>(level + 1), {flag, 0x44, 0x55, 0x66}},
                                {static_cast<uint16_t>(level + 2), {flag, 0x77, 0x88, 0x99}}});
    }
}

// Records follow each other with no header or separator, so an empty list gives an empty file.
void OutputRun::WriteAreas(const std::vector<convert::ImailArea>& areas) const {
    std::vector<uint8_t> bytes;
    for (const auto& area : areas)
        bytes.insert(bytes.end(), area.bytes, area.bytes + sizeof area.bytes);
    testing_support::WriteBytes(File("IMAIL.AR"), bytes);
}

int OutputRun::Run() {
    return Convert(nullptr);
}

int OutputRun::DryRun() {
    return Convert(&report);
}

// A null changeReport means a real run; a non-null one makes it a dry run and receives the report.
int OutputRun::Convert(std::string* changeReport) {
    testing_support::HeadlessBackend& backend = testing_support::UseHeadlessConsole();
    app::Run run(settings, programFile, testing_support::TestConsole());
    int code = -1;
    app::Arguments args;
    args.dryRun = changeReport != nullptr;
    args.imailFormat = imailFormat;
    run.conversion.Strict = strict;
    // Declared outside the try, so a report begun before a RunStop can still be read in the
    // handler.
    app::RunOutcome outcome;
    try {
        code = app::RunConversion(run, args, outcome);
        if (changeReport != nullptr) *changeReport = outcome.report;
    } catch (const base::RunStop& stop) {
        code = stop.exitCode;
        place = stop.place;
        detail = stop.detail;
        if (changeReport != nullptr) *changeReport = outcome.report;
    }
    log = backend.lines;
    // Cleared so that the list holds the last run's warnings alone.
    warnings.clear();
    for (const convert::Warning& warning : run.warnings.List(run.settings))
        warnings.push_back(warning.Shown());
    toolkit = run.toolkit;
    return code;
}

}  // namespace output_test
