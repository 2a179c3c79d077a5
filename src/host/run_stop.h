#pragma once
// How a run ends early. This is the one exception type of the program: it is thrown by
// EndRun, by a failed file operation (through CheckDos) and by the settings save when the
// block is missing, and it is caught only by the main flow, which restores the screen,
// prints the run-time error message where there is one and exits with the code.

namespace host {

struct RunStop {
    int exitCode;       // 0: the program's own end (EndRun); otherwise the DOS-style error number
    const char* place;  // the step that failed, for "Runtime error NNN at PLACE."; empty for EndRun
};

// Ends the run with a run-time error when error is not 0.
inline void CheckDos(int error, const char* place) {
    if (error != 0) throw RunStop{error, place};
}

}  // namespace host
