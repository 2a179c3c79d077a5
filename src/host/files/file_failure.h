#pragma once
// SPDX-License-Identifier: MIT
// The failures of the host file services as values (base::DosResult): the DOS number and
// what failed in words, e.g. "cannot replace /bbs/ra/MESSAGES.RA: permission denied".

#include <cstdint>
#include <string>
#include <string_view>

#include "base/dos_result.h"
#include "host/files/dos_error.h"

namespace host {

// The failure "cannot VERB PATH: REASON", the path shown absolute.
base::DosResult FileFailure(int code, std::string_view verb, const std::string& hostPath,
                            std::string_view reason);
// As above, the reason in words for an errno.
base::DosResult FileFailureErrno(int code, std::string_view verb, const std::string& hostPath, int err);
// The failure of a call of kind op that set errno err: the DOS number for it, the reason in
// words.
base::DosResult CallFailure(FileOp op, std::string_view verb, const std::string& hostPath, int err);
// A failure with a text of its own.
base::DosResult FileFailureText(int code, std::string text);

// An errno in words, in lower case ("no such file", "permission denied", "a directory").
std::string ErrnoReason(int err);
// A host path as the operator should read it: absolute (the current directory before a
// relative one).
std::string ShownPath(const std::string& hostPath);
// 1348 as "1,348".
std::string WithThousands(uint64_t n);

}  // namespace host
