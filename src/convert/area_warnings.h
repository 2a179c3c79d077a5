#pragma once
// SPDX-License-Identifier: MIT
// What the pass notices in IMAIL.AR that the outputs cannot hold without a loss, told once
// per run after it (each line names its kind, convert/warning_kinds.h, and the outputs it
// concerns by the facts of their entries in the table of outputs, convert/outputs.h):
// - a board named by two or more areas (the last one wins every output, and an output that
//   lists every area names the board twice), one line per board;
// - tags equal but for case (two boards for what a tosser may take as one area), one line
//   per pair;
// - areas on boards above 200, which only the outputs that list every area hold, one line per
//   board number;
// - group letters outside A to Z (such areas get the default access), one line per letter;
// - boards whose group (or the default access, for a group outside A to Z) has the sysop
//   level 0, which makes every caller a sysop there (sysop-zero), one line per group, when an
//   output whose records take the group access is written;
// and, one line per kind, where the board's other programs would misread what is written (each
// naming the outputs whose readers give the reason, the table's readersWarn):
// - empty-name: boards whose name comes out empty, which the board files' readers skip;
// - tag-chars: lines whose tag or base path the readers of such an output cut, skip or misread;
// - long-line: lines longer than the common readers of such an output take;
// - bad-board: Hudson areas of the later layouts on board 0 or above 200.
//
// Besides these, warnings that tell of the machine rather than of the areas, in host text (names
// as the system has them), each of its kind too:
// - IMAIL.AR and every switched-on output whose path is relative, one line each naming the
//   directory the run found it from, the one it was started in (relative-path);
// - a lock on IMAIL.AR held by a stranger, not waited for (stranger-lock).
//
// Its memory is fixed: the case twins are found by a key of each tag (convert/tag_twins.h),
// the keys beyond a fixed number held kept in an unnamed file; only when two keys meet with
// different spellings does a second look at the areas (Recheck) name the tags, so a hash that
// two different tags share gives no false warning, and the same tag twice needs no second look.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_block.h"
#include "convert/imail_area.h"
#include "convert/outputs.h"
#include "convert/tag_twins.h"
#include "convert/warning_kinds.h"

namespace convert {

// A path that does not start at the root (with "/" or a backslash): found from the directory
// the run is started in, which under cron is the home directory.
bool IsRelativePath(std::string_view path);

// The sysop-zero warning of settings seen without the areas (keelswap-config): the default
// access and the groups A to Z whose sysop level is 0, when an output whose records take the
// group access is switched on; none when there are none.
std::optional<Warning> SysopZeroInSettings(const BoardSettings& settings);

class AreaWarnings {
  public:
    // Ready for a pass of about expectedAreas areas.
    void Expect(size_t expectedAreas);
    // One area as the pass meets it, in file order (skipped areas are not met).
    void Area(const convert::Area& area);
    // A line of length characters (its line end not counted), written by an output of the
    // long-line kind, that is too long for its readers.
    void LongAreasLine(const convert::Area& area, size_t length);
    // True when the tags need a second look: some tags are equal but for case, or hash alike.
    bool NeedsRecheck() const { return !suspects_.empty(); }
    // Finds the hashes met with two spellings; called once after the pass.
    void EndPass();
    // The second look, every area again in file order.
    void Recheck(const convert::Area& area);
    // The warnings, each of its kind (convert/warning_kinds.h) with a code page 437 text of
    // one line, in a fixed order; settings gives the outputs switched on and the access of
    // each group. None before the pass has ended: a pass that stopped part-way has not seen
    // what the areas hold.
    std::vector<Warning> List(const BoardSettings& settings) const;

    // The warnings that --strict counts: those of List and the host warnings of the kinds it
    // counts, but none of the kinds ignored.
    size_t CountedForStrict(const BoardSettings& settings, const IgnoredWarnings& ignored) const;

    struct HostWarning {
        WarningKind kind;
        std::string text;  // host text, not yet made visible

        // The text and the name in brackets.
        std::string Shown() const { return text + " [" + std::string(NameOf(kind)) + "]"; }
    };
    // A warning of the machine, told whether or not the pass ends.
    void AddHostWarning(WarningKind kind, std::string text);
    const std::vector<HostWarning>& HostWarnings() const { return hostWarnings_; }
    // The relative-path warnings of the settings as the run will use them, relative paths
    // being found from directory; called once the settings are final (after the setup).
    void NoteRelativePaths(const BoardSettings& settings, const std::string& directory);

    size_t AreasSeen() const { return areas_; }

  private:
    static constexpr int Boards = 256;  // every value of the board byte
    struct BoardUse {
        uint32_t areas = 0;
        uint8_t lastGroup = 0;
        bool lastNameEmpty = false;
        char lastTag[LongestTag + 1] = {};  // the area that wins the board
    };
    struct GroupUse {
        uint32_t areas = 0;
        char firstTag[LongestTag + 1] = {};
    };
    // The areas of one of the kinds counted once a run, and the first of them.
    struct KindUse {
        uint32_t areas = 0;
        char firstTag[LongestTag + 1] = {};
        size_t firstValue = 0;  // its line's length (long-line), its board (bad-board)
        void Note(std::string_view tag, size_t value);
    };
    struct Spelling {
        uint64_t hash;
        std::string folded, tag;
    };

    size_t areas_ = 0;
    bool passEnded_ = false;
    BoardUse boards_[Boards];
    GroupUse groups_[256];
    KindUse tagChars_, longLines_, badBoards_;
    TagTwins tagTwins_;
    std::vector<uint64_t> suspects_;   // hashes met with two spellings, sorted
    std::vector<Spelling> spellings_;  // the distinct tags of the suspect hashes, in file order
    std::vector<HostWarning> hostWarnings_;
};

}  // namespace convert
