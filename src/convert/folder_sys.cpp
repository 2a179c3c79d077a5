#include "convert/folder_sys.h"

#include <cstring>
#include <string>

#include "config/config_block.h"
#include "host/dos_error.h"
#include "host/dos_file.h"
#include "host/file_failure.h"
#include "host/log.h"
#include "host/replacing_file.h"
#include "host/run_stop.h"

namespace convert {
namespace {

// Reads every record of an open folder file.
template <typename Visit>
void ForEachFolder(host::DosFile& file, const char* place, Visit visit) {
    host::RecordReader reader(file, sizeof(FolderRecord));
    FolderRecord folder;
    for (;;) {
        bool atEnd = false;
        host::CheckDos(reader.Next(reinterpret_cast<uint8_t*>(&folder), atEnd), place);
        if (atEnd) return;
        visit(folder);
    }
}

void WriteFolder(host::ReplacingFile& out, const FolderRecord& folder) {
    host::CheckDos(out.Write(&folder, sizeof folder), "SaveFolderSys");
}

}  // namespace

FolderSlots TheFolderSlots;

void FillFolderRecord(FolderRecord& folder, const ImailArea& area) {
    folder.Path[0] = 0;
    std::memcpy(folder.Title, area.bytes + ImailArea::DescriptionOffset, FolderTitleSize);
    if (folder.TitleEmpty()) std::memcpy(folder.Title, area.bytes, FolderTitleSize);
    folder.OriginLine = FolderFirstOrigin;
    host::StoreLe32(folder.Behaviour, FolderBoardBehaviour);
    host::StoreLe32(folder.PasswordCrc, FolderNoPassword);
    host::StoreLe32(folder.UsersAllowed, FolderUsersAllowed);
    folder.AddressIndex = FolderMainAddress;
    folder.Board.Set(area.Board());
}

void ClearFolderSlots() {
    std::memset(&TheFolderSlots, 0, sizeof TheFolderSlots);
}

void LoadFolderSys() {
    host::LogLine(" \xFE Reading old areas from FOLDER.SYS ");
    host::DosFile file;
    host::CheckDos(file.OpenExisting(config::TheConfig.FolderSysPath.Get()), "LoadFolderSys");
    ForEachFolder(file, "LoadFolderSys", [](const FolderRecord& folder) {
        if (folder.HasSlot()) TheFolderSlots.Put(folder.Board.Get(), folder);
    });
    host::CheckDos(file.Close(), "LoadFolderSys");
}

void FillFolder(const ImailArea& area) {
    const int n = area.Board();
    if (FolderSlots::Holds(n)) FillFolderRecord(TheFolderSlots[n], area);
}

void SaveFolderSys() {
    host::LogLine(" \xFE Writing NEW areas to FOLDER.SYS ");
    const std::string path = config::TheConfig.FolderSysPath.Get();
    host::ReplacingFile out;
    host::CheckDos(out.Begin(path), "SaveFolderSys");
    // The old file, read where it stands, gives the operator's other folders (and board
    // folders without a slot) in their order; a missing one gives none.
    host::DosFile old;
    const int opened = old.OpenExisting(path);
    if (opened == host::DosFileNotFound) host::TakeFileFailure();  // no old file is no failure
    if (opened != host::DosFileNotFound) {
        host::CheckDos(opened, "SaveFolderSys");
        ForEachFolder(old, "SaveFolderSys", [&out](const FolderRecord& folder) {
            if (!folder.HasSlot()) WriteFolder(out, folder);
        });
        host::CheckDos(old.Close(), "SaveFolderSys");
    }
    for (const FolderRecord& slot : TheFolderSlots.Records) {
        if (!slot.TitleEmpty()) WriteFolder(out, slot);
    }
    host::CheckDos(out.Commit(), "SaveFolderSys");
}

}  // namespace convert
