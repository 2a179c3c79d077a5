// SPDX-License-Identifier: MIT
#include "convert/convert_areas.h"

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_stop.h"
#include "convert/board_fields.h"
#include "convert/imail_layout.h"
#include "convert/outputs.h"
#include "host/files/dos_error.h"
#include "host/files/dos_file.h"
#include "host/files/file_failure.h"
#include "host/system/stop_point.h"

namespace convert {
namespace {

constexpr size_t LoggedTagWidth = 22;
constexpr size_t LoggedDescriptionBytes = 42;
constexpr std::string_view ProcessingPrefix = " \xFE Processing ";

// " ■ Processing ", the tag's 21 bytes right-aligned to 22 and the description's first 42
// bytes, zeros and all: the same 78 bytes for every area of the 674-byte layout, made in
// place. The later layouts' texts up to their zero in the same columns, a longer tag whole.
void LogArea(LogSink& log, const Area& area) {
    constexpr size_t tagAt = ProcessingPrefix.size() + LoggedTagWidth - ImailArea::TagSize;
    constexpr size_t descriptionAt = tagAt + ImailArea::TagSize;
    if (area.Layout() != ImailLayout::Record674) {
        const std::string_view tag = TextUpToZero(area.Tag());
        const std::string_view description = TextUpToZero(area.Description(), LoggedDescriptionBytes);
        std::string line(ProcessingPrefix);
        line.append(tagAt - ProcessingPrefix.size(), ' ').append(tag);
        if (tag.size() < ImailArea::TagSize) line.append(ImailArea::TagSize - tag.size(), '\0');
        if (tag.size() >= ImailArea::TagSize) line += ' ';
        line.append(description).append(LoggedDescriptionBytes - description.size(), '\0');
        return log.Line(line);
    }
    char line[descriptionAt + LoggedDescriptionBytes];
    std::memcpy(line, ProcessingPrefix.data(), ProcessingPrefix.size());
    std::memset(line + ProcessingPrefix.size(), ' ', tagAt - ProcessingPrefix.size());
    std::memcpy(line + tagAt, area.Tag().data(), ImailArea::TagSize);
    std::memcpy(line + descriptionAt, area.Description().data(), LoggedDescriptionBytes);
    log.Line(std::string_view(line, sizeof line));
}

// The last area that names each board 0 to 200, of which the board records and folders are
// made once the pass is over: the last area of a board sets every byte that the earlier ones
// would have set. A fixed table, whatever the number of areas: of each board the bytes of its
// last record that the boards are made of, in a row that ends where the longest layout's
// links begin.
struct LastAreaOfBoard {
    uint8_t record[HighestBoard + 1][LongestBoardFields];
    bool named[HighestBoard + 1] = {};

    void Note(int board, const uint8_t* bytes, const LayoutInfo& layout) {
        std::memcpy(record[board], bytes, layout.boardFieldsSize);
        named[board] = true;
    }
};

// Every record of IMAIL.AR read again in file order, for the warnings' second look: opened
// again where the pass found it (read is the pass's file, still open), without a walk.
void ReadAgain(Conversion& run, const host::DosFile& read, const std::function<void(const Area&)>& each) {
    host::DosFile file;
    base::CheckDos(file.OpenAgain(read), ConvertAreasPlace);
    host::RecordReader reader(file, InfoOf(run.Layout).recordSize);
    for (;;) {
        const uint8_t* record = nullptr;
        base::CheckDos(reader.NextInPlace(record), ConvertAreasPlace);
        if (record == nullptr) break;
        const Area area = Area::Read(run.Layout, record);
        if (!area.Skipped()) each(area);
    }
    base::CheckDos(file.Close(), ConvertAreasPlace);
}

// The end of the warnings' pass, with the second look at the tags where it is needed; under
// Strict a warning stops the run here, before any output is put in place.
void CheckWarnings(Conversion& run, const host::DosFile& read) {
    AreaWarnings& warnings = *run.Warnings;
    warnings.EndPass();
    if (warnings.NeedsRecheck()) ReadAgain(run, read, [&](const Area& area) { warnings.Recheck(area); });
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

// IMAIL.CF beside IMAIL.AR, when there is one: its first four bytes, and the file open (for
// the identity of what was read). A refused one (another user's, others may write it, more
// than one link) stops the run with 5.
std::optional<ImailCf> ReadImailCf(const host::DosFile& imailAr, host::DosFile& file) {
    base::DosResult opened = file.OpenBeside(imailAr, "IMAIL.CF");
    if (opened.code == host::DosFileNotFound) return std::nullopt;
    base::CheckDos(std::move(opened), ConvertAreasPlace);
    ImailCf cf;
    cf.path = host::ShownPath(file.HostPath());
    cf.size = file.Size();
    if (cf.size >= 4) {
        uint8_t head[4];
        base::CheckDos(file.ReadExact(head, sizeof head), ConvertAreasPlace);
        cf.major = head[0];
        cf.minor = head[1];
        cf.revision = head[2];
        cf.revisionMinor = head[3];
    }
    return cf;
}

}  // namespace

std::string SkippedWords(size_t skipped) {
    return std::to_string(skipped) + (skipped == 1 ? " area" : " areas") + " skipped: inactive or deleted";
}

void ConvertAreas(Conversion& run) {
    const BoardSettings& cfg = run.Settings;
    run.Log.Line(" \xFE Reading area configuration from IMAIL.AR");
    // IMAIL.AR as the main flow found and opened it, or, where it did not, opened here.
    host::DosFile& file = run.ImailAr;
    if (!file.IsOpen()) base::CheckDos(file.OpenForReading(cfg.ImailArPath.Get()), ConvertAreasPlace);
    // A shared lock while it is read, for an operator's script that holds it while the mail
    // program works. A file put in its place during the wait is opened again. What the log
    // holds so far is written out before the wait.
    run.Log.Flush();
    std::string stranger;  // a stranger's lock passed over: the holder in words
    // What the open file is once locked: the file at its name must be it, and it must still be
    // that at the end of the read.
    std::optional<host::FileIdentity> opened;
    for (int opens = 1;; ++opens) {
        host::DosFile::SharedLock lock = file.WaitForSharedLock(run.LockWaitSeconds);
        if (lock.got == host::DosFile::SharedLock::Got::NotHad) {
            throw base::RunStop{base::ExitTryAgain, "",
                                "IMAIL.AR is in use: " + lock.words + "; nothing written"};
        }
        if (lock.got == host::DosFile::SharedLock::Got::PassedOver) stranger = std::move(lock.words);
        opened = file.Identity();
        if (opens == 3 || file.IdentityAtItsName() == opened) break;
        // The file now at its name, in the directory the walk reached.
        base::CheckDos(file.OpenAgain(file), ConvertAreasPlace);
    }
    if (!stranger.empty() && run.Warnings != nullptr) {
        run.Warnings->AddHostWarning(
            WarningKind::StrangerLock,
            host::ShownPath(file.HostPath()) + " is locked by " + stranger +
                ", neither this run's user, root, nor the file's owner or group; read "
                "without waiting for the lock");
    }
    // One snapshot: what the file was once locked it must still be at the end of the read,
    // and IMAIL.CF, which gave its layout, too.
    const bool regular = opened && opened->regular;
    host::DosFile cfFile;
    const std::optional<ImailCf> cf = ReadImailCf(file, cfFile);
    const std::optional<host::FileIdentity> cfOpened = cf ? cfFile.Identity() : std::nullopt;
    const auto requireUnchanged = [&] {
        if (cf && (!cfOpened || cfFile.IdentityAtItsName() != cfOpened)) {
            throw base::RunStop{base::ExitTryAgain, "",
                                "IMAIL.CF changed while IMAIL.AR was read; nothing written; run again"};
        }
        if (!regular || (file.Identity() == opened && file.IdentityAtItsName() == opened)) return;
        throw base::RunStop{base::ExitTryAgain, "",
                            "IMAIL.AR changed while it was read; nothing written; run again"};
    };
    if (regular && opened->size == 0) {
        throw base::RunStop{
            base::ExitNoInput, "",
            "IMAIL.AR holds no areas; nothing written (" + host::ShownPath(file.HostPath()) + " is empty)"};
    }
    const uint64_t size = file.Size();
    run.Layout = ChooseLayout(size, cf, run.ImailFormat, [&](size_t recordSize, uint64_t n, uint8_t* bytes) {
        return !file.ReadAt(n * recordSize, bytes, recordSize).Failed();
    });
    const LayoutInfo& layout = InfoOf(run.Layout);
    if (run.Layout != ImailLayout::Record674) run.Log.Line(std::string(" \xFE IMAIL.AR: ") + layout.longName);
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
    if (run.Warnings != nullptr) run.Warnings->Expect(static_cast<size_t>(size / layout.recordSize));
    // A large IMAIL.AR is read on a second thread while this one converts the areas read before.
    const auto ahead = size >= host::RecordReader::AheadPaysFrom ? host::RecordReader::Ahead::OnSecondThread
                                                                 : host::RecordReader::Ahead::No;
    host::RecordReader reader(file, layout.recordSize, ahead);
    // What the pass reads of every record: the boards' fields and the links in use after them
    // (the first 14 to 16 of them).
    constexpr size_t FirstLinks = 128;
    reader.PrefetchFirstBytes(std::min(layout.recordSize, layout.boardFieldsSize + FirstLinks));
    const auto last = std::make_unique<LastAreaOfBoard>();
    size_t converted = 0;
    for (bool first = true;; first = false) {
        const uint8_t* record = nullptr;
        base::DosResult read = reader.NextInPlace(record);
        // A record cut short by a file rewritten under the read is the change, not a fault.
        if (read.Failed()) requireUnchanged();
        if (read.code == host::DosReadFault && size % layout.recordSize != 0 && !cf && !run.ImailFormat)
            read.note += NoLayoutDividesClause();
        base::CheckDos(std::move(read), ConvertAreasPlace);
        if (record == nullptr) break;
        if (first) host::StopPoint("read");
        // The record where it stands in the reader's buffer.
        const Area area = Area::Read(run.Layout, record);
        if (area.Skipped()) {
            ++run.SkippedAreas;
            continue;
        }
        ++converted;
        if (!run.Brief) LogArea(run.Log, area);
        if (run.Warnings != nullptr) run.Warnings->Area(area);
        // A board number above 200 has no board or slot; the area still gets its line in an output that lists
        // every area.
        if (area.Board() >= 0 && area.Board() <= HighestBoard) last->Note(area.Board(), record, layout);
        for (const Output* output : outputs.perArea)
            output->putArea(run, area);
    }
    requireUnchanged();
    if (run.SkippedAreas > 0) run.Log.Line(" \xFE " + SkippedWords(run.SkippedAreas));
    if (converted == 0) {
        throw base::RunStop{base::ExitNoInput, "", "IMAIL.AR holds no active areas; nothing written"};
    }
    if (run.Warnings != nullptr) CheckWarnings(run, file);
    base::CheckDos(file.Close(), ConvertAreasPlace);
    for (int board = 0; board <= HighestBoard; ++board) {
        if (!last->named[board]) continue;
        const Area area = Area::Read(run.Layout, last->record[board]);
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
