#pragma once
// SPDX-License-Identifier: MIT
// Bringing a board's own copy up to the installed program (keelswap-config COPY --upgrade):
// the copy becomes the installed program's bytes with the copy's settings block in the place
// of the installed program's. Nothing is run: both files are only read.
//
// Both are reached through the trusted walk (host/files/trusted_walk.h) and read through a
// descriptor. The copy is refused
// - with 5 when it is the installed program itself, by device and inode (so through a link
//   or another name too), or has more than one link (a second name would keep the old
//   program, or be another user's way to have a file rewritten);
// - with 65 when it is not a program file (no ELF header) or holds no settings block.
// The new copy is made as every replacement is (host/files/replacing_file.h: O_TMPFILE, a
// lock, the owner given by fchown on its descriptor, renamed over the copy, nothing left
// behind on a failure), with the copy's owner, group and permission bits, never a set-uid or
// set-gid bit. The caller holds the copy's program lock (host/files/board_locks.h) around it,
// as around every change of its settings; a copy put in its place meanwhile by another
// program is 75, nothing written.

#include <optional>
#include <string>

namespace config {

// Why an upgrade wrote nothing: the exit code and the line that says so.
struct UpgradeFailure {
    int exitCode;
    std::string message;
};

// Upgrades the copy at copyPath to the program at installedPath (both host paths).
[[nodiscard]] std::optional<UpgradeFailure> UpgradeCopy(const std::string& copyPath,
                                                        const std::string& installedPath);

}  // namespace config
