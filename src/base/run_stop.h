#pragma once
// How a run ends early. This is the one exception type of the program: it is thrown by
// EndRun and the program's own stops, by a failed file operation (through CheckDos) and by
// the settings save when the block is missing, and it is caught only by the main flow, which
// restores the screen, prints the run-time error message where there is one and exits with
// the code.

#include <string>

#include "host/files/file_failure.h"

namespace base {

struct RunStop {
    int exitCode;             // 0 for a normal end; otherwise the failure's code
    const char* place;        // the step that failed, for "Runtime error NNN at PLACE."; empty for
                              // the program's own ends (EndRun, "IMAIL.AR not found!", no block)
    std::string detail = {};  // what failed on which path, in words; empty when nothing to add
};

// Ends the run with a run-time error when error is not 0, with the failure's note.
inline void CheckDos(int error, const char* place) {
    if (error != 0) throw RunStop{error, place, host::TakeFileFailure()};
}

}  // namespace base
