#pragma once
// SPDX-License-Identifier: MIT
// A file read whole through the trusted walk (host/files/trusted_walk.h), for a tool that
// looks at a program file without running it.

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/dos_result.h"

namespace host {

// Reads the regular file at the host path into bytes; st gets its status as opened. Refusals
// of the walk are 5, a missing file 2, a failed read its error number; the note says which.
base::DosResult ReadWholeHostFile(const std::string& hostPath, std::vector<uint8_t>& bytes, struct stat& st);

}  // namespace host
