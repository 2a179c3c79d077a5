#pragma once
// SPDX-License-Identifier: MIT
// What a host path finally names, for the tools that take a file of the host by its name.

#include <string>

namespace host {

struct ResolvedPath {
    std::string path;          // absolute, every link followed; empty when it cannot be had
    int error = 0;             // why not, as the system's error number
    bool regularFile = false;  // the path names a regular file
};

ResolvedPath ResolveHostPath(const std::string& hostPath);

}  // namespace host
