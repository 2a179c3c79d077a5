#pragma once
// SPDX-License-Identifier: MIT
// AREAS.BBS: the plain-text area list, written during the pass. Lines end with CR LF, the
// last one too. The new file takes the old one's place only when the pass completes.

#include <memory>
#include <string>

#include "config/config_block.h"
#include "convert/imail_area.h"
#include "convert/log_sink.h"
#include "host/files/dos_file.h"
#include "host/files/replacing_file.h"

namespace convert {

// The places of its failures: beginning the file (and the dry run's same checks), writing a
// line, putting the finished file in place.
inline constexpr const char* AreasBbsStartPlace = "StartAreasBbs";
inline constexpr const char* AreasBbsWritePlace = "WriteAreasLine";
inline constexpr const char* AreasBbsClosePlace = "CloseAreasBbs";

// The comment on the second line (the first is empty).
inline constexpr const char* AreasBbsComment =
    "; This AREAS.BBS was automatically created by KEELSWAP  by Brenvald ";

// An area's line without its line end: the board field (5), the tag up to its zero padded
// to 21, then each linked node as "zone:net/node.point " (a blank between a 21-character tag
// and the first node), in place of what line held. The later layouts' areas: the base field
// is the board, "P" for a passthrough area, or the base path ("$PATH" Squish, "!PATH" JAM),
// a blank after a field of five characters or more; the tag is written whole and always
// followed by a blank; links marked "access denied" are left out. An area that AREAS.BBS
// does not list (not echomail, or a Hudson area without a good board) has no line: line
// is empty.
void MakeAreasLine(const Area& area, std::string& line);

// What a pass learns of AREAS.BBS. A dry run compares the lines it makes with the old file
// instead of writing them, and no file (not even a temporary one) is made; a real run learns
// the same from its replacement, which keeps an old file of the same bytes.
struct AreasBbsComparison {
    bool oldExists = false;  // an old file was there to compare with (and could be read)
    bool same = true;        // the new file would hold exactly the old bytes
    size_t lines = 0;        // lines of the new file
};

// AREAS.BBS of one pass: the new file being written, or, when comparing (a dry run), the old
// file read along with the text the pass makes. Only the functions below touch its parts.
struct AreasBbsFile {
    bool comparing = false;
    std::unique_ptr<host::ReplacingFile> out;  // the new file, while writing
    // While comparing: the old file, read along with the new text, and what was found.
    host::DosFile old;
    std::unique_ptr<host::RecordReader> oldBytes;  // the old file read through a buffer
    AreasBbsComparison compared;
};

// Switches the file's pass from writing AREAS.BBS (the normal run) to comparing.
void CompareAreasBbsInstead(AreasBbsFile& file);

// Begins the new file at path (DOS style) and writes its first two lines (and the log line
// between them). When comparing, it makes the checks that beginning the file makes, with the
// same errors.
void StartAreasBbs(AreasBbsFile& file, const std::string& path, LogSink& log);
// Writes the area's line, when it has one; its length without the line end (0: none).
size_t WriteAreasLine(AreasBbsFile& file, const Area& area);
// Finishes the new file (complete and flushed, not yet in place: the run's set of outputs
// takes it) or, when comparing, the comparison.
void CloseAreasBbs(AreasBbsFile& file);
// Drops an unfinished file; the old one stays.
void AbandonAreasBbs(AreasBbsFile& file);

// The steps of AREAS.BBS in the table of outputs (convert/outputs.h): the file of the run
// begun, a line per area, finished, or dropped when the pass ends early.
struct Conversion;
struct BoardTables;
struct Output;
struct ReportWords;
struct OutputChange;
void StartAreasBbsPass(Conversion& run, const Output& output);
void PutAreasLine(Conversion& run, const Area& area);
void FinishAreasBbsPass(Conversion& run);
void DropAreasBbs(Conversion& run);
// The report's line: what the comparison with the old file found (a real run's
// replacement compares as it writes).
std::string ReportAreasBbs(Conversion& run, const BoardTables& loaded, const Output& output,
                           const ReportWords& words, OutputChange& change);

}  // namespace convert
