#pragma once
// SPDX-License-Identifier: MIT
// The C library's heap as the program uses it.

namespace host {

// Called once, first thing in main:
// - the heap is given back to the system only when more than 640 KiB lie free at its top, not
//   at every 128 KiB (the C library's default): the read ahead's blocks (an IMAIL.AR of 4 MiB
//   or more, read on a second thread), 64 KiB each, are freed one after another at the end of
//   the pass, and each free gave back 64 KiB with a call of its own. A higher mark kept more
//   memory at the run's peak (bench/memory.sh); this one keeps the peak where it was;
// - every thread takes its memory from the one heap: the read ahead's thread, which allocates
//   little, made a heap of its own (an address range reserved, trimmed and opened, four calls)
//   for it.
void ConfigureHeap();

}  // namespace host
