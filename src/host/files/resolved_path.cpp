// SPDX-License-Identifier: MIT
#include "host/files/resolved_path.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "host/files/trusted_walk.h"
#include "host/system/program_env.h"

namespace host {

ResolvedPath ResolveHostPath(const std::string& hostPath) {
    ResolvedPath resolved;
    // A relative path is walked from the current directory, named as the system names it, so
    // that the path found is absolute.
    const bool relative = hostPath.empty() || hostPath.front() != '/';
    const std::string start = relative ? CurrentDirectory() : std::string();
    if (relative && start.empty()) {
        resolved.error = ENOENT;
        return resolved;
    }
    FilePlace place;
    if (base::DosResult walked = WalkToPlaceFrom(AT_FDCWD, start, hostPath, PathStyle::Host, "open", place);
        walked.Failed()) {
        resolved.error = place.refused ? EACCES : (place.error != 0 ? place.error : ENOENT);
        if (place.refused) resolved.refused = std::move(walked.note);
        return resolved;
    }
    if (!place.exists) {
        resolved.error = ENOENT;
        return resolved;
    }
    resolved.path = place.Path();
    resolved.regularFile = S_ISREG(place.st.st_mode);
    return resolved;
}

}  // namespace host
