#pragma once
// SPDX-License-Identifier: MIT
// The names that a run makes beside a target: TARGET.keelswap-RANDOM.KIND, in the target's
// own directory. RANDOM is 16 letters and digits from the system's random source, so that no
// other process can foresee a name (a maker retries on EEXIST); TARGET is shortened (never
// inside a UTF-8 character) so that the whole name fits the directory's NAME_MAX, however
// long the target's name is, and a shortened one ends in "~" and 12 hexadecimal digits of
// the SHA-256 of the whole name: two targets that share a long beginning keep names of their
// own. A collision of those digits is still possible, so no step trusts a name alone: the
// repair of an interrupted set acts only on what its journal recorded
// (host/files/commit_journal.h), the clean-up below only on files it can lock. The temporary file of a
// replacement is of KIND "tmp"; any other name made beside a target (a backup, a link kept for a rollback)
// takes a KIND of its own through SiblingName.
//
// A live run holds a lock (flock) on each temporary file it makes from before the file has
// a name (host/files/replacing_file.h). A run that is killed outright (kill -9, a power
// cut) cannot remove its own; the next replacement of the same target removes the
// temporary files of that target that nobody holds locked and that are older than
// StaleAfterSeconds, whatever process made them (in another PID namespace too).

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/dos_result.h"
#include "host/files/directory_names.h"

namespace host {

inline constexpr std::string_view TempKind = "tmp";
// The links that keep a replaced file for an undo (host/files/generations.h).
inline constexpr std::string_view KeptKind = "bak";
inline constexpr int StaleAfterSeconds = 10;

// A fresh name beside target in the directory dirFd (for its NAME_MAX). Fails only when the
// system gives no random bytes (5, "no random name can be had: REASON"). With dirSeen, the
// directory's status as the caller saw it, the directory's longest name is asked once a
// process for each directory (by its device and inode), else at every call.
base::DosResult SiblingName(int dirFd, std::string_view target, std::string_view kind, std::string& name,
                            const struct stat* dirSeen = nullptr);

// While one lives (a run makes one), the names made take their random bytes from one draw
// of the system's random source, 16 names' worth, each byte used once and then wiped, and
// drawn again when they run out, instead of a draw for each name. A child made by fork
// draws its own. Outside one, each name draws its own bytes.
class RandomNameBytes {
  public:
    RandomNameBytes();
    ~RandomNameBytes();
    RandomNameBytes(const RandomNameBytes&) = delete;
    RandomNameBytes& operator=(const RandomNameBytes&) = delete;

  private:
    bool owner_ = false;  // the outermost one, which ends the sharing
};

// Whether name is one that SiblingName makes for target and kind in the directory dirFd.
bool IsSiblingName(int dirFd, std::string_view name, std::string_view target, std::string_view kind);

// The same test for every name of a listing of the directory dirFd, and fresh names of the
// form (as SiblingName): what the directory allows is asked once, when it is made (with
// dirSeen, as SiblingName asks it).
class SiblingNameTest {
  public:
    SiblingNameTest(int dirFd, std::string_view target, std::string_view kind,
                    const struct stat* dirSeen = nullptr);
    bool operator()(std::string_view name) const;
    // The names of the form in a listing of the directory, in the order it lists them.
    std::vector<std::string> In(const NameListing& names) const;
    base::DosResult Make(std::string& name) const;

  private:
    std::string prefix_, kind_;
};

// Removes the stale temporary files of a target in the directory dirFd (see the top): only
// regular files of the target's own name pattern (tempNames: of TempKind), unlocked,
// unchanged for StaleAfterSeconds.
void RemoveStaleTempFiles(int dirFd, const SiblingNameTest& tempNames);

}  // namespace host
