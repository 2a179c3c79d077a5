#pragma once
// SPDX-License-Identifier: MIT
// How a run ends early. This is the one exception type of the program: it is thrown by the
// program's own stops ("IMAIL.AR not found!", no settings block to save into), by a failed
// file operation (through CheckDos) and by a key wait that no key can ever answer, and
// it is caught only by the main flow, which restores the screen, prints the run-time error
// message where there is one and exits with the code. The host layer below never throws it:
// it returns its failures as values.

#include <string>

#include "base/dos_result.h"

namespace base {

// Exit codes of the program's own stops, as sysexits.h numbers them.
constexpr int ExitNoInput = 66;   // IMAIL.AR holds no areas
constexpr int ExitTryAgain = 75;  // another run holds the board, or IMAIL.AR changed while read

struct RunStop {
    int exitCode;             // the failure's code
    const char* place;        // the step that failed, for "Runtime error NNN at PLACE."; empty for
                              // the program's own stops ("IMAIL.AR not found!", no block)
    std::string detail = {};  // what failed on which path, in words; empty when nothing to add
    int signal = 0;           // a terminating signal that ends the run once its end is written
};

// Ends the run with a run-time error when the file service failed, with its note.
inline void CheckDos(DosResult result, const char* place) {
    if (result.Failed()) throw RunStop{result.code, place, std::move(result.note)};
}

}  // namespace base
