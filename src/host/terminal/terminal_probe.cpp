// SPDX-License-Identifier: MIT
#include "host/terminal/terminal_probe.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "host/system/signals.h"
#include "host/system/system_calls.h"

namespace host {

// Probes the standard descriptors, output first: if that is redirected or has no readable size,
// keyboard stays -1 and /dev/tty is never opened.
FoundTerminal FindTerminal() {
    FoundTerminal found;
    found.outputIsTerminal = ::isatty(found.output) != 0;
    if (!found.outputIsTerminal || !ReadTerminalSize(found.output, found.size)) return found;
    // O_CLOEXEC keeps a descriptor opened here from leaking into programs the run executes.
    found.keyboard = ::isatty(0) ? 0 : System().Open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC, 0);
    return found;
}

bool StartedInTerminal() {
    return ::isatty(0) != 0 || ::isatty(2) != 0;
}

void IgnoreBrokenPipe() {
    // Signal actions are process-wide, so this covers writes to every descriptor.
    IgnoreSignal(SIGPIPE);
}

}  // namespace host
