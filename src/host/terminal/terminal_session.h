#pragma once
// The terminal's own state for the length of a run: raw mode (no echo, no signals from keys,
// no flow control, no CR translation), the mouse and key reporting modes, Alt as an ESC prefix
// and the application keypad switched on, and
// everything put back as it was on every way out: the normal end, a run-time error, a
// terminating signal sent from outside (SIGTERM, SIGHUP, SIGINT, SIGQUIT: the terminal is
// restored as one of the clean-ups of host/system/signals.h, then the others run and the
// exit is 128 + n) and a stop (SIGTSTP: restored,
// stopped, and set up again on SIGCONT with a request to draw the whole screen again).
//
// The restore runs inside signal handlers, so it uses only async-signal-safe calls and data
// prepared when the session began.

#include <cstdint>

namespace host {

struct TerminalKind {
    bool linuxConsole = false;  // the Linux text console: no xterm mouse or key modes
};

// Raw mode on termFd (a terminal opened for reading and writing), the modes switched on
// through outFd, the signal handlers in place; rows is the screen's height, for the place a
// run ended by a signal leaves the cursor (column 1 of the row above the last, as at a
// normal end). False, with nothing changed, when termFd's settings cannot be read.
bool BeginTerminalSession(int termFd, int outFd, int rows, TerminalKind kind);
// Puts everything back in this order: cursor shape and visibility, colours, mouse and key
// modes off (the keypad normal, the terminal's own Alt setting back), a new line below the
// cursor for the shell's prompt, input in flight drained, termios restored. Does nothing
// without a session or a second time. Async-signal-safe.
void EndTerminalSession();
// True once after each resize or resume: the terminal's screen must be drawn again whole.
bool TakeRedrawRequest();
// The terminal's erase character (VERASE) as the session found it.
uint8_t TerminalEraseByte();

}  // namespace host
