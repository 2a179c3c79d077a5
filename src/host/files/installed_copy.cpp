// SPDX-License-Identifier: MIT
#include "host/files/installed_copy.h"

#include <sys/stat.h>

#include "host/files/resolved_path.h"
#include "host/system/system_calls.h"

namespace host {

bool IsInstalledCopy(const std::string& hostPath) {
    const ResolvedPath program = ResolveHostPath(hostPath);
    if (program.path.empty()) return false;
    // The slash is kept, so /usr/bin/prog gives /usr/bin/ and the marker is looked for at
    // /usr/bin/../share. A path without a slash gives an empty directory, because npos + 1 is 0.
    const std::string directory = program.path.substr(0, program.path.rfind('/') + 1);
    struct stat st;
    // Only a regular file counts; a directory of that name does not.
    return System().Stat((directory + InstalledMarker).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::array<std::string, 3> InstalledCopyRefusal(const std::string& program, const std::string& setUp) {
    return {program + " is the installed program, which its package owns; it is never set up itself.",
            "Make the board's own copy and set that up (BBSDIR: a directory of the board):",
            "  cp " + program + " BBSDIR/keelswap && " + setUp};
}

}  // namespace host
