#pragma once
// SPDX-License-Identifier: MIT
// What the run finds at start to show its screens on. The policy (screens, the plain log or
// a refusal, and the messages) is the program's; this only looks.

#include "host/terminal/terminal_backend.h"

namespace host {

struct FoundTerminal {
    bool outputIsTerminal = false;  // standard output is a terminal
    // The terminal to read keys from and to put into raw mode: standard input when it is
    // the terminal, else the controlling terminal, opened here; -1 when there is none or
    // standard output is no terminal whose size can be read.
    int keyboard = -1;
    int output = 1;     // where the screens go: standard output
    TerminalSize size;  // standard output's size, when it is a terminal
    bool HasTerminal() const { return keyboard >= 0; }
};

FoundTerminal FindTerminal();
// Whether standard input or standard error is a terminal (the run was started in one while
// its output goes elsewhere): asked only where a message needs it, not by every run.
bool StartedInTerminal();

// A write to a closed pipe or terminal fails with an error instead of ending the program.
void IgnoreBrokenPipe();

}  // namespace host
