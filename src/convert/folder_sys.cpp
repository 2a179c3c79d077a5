#include "convert/folder_sys.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/run_stop.h"
#include "config/config_block.h"
#include "convert/conversion.h"
#include "host/files/dos_error.h"
#include "host/files/dos_file.h"
#include "host/files/replacing_file.h"

namespace convert {
namespace {

// Reads every record of an open folder file.
template <typename Visit>
void ForEachFolder(host::DosFile& file, const char* place, Visit visit) {
    host::RecordReader reader(file, sizeof(FolderRecord));
    FolderRecord folder;
    for (;;) {
        bool atEnd = false;
        base::CheckDos(reader.Next(reinterpret_cast<uint8_t*>(&folder), atEnd), place);
        if (atEnd) return;
        visit(folder);
    }
}

void WriteFolder(host::ReplacingFile& out, const FolderRecord& folder) {
    base::CheckDos(out.Write(&folder, sizeof folder), "SaveFolderSys");
}

// The new file's records in order, each with whether it is one of the old file's other
// folders: those (and board folders without a slot) first, read from the old file where it
// stands (a missing one gives none), then the slots in use in board order.
template <typename Emit>
void EmitNewFolders(const FolderSlots& slots, Emit emit) {
    host::DosFile old;
    base::DosResult opened = old.OpenExisting(config::TheConfig.FolderSysPath.Get());
    if (opened.code != host::DosFileNotFound) {  // no old file is no failure
        base::CheckDos(std::move(opened), "SaveFolderSys");
        ForEachFolder(old, "SaveFolderSys", [&emit](const FolderRecord& folder) {
            if (!folder.HasSlot()) emit(folder, true);
        });
        base::CheckDos(old.Close(), "SaveFolderSys");
    }
    for (const FolderRecord& slot : slots.Records) {
        if (!slot.TitleEmpty()) emit(slot, false);
    }
}

}  // namespace

void FillFolderRecord(FolderRecord& folder, const ImailArea& area) {
    folder.Path[0] = 0;
    std::memcpy(folder.Title, area.bytes + ImailArea::DescriptionOffset, FolderTitleSize);
    if (folder.TitleEmpty()) std::memcpy(folder.Title, area.bytes, FolderTitleSize);
    folder.OriginLine = FolderFirstOrigin;
    base::StoreLe32(folder.Behaviour, FolderBoardBehaviour);
    base::StoreLe32(folder.PasswordCrc, FolderNoPassword);
    base::StoreLe32(folder.UsersAllowed, FolderUsersAllowed);
    folder.AddressIndex = FolderMainAddress;
    folder.Board.Set(area.Board());
}

void LoadFolderSys(Conversion& run) {
    run.Log.Line(" \xFE Reading old areas from FOLDER.SYS ");
    FolderSlots& slots = run.Tables.Folders;
    host::DosFile file;
    base::CheckDos(file.OpenExisting(config::TheConfig.FolderSysPath.Get()), "LoadFolderSys");
    ForEachFolder(file, "LoadFolderSys", [&slots](const FolderRecord& folder) {
        if (folder.HasSlot()) slots.Put(folder.Board.Get(), folder);
    });
    base::CheckDos(file.Close(), "LoadFolderSys");
}

void FillFolder(FolderSlots& slots, const ImailArea& area) {
    const int n = area.Board();
    if (FolderSlots::Holds(n)) FillFolderRecord(slots[n], area);
}

void SaveFolderSys(Conversion& run) {
    run.Log.Line(" \xFE Writing NEW areas to FOLDER.SYS ");
    auto out = std::make_unique<host::ReplacingFile>();
    base::CheckDos(out->Begin(config::TheConfig.FolderSysPath.Get()), "SaveFolderSys");
    EmitNewFolders(run.Tables.Folders,
                   [&out](const FolderRecord& folder, bool) { WriteFolder(*out, folder); });
    base::CheckDos(out->Finish(), "SaveFolderSys");
    run.Outputs.Add(std::move(out), "FOLDER.SYS", "SaveFolderSys");
}

std::vector<uint8_t> MakeFolderSysBytes(const FolderSlots& slots, size_t& otherFolders) {
    std::vector<uint8_t> bytes;
    otherFolders = 0;
    EmitNewFolders(slots, [&](const FolderRecord& folder, bool other) {
        const auto* p = reinterpret_cast<const uint8_t*>(&folder);
        bytes.insert(bytes.end(), p, p + sizeof folder);
        otherFolders += other;
    });
    return bytes;
}

}  // namespace convert
