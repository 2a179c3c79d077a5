#pragma once
// SPDX-License-Identifier: MIT
// DOS-style error numbers for failed file operations, as the old program reported them.

namespace host {

enum DosError : int {
    DosOk = 0,
    DosFileNotFound = 2,
    DosPathNotFound = 3,
    DosTooManyOpenFiles = 4,
    DosAccessDenied = 5,
    DosNotSameDevice = 17,
    DosReadFault = 100,   // also a record read that came up short
    DosWriteFault = 101,  // disk full, file too large, I/O error
};

enum class FileOp { Open, Create, Read, Write, Other };

// The error number for the errno of a failed operation of the given kind.
int DosErrorFromErrno(int err, FileOp op);

}  // namespace host
