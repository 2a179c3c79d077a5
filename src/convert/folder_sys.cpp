// SPDX-License-Identifier: MIT
#include "convert/folder_sys.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/run_stop.h"
#include "base/strings.h"
#include "convert/change_report.h"
#include "convert/conversion.h"
#include "convert/outputs.h"
#include "host/files/dos_error.h"
#include "host/files/dos_file.h"
#include "host/files/replacing_file.h"

namespace convert {
namespace {

// Reads every record of an open folder file; a record cut short is error 100 at place.
std::vector<FolderRecord> ReadRecords(host::DosFile& file, const char* place) {
    std::vector<FolderRecord> records;
    host::RecordReader reader(file, sizeof(FolderRecord));
    FolderRecord folder;
    for (;;) {
        bool atEnd = false;
        base::CheckDos(reader.Next(reinterpret_cast<uint8_t*>(&folder), atEnd), place);
        if (atEnd) break;
        records.push_back(folder);
    }
    return records;
}

// The file at dosPath where no load was made: no file there is no failure, and gives none.
OldFolderFile ReadFolderFile(const std::string& dosPath, const char* place) {
    host::DosFile file;
    base::DosResult opened = file.OpenExisting(dosPath);
    if (opened.code == host::DosFileNotFound) return {true, {}};
    base::CheckDos(std::move(opened), place);
    OldFolderFile old{true, ReadRecords(file, place)};
    base::CheckDos(file.Close(), place);
    return old;
}

// The old file's records: as the load kept them, or read now where no load was made.
const OldFolderFile& OldFolders(Conversion& run, const Output& output) {
    if (!run.OldFolders.read) run.OldFolders = ReadFolderFile(output.Path(run.Settings), output.savePlace);
    return run.OldFolders;
}

// The new file's records in order, each with whether it is one of the old file's other
// folders: those (and board folders without a slot) first, in the old file's order, then the
// slots in use in board order.
template <typename Emit>
void EmitNewFolders(Conversion& run, const Output& output, Emit emit) {
    for (const FolderRecord& folder : OldFolders(run, output).records) {
        if (!folder.HasSlot()) emit(folder, true);
    }
    for (const FolderRecord& slot : run.Tables.Folders.Records) {
        if (!slot.TitleEmpty()) emit(slot, false);
    }
}

}  // namespace

void FillFolderRecord(FolderRecord& folder, const Area& area) {
    folder.Path[0] = 0;
    std::memcpy(folder.Title, area.Description().data(), FolderTitleSize);
    if (folder.TitleEmpty()) std::memcpy(folder.Title, area.TitleInstead().data(), FolderTitleSize);
    folder.OriginLine = FolderFirstOrigin;
    base::StoreLe32(folder.Behaviour, FolderBoardBehaviour);
    base::StoreLe32(folder.PasswordCrc, FolderNoPassword);
    base::StoreLe32(folder.UsersAllowed, FolderUsersAllowed);
    folder.AddressIndex = FolderMainAddress;
    folder.Board.Set(static_cast<uint16_t>(area.Board()));
}

void LoadFolderSys(Conversion& run, const Output& output, host::DosFile& file) {
    run.Log.Line(" \xFE Reading old areas from FOLDER.SYS ");
    run.OldFolders = {true, ReadRecords(file, output.loadPlace)};
    run.LoadedFiles[output.name] = file.KeepOpen();
    for (const FolderRecord& folder : run.OldFolders.records) {
        if (folder.HasSlot()) run.Tables.Folders.Put(folder.Board.Get(), folder);
    }
}

void FillFolder(Conversion& run, const Area& area, const config::GroupAccess&) {
    // A board number above 200 has no slot, nor has an area without a board.
    const int n = area.Board();
    if (FolderSlots::Holds(n)) FillFolderRecord(run.Tables.Folders[n], area);
}

void SaveFolderSys(Conversion& run, const Output& output) {
    run.Log.Line(" \xFE Writing NEW areas to FOLDER.SYS ");
    auto out = std::make_unique<host::ReplacingFile>();
    base::CheckDos(out->Begin(output.Path(run.Settings), TakeLoadedFile(run, output.name)), output.savePlace);
    EmitNewFolders(run, output, [&](const FolderRecord& folder, bool) {
        base::CheckDos(out->Write(&folder, sizeof folder), output.savePlace);
    });
    base::CheckDos(out->Finish(), output.savePlace);
    run.Replacements.Add(std::move(out), output.name, output.savePlace);
}

std::string ReportFolderSys(Conversion& run, const BoardTables& loaded, const Output& output,
                            const ReportWords& w, OutputChange& change) {
    const std::string path = output.Path(run.Settings);
    if (w.dryRun) {
        run.Log.Line(" \xFE Comparing NEW areas with FOLDER.SYS ");
        base::CheckDos(host::CheckReplaceable(path), output.savePlace);
    }
    // The bytes the save would write, made the same way (the same errors).
    std::vector<uint8_t> bytes;
    size_t others = 0;
    EmitNewFolders(run, output, [&](const FolderRecord& folder, bool other) {
        const auto* p = reinterpret_cast<const uint8_t*>(&folder);
        bytes.insert(bytes.end(), p, p + sizeof folder);
        others += other;
    });
    std::vector<int> added, changed;
    size_t kept = 0;
    for (int n = 0; n <= HighestBoard; ++n) {
        const FolderRecord& now = run.Tables.Folders[n];
        const FolderRecord& before = loaded.Folders[n];
        if (now.TitleEmpty()) continue;
        if (before.TitleEmpty()) {
            added.push_back(n);
        } else if (std::memcmp(&now, &before, sizeof now) != 0) {
            changed.push_back(n);
        } else {
            ++kept;
        }
    }
    std::string line = Heading(output.name, path);
    // The folders of the operator's own, which no board number names.
    const std::string operators =
        others == 0   ? std::string("the operator has no other folder")
        : others == 1 ? std::string("the operator's other folder ") + w.stays
                      : "the operator's " + Counted(others, "other folder") + " " + w.othersStay;
    const bool exists = host::DosFileSize(path).has_value();
    change.differs = true;
    change.changed = added;
    change.changed.insert(change.changed.end(), changed.begin(), changed.end());
    std::sort(change.changed.begin(), change.changed.end());
    if (!exists && added.empty()) return line + w.created + ", holding no folder";
    if (!exists) return line + w.created + "; board folders " + base::NumberRanges(added) + " added";
    const std::vector<FolderRecord>& old = run.OldFolders.records;
    const bool same = bytes.size() == old.size() * sizeof(FolderRecord) &&
                      std::memcmp(bytes.data(), old.data(), bytes.size()) == 0;
    if (same) {
        change.differs = false;
        change.changed.clear();
        return line + w.stays + ": " + Counted(kept, "board folder") + " and " +
               (others == 0 ? std::string("no other folder")
                            : Counted(others, "other folder") + " of the operator's");
    }
    line += std::string(w.change) + "; ";
    if (added.empty() && changed.empty()) line += std::string("no board folder added or changed ") + w.moved;
    if (!added.empty()) line += "board folders " + base::NumberRanges(added) + " added";
    if (!added.empty() && !changed.empty()) line += " and ";
    if (!changed.empty())
        line += (added.empty() ? "board folders " : "") + base::NumberRanges(changed) + " changed";
    const std::string rest = OthersStay(w, kept, "board folder");
    return line + "; " + (rest.empty() ? "" : rest + "; ") + operators;
}

}  // namespace convert
