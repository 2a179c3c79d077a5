#pragma once
// AREAS.BBS: the plain-text area list, written during the pass. Lines end with CR LF, the
// last one too. The new file takes the old one's place only when the pass completes.

#include <string>

#include "convert/imail_area.h"

namespace convert {

// The comment on the second line (the first is empty).
inline constexpr const char* AreasBbsComment =
    "; This AREAS.BBS was automatically created by KEELSWAP  by Brenvald ";

// An area's line without its line end: the board field (5), the tag up to its zero padded
// to 21, then each linked node as "zone:net/node.point " (a blank between a 21-character tag
// and the first node), in place of what line held.
void MakeAreasLine(const ImailArea& area, std::string& line);

// What a dry run learns of AREAS.BBS: the pass compares the lines it makes with the old file
// instead of writing them, and no file (not even a temporary one) is made.
struct AreasBbsComparison {
    bool oldExists = false;  // an old file was there to compare with (and could be read)
    bool same = true;        // the new file would hold exactly the old bytes
    size_t lines = 0;        // lines of the new file
};

// Switches the next pass between writing AREAS.BBS (false, the normal run) and comparing.
void CompareAreasBbsInstead(bool compare);
// The comparison of the last pass made with comparing on.
const AreasBbsComparison& AreasBbsCompared();

// Begins the new file and writes its first two lines (and the log line between them). When
// comparing, it makes the checks that beginning the file makes, with the same errors.
void StartAreasBbs();
void WriteAreasLine(const ImailArea& area);
// Puts the finished file in place.
void CloseAreasBbs();
// Drops an unfinished file; the old one stays.
void AbandonAreasBbs();

}  // namespace convert
