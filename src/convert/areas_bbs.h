#pragma once
// AREAS.BBS: the plain-text area list, written during the pass.

#include "convert/imail_area.h"

namespace convert {

// Begins the new file and writes its first two lines (and the log line between them).
void StartAreasBbs();
void WriteAreasLine(const ImailArea& area);
// Puts the finished file in place.
void CloseAreasBbs();
// Drops an unfinished file; the old one stays.
void AbandonAreasBbs();

}  // namespace convert
