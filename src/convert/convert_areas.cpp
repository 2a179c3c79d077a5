// SPDX-License-Identifier: MIT
#include "convert/convert_areas.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_stop.h"
#include "convert/board_fields.h"
#include "convert/outputs.h"
#include "host/files/dos_file.h"
#include "host/files/file_failure.h"
#include "host/system/stop_point.h"

namespace convert {
namespace {

constexpr size_t LoggedTagWidth = 22;
constexpr size_t LoggedDescriptionBytes = 42;
constexpr std::string_view ProcessingPrefix = " \xFE Processing ";

// " ■ Processing ", the tag's 21 bytes right-aligned to 22 and the description's first 42
// bytes, zeros and all: the same 78 bytes for every area, made in place.
void LogArea(LogSink& log, const ImailArea& area) {
    constexpr size_t tagAt = ProcessingPrefix.size() + LoggedTagWidth - ImailArea::TagSize;
    constexpr size_t descriptionAt = tagAt + ImailArea::TagSize;
    char line[descriptionAt + LoggedDescriptionBytes];
    std::memcpy(line, ProcessingPrefix.data(), ProcessingPrefix.size());
    std::memset(line + ProcessingPrefix.size(), ' ', tagAt - ProcessingPrefix.size());
    std::memcpy(line + tagAt, area.bytes + ImailArea::TagOffset, ImailArea::TagSize);
    std::memcpy(line + descriptionAt, area.bytes + ImailArea::DescriptionOffset, LoggedDescriptionBytes);
    log.Line(std::string_view(line, sizeof line));
}

// The last area that names each board 0 to 200, of which the board records and folders are
// made once the pass is over: the last area of a board sets every byte that the earlier ones
// would have set. A fixed table, whatever the number of areas.
struct LastAreaOfBoard {
    ImailArea area[HighestBoard + 1];
    bool named[HighestBoard + 1] = {};

    void Note(const ImailArea& a) {
        const int board = a.Board();
        std::memcpy(area[board].bytes, a.bytes, ImailArea::BoardFieldsSize);
        named[board] = true;
    }
};

// The end of the warnings' pass, with the second look at the tags where it is needed; under
// Strict a warning stops the run here, before any output is put in place.
void CheckWarnings(Conversion& run) {
    AreaWarnings& warnings = *run.Warnings;
    warnings.EndPass();
    if (warnings.NeedsRecheck()) {
        host::DosFile file;
        base::CheckDos(file.OpenForReading(run.Settings.ImailArPath.Get()), ConvertAreasPlace);
        host::RecordReader reader(file, ImailArea::RecordSize);
        for (;;) {
            const uint8_t* record = nullptr;
            base::CheckDos(reader.NextInPlace(record), ConvertAreasPlace);
            if (record == nullptr) break;
            warnings.Recheck(*reinterpret_cast<const ImailArea*>(record));
        }
        base::CheckDos(file.Close(), ConvertAreasPlace);
    }
    if (!run.Strict) return;
    const size_t count = warnings.CountedForStrict(run.Settings, run.Ignored);
    if (count == 0) return;
    throw base::RunStop{
        StrictExitCode, "",
        std::to_string(count) + (count == 1 ? " warning" : " warnings") + " under --strict; nothing written"};
}

// The switched-on outputs of the pass in the table's order: those that take every area, and
// those whose records are made from each board's last area. When the pass ends early, the
// first begun of them drop what they began.
struct PassOutputs {
    Conversion& run;
    std::vector<const Output*> perArea, perBoard;
    size_t begun = 0;
    bool done = false;
    ~PassOutputs() {
        if (done) return;
        for (size_t i = 0; i < begun; ++i) {
            if (perArea[i]->abandon != nullptr) perArea[i]->abandon(run);
        }
    }
};

}  // namespace

void ConvertAreas(Conversion& run) {
    const config::ConfigBlock& cfg = run.Settings;
    run.Log.Line(" \xFE Reading area configuration from IMAIL.AR");
    host::DosFile file;
    base::CheckDos(file.OpenForReading(cfg.ImailArPath.Get()), ConvertAreasPlace);
    // A shared lock while it is read, for an operator's script that holds it while the mail
    // program works. A file put in its place during the wait is opened again. What the log
    // holds so far is written out before the wait.
    run.Log.Flush();
    std::string stranger;  // a stranger's lock passed over: the holder in words
    for (int opens = 1;; ++opens) {
        host::DosFile::SharedLock lock = file.WaitForSharedLock(run.LockWaitSeconds);
        if (lock.got == host::DosFile::SharedLock::Got::NotHad) {
            throw base::RunStop{base::ExitTryAgain, "",
                                "IMAIL.AR is in use: " + lock.words + "; nothing written"};
        }
        if (lock.got == host::DosFile::SharedLock::Got::PassedOver) stranger = std::move(lock.words);
        if (opens == 3 || host::IdentityOf(file.HostPath()) == file.Identity()) break;
        base::CheckDos(file.OpenForReading(cfg.ImailArPath.Get()), ConvertAreasPlace);
    }
    if (!stranger.empty() && run.Warnings != nullptr) {
        run.Warnings->AddHostWarning(
            WarningKind::StrangerLock,
            host::ShownPath(file.HostPath()) + " is locked by " + stranger +
                ", neither this run's user, root, nor the file's owner or group; read "
                "without waiting for the lock");
    }
    // One snapshot: what the file was at the open it must still be at the end of the read.
    const std::optional<host::FileIdentity> opened = file.Identity();
    const bool regular = opened && opened->regular;
    const auto requireUnchanged = [&] {
        if (!regular || (file.Identity() == opened && host::IdentityOf(file.HostPath()) == opened)) return;
        throw base::RunStop{base::ExitTryAgain, "",
                            "IMAIL.AR changed while it was read; nothing written; run again"};
    };
    if (regular && opened->size == 0) {
        throw base::RunStop{
            base::ExitNoInput, "",
            "IMAIL.AR holds no areas; nothing written (" + host::ShownPath(file.HostPath()) + " is empty)"};
    }
    PassOutputs outputs{run, {}, {}};
    for (const Output& output : Outputs()) {
        if (!output.On(cfg)) continue;
        if (output.putArea != nullptr) outputs.perArea.push_back(&output);
        if (output.fillBoard != nullptr) outputs.perBoard.push_back(&output);
    }
    for (const Output* output : outputs.perArea) {
        ++outputs.begun;  // one that fails to begin drops what it began too
        if (output->begin != nullptr) output->begin(run, *output);
    }
    if (run.Warnings != nullptr) {
        const std::optional<uint64_t> size = host::DosFileSize(cfg.ImailArPath.Get());
        run.Warnings->Expect(size ? static_cast<size_t>(*size / ImailArea::RecordSize) : 0);
    }
    // IMAIL.AR is read on a second thread while this one converts the areas read before.
    host::RecordReader reader(file, ImailArea::RecordSize, host::RecordReader::Ahead::OnSecondThread);
    const auto last = std::make_unique<LastAreaOfBoard>();
    for (bool first = true;; first = false) {
        const uint8_t* record = nullptr;
        base::DosResult read = reader.NextInPlace(record);
        // A record cut short by a file rewritten under the read is the change, not a fault.
        if (read.Failed()) requireUnchanged();
        base::CheckDos(std::move(read), ConvertAreasPlace);
        if (record == nullptr) break;
        if (first) host::StopPoint("read");
        // The record where it stands in the reader's buffer: ImailArea is its bytes alone.
        const ImailArea& area = *reinterpret_cast<const ImailArea*>(record);
        if (!run.Brief) LogArea(run.Log, area);
        if (run.Warnings != nullptr) run.Warnings->Area(area);
        // A board number above 200 has no board or slot; the area still gets its AREAS.BBS line.
        if (area.Board() <= HighestBoard) last->Note(area);
        for (const Output* output : outputs.perArea)
            output->putArea(run, area);
    }
    requireUnchanged();
    base::CheckDos(file.Close(), ConvertAreasPlace);
    if (run.Warnings != nullptr) CheckWarnings(run);
    for (int board = 0; board <= HighestBoard; ++board) {
        if (!last->named[board]) continue;
        const ImailArea& area = last->area[board];
        // The board's group access, worked out once for every output that takes it.
        const config::GroupAccess access = AreaAccess(cfg, area);
        for (const Output* output : outputs.perBoard)
            output->fillBoard(run, area, access);
    }
    outputs.done = true;
    for (const Output* output : outputs.perArea) {
        if (output->end != nullptr) output->end(run);
    }
}

}  // namespace convert
