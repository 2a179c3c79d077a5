#pragma once
// CONFIG.BBS of QuickBBS: the whole file in memory, its 200 message boards filled from areas.

#include "convert/imail_area.h"

namespace convert {

void ClearConfigBbs();
void LoadConfigBbs();
void FillQbbsBoard(const ImailArea& area);
void SaveConfigBbs();

}  // namespace convert
