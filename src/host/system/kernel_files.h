#pragma once
// SPDX-License-Identifier: MIT
// The kernel's own files under /proc that name the holder of a lock: the table of file locks
// (/proc/locks) and a process's name and status (/proc/PID/comm, /proc/PID/status). They are
// reached by their path string, one of the few places that may (tools/check-system-calls
// lists them): /proc is the kernel's, and no user can put a file or a link into it, so the
// trusted walk's rules (who owns a link, names equal but for case) have nothing to hold
// there; and a run's shared walks (host/files/trusted_walk.h) would keep each /proc/PID they
// reached for the rest of the run, while the processes come and go. Read through the table
// of system calls, so that a test can make them fail: a file that cannot be read reads as
// empty, and the holder is then not named.

#include <string>
#include <string_view>

namespace host {

// /proc/locks, whole; empty where it cannot be read.
std::string FileLocksTable();

enum class ProcessFile {
    Name,    // comm: its name, at most 15 bytes and a line end
    Status,  // status: "Name:", "Uid:", "Gid:", "Groups:" ... a line each
};
// That file of the process pid (decimal digits, as /proc/locks gives it); empty for any other
// pid, or where it cannot be read.
std::string ReadProcessFile(std::string_view pid, ProcessFile file);

}  // namespace host
