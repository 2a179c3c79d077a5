// Placeholders until the four output files are written.
#include "convert/areas_bbs.h"
#include "convert/config_bbs.h"
#include "convert/folder_sys.h"
#include "convert/messages_ra.h"

namespace convert {

// Every body here is empty: a call returns at once, touches no file or table and raises no
// failure, so its caller cannot tell it from a step that succeeded.
void ClearMessagesRa() {}
void LoadMessagesRa() {}
void FillRaBoard(const ImailArea&) {}
void SaveMessagesRa() {}
void ClearConfigBbs() {}
void LoadConfigBbs() {}
void FillQbbsBoard(const ImailArea&) {}
void SaveConfigBbs() {}
void ClearFolderSlots() {}
void LoadFolderSys() {}
void FillFolder(const ImailArea&) {}
void SaveFolderSys() {}
void StartAreasBbs() {}
void WriteAreasLine(const ImailArea&) {}
void CloseAreasBbs() {}
void AbandonAreasBbs() {}

}  // namespace convert
