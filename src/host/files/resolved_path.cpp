// SPDX-License-Identifier: MIT
#include "host/files/resolved_path.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "host/system/system_calls.h"

namespace host {

ResolvedPath ResolveHostPath(const std::string& hostPath) {
    ResolvedPath resolved;
    // A null buffer makes realpath allocate the result, so it has to be freed once it is copied.
    char* absolute = ::realpath(hostPath.c_str(), nullptr);
    if (absolute == nullptr) {
        resolved.error = errno;
        return resolved;
    }
    resolved.path = absolute;
    std::free(absolute);
    struct stat st;
    // If Stat fails, path stays set, error stays 0 and regularFile stays false.
    resolved.regularFile = System().Stat(resolved.path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    return resolved;
}

}  // namespace host
