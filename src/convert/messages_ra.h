#pragma once
// MESSAGES.RA: the 200 boards of RemoteAccess, loaded whole, filled from areas, rewritten.

#include "convert/imail_area.h"

namespace convert {

void ClearMessagesRa();
void LoadMessagesRa();
void FillRaBoard(const ImailArea& area);
void SaveMessagesRa();

}  // namespace convert
