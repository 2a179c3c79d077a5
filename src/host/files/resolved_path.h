#pragma once
// SPDX-License-Identifier: MIT
// What a host path finally names, for the tools that take a file of the host by its name: found
// through the trusted walk (host/files/trusted_walk.h), so a link it does not follow is
// refused (EACCES) as it is for every file of a run.

#include <string>

namespace host {

struct ResolvedPath {
    std::string path;          // absolute, every link followed; empty when it cannot be had
    int error = 0;             // why not, as the system's error number
    bool regularFile = false;  // the path names a regular file
    std::string refused;       // with EACCES: the walk's note on the link it does not follow
};

ResolvedPath ResolveHostPath(const std::string& hostPath);

}  // namespace host
