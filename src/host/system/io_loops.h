#pragma once
// SPDX-License-Identifier: MIT
// The loops around read and write that every user of a descriptor needs: an interrupted call
// (EINTR) is made again, a short count goes on with the rest. Both go through System() and
// are async-signal-safe.

#include <sys/types.h>

#include <cstddef>

namespace host {

// How far a loop came: the bytes moved and, where it stopped before the goal, the errno of
// the call that failed; err 0 then means a call moved nothing (the end of the file on a
// read, a write that took no byte).
struct IoCount {
    size_t bytes = 0;
    int err = 0;
};

// Writes all size bytes.
IoCount WriteAll(int fd, const void* data, size_t size);
// Reads into room bytes at data until at least least bytes have come; stops short at the
// end of the file or a failed call. With least 1 it is one successful read.
IoCount ReadAtLeast(int fd, void* data, size_t least, size_t room);
// The same from offset in the file (pread), leaving the descriptor's position as it is.
IoCount ReadAtLeastAt(int fd, void* data, size_t least, size_t room, off_t offset);

// One wait of at most timeoutMs (-1: no limit) for input on fd, then one read of what came.
// An interruption is handed back rather than waited through, so that the caller can act on
// the signal (a redraw) before it waits again.
struct Arrival {
    enum Kind { Data, Timeout, Interrupted, Closed } kind;
    size_t bytes = 0;  // with Data
};
Arrival ReadWhenReady(int fd, void* data, size_t room, int timeoutMs);

}  // namespace host
