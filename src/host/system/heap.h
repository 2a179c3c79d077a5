#pragma once
// SPDX-License-Identifier: MIT
// The C library's heap as the program uses it.

namespace host {

// The heap is given back to the system only when more than 640 KiB lie free at its top, not
// at every 128 KiB (the C library's default): the read ahead's blocks, 64 KiB each, are
// freed one after another at the end of the pass, and each free gave back 64 KiB with a call
// of its own. A higher mark kept more memory at the run's peak (bench/memory.sh); this one
// keeps the peak where it was. Called once, first thing in main.
void TrimHeapOnlyInLargeSteps();

}  // namespace host
