#pragma once
// SPDX-License-Identifier: MIT
// What a file service reports: done, or the DOS error number of the failure together with
// what failed on which path, in words (the line that follows "Runtime error NNN at PLACE." on
// standard error, e.g. "cannot replace /bbs/ra/MESSAGES.RA: permission denied"). It cannot be
// dropped unread: the caller ends the run with it (CheckDos) or decides that the failure is
// an answer.

#include <string>

namespace base {

struct [[nodiscard]] DosResult {
    int code = 0;           // 0 when done; otherwise the DOS error number
    std::string note = {};  // empty when done

    bool Failed() const { return code != 0; }
};

}  // namespace base
