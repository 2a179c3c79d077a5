#pragma once
// FOLDER.SYS of FrontDoor: one board folder per board number, the operator's other folders kept.

#include "convert/imail_area.h"

namespace convert {

void ClearFolderSlots();
void LoadFolderSys();
void FillFolder(const ImailArea& area);
void SaveFolderSys();

}  // namespace convert
