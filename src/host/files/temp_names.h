#pragma once
// SPDX-License-Identifier: MIT
// The names of the temporary files that a replacement makes beside its target:
// TARGET.keelswap-PID-N.tmp, with the making process's id and an attempt number. A run that
// is killed outright (kill -9, a power cut) cannot remove its own; the next replacement of the
// same target removes those whose process no longer exists.

#include <string>

namespace host {

// The temporary name for target made by process pid at the given attempt.
std::string TempNameFor(const std::string& target, int pid, int attempt);

// Removes the temporary files of target's own name pattern, in target's own directory, whose
// making process no longer exists. Files of this process and of live processes (or of
// processes that may not be asked) are left alone; so is anything that is not a plain file.
void RemoveStaleTempFiles(const std::string& target);

}  // namespace host
