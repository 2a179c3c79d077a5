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

// What kept a file from being read whole, for a tool that answers each in its own words.
enum class WholeFileFault {
    None,
    Refused,         // the walk refused a link or twin names on the way (5)
    NotRegularFile,  // a FIFO, a device, a directory ... stands there (5)
    Other,           // nothing there, or a call of the walk, the open or the read failed
};

// Reads the regular file at the host path into bytes; st gets its status as opened. Refusals
// of the walk are 5, a missing file 2, a failed read its error number; the note says which,
// and fault, where given, what it was.
base::DosResult ReadWholeHostFile(const std::string& hostPath, std::vector<uint8_t>& bytes, struct stat& st,
                                  WholeFileFault* fault = nullptr);

}  // namespace host
