#pragma once
// SPDX-License-Identifier: MIT
// What the pass notices in IMAIL.AR that the outputs cannot hold without a loss, and the
// settings that would open or misplace a board, told once per run after it, in this order:
// - [relative-path] IMAIL.AR and every switched-on output whose path is relative, one line
//   each naming the directory the run found it from (the one it was started in), even when
//   the pass stopped part-way;
// - a board named by two or more areas (the last one wins every output, and AREAS.BBS names
//   the board twice), one line per board;
// - tags equal but for case (two boards for what a tosser may take as one area), one line
//   per pair;
// - areas on boards above 200, which only AREAS.BBS holds, one line per board number;
// - group letters outside A to Z (such areas get the default access), one line per letter;
// - [sysop-zero] boards whose group (or the default access, for a group outside A to Z) has
//   the sysop level 0, which makes every caller a sysop there, one line per group, when
//   MESSAGES.RA or CONFIG.BBS is written.
//
// Its memory is fixed except for one 8-byte hash per tag, which finds the case twins; only
// when two hashes meet does a second look at the areas (Recheck) name the tags, so a hash
// that two different tags share gives no false warning.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/config_block.h"
#include "convert/imail_area.h"

namespace convert {

// The stable short names of the warnings that carry one; a line of such a warning starts with
// its name in brackets.
inline constexpr std::string_view SysopZeroWarning = "sysop-zero";
inline constexpr std::string_view RelativePathWarning = "relative-path";

// The line of a named warning: "[NAME] text".
std::string Named(std::string_view name, const std::string& text);

// A path that does not start at the root (with "/" or a backslash): found from the directory the run is
// started in, which under cron is the home directory.
bool IsRelativePath(std::string_view path);

// The [sysop-zero] line of settings seen without the areas (keelswap-config, the setup): the
// default access and the groups A to Z whose sysop level is 0, when MESSAGES.RA or CONFIG.BBS
// is switched on; empty when there are none.
std::string SysopZeroSettingsLine(const config::ConfigBlock& settings);

class AreaWarnings {
  public:
    // Ready for a pass of about expectedAreas areas.
    void Expect(size_t expectedAreas);
    // One area as the pass meets it, in file order.
    void Area(const ImailArea& area);
    // True when the tags need a second look: some tags are equal but for case, or hash alike.
    bool NeedsRecheck() const { return !suspects_.empty(); }
    // Sorts the hashes and finds the ones met twice; called once after the pass.
    void EndPass();
    // The second look, every area again in file order.
    void Recheck(const ImailArea& area);
    // The warnings, code page 437 text one line each, in a fixed order; settings gives the
    // outputs switched on and the access of each group. None before the pass has ended: a
    // pass that stopped part-way has not seen what the areas hold.
    std::vector<std::string> Lines(const config::ConfigBlock& settings) const;
    // The directory a relative path is found from, for its warning; set by the run.
    void StartedIn(std::string directory) { startDirectory_ = std::move(directory); }

    size_t AreasSeen() const { return areas_; }

  private:
    static constexpr int Boards = 256;  // every value of the board byte
    struct BoardUse {
        uint32_t areas = 0;
        uint8_t lastGroup = 0;
        char lastTag[ImailArea::TagSize + 1] = {};  // the area that wins the board
    };
    struct GroupUse {
        uint32_t areas = 0;
        char firstTag[ImailArea::TagSize + 1] = {};
    };
    struct Spelling {
        uint64_t hash;
        std::string folded, tag;
    };

    size_t areas_ = 0;
    bool passEnded_ = false;
    std::string startDirectory_;
    BoardUse boards_[Boards];
    GroupUse groups_[256];
    std::vector<uint64_t> tagHashes_;  // the one store that grows with the areas
    std::vector<uint64_t> suspects_;   // hashes met twice, sorted
    std::vector<Spelling> spellings_;  // the distinct tags of the suspect hashes, in file order
};

}  // namespace convert
