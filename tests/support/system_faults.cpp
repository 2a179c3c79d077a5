// SPDX-License-Identifier: MIT
#include "support/system_faults.h"

#include <cerrno>
#include <cstring>
#include <iterator>

namespace testing_support {
namespace {

// Puts a counting layer in front of the real system calls, so that a test can make one chosen call
// go wrong. The constructor hands the object to host::UseSystemCalls and the destructor hands over
// nullptr, so the object has to outlive the code under test that makes the calls. Nearly every
// override first asks Next, which counts the call and compares it with the single marked fault;
// the override then returns -1 or passes its arguments on to SystemCalls. The name table serves
// only to print a call or a fault.
constexpr const char* CallNames[] = {
    "open",  "openat", "fstatat",   "fstat",    "readlinkat", "faccessat", "renameat", "linkat", "unlinkat",
    "fcntl", "flock",  "getrandom", "read",     "pread",      "write",     "fsync",    "fchmod", "fchown",
    "close", "stat",   "readlink",  "getdents", "poll",       "nanosleep", "clock"};
// The names are indexed by the value of Call, so their order has to follow the enum: Call::Read is
// 12 and finds "read". The assertion notices a name too many or too few, but not two that are
// swapped.
static_assert(std::size(CallNames) == CallKinds);

}  // namespace

std::ostream& operator<<(std::ostream& out, Call call) {
    return out << CallNames[static_cast<size_t>(call)];
}

std::ostream& operator<<(std::ostream& out, const CallFault& fault) {
    out << fault.call << " #" << fault.nth << " ";
    // {Call::Read, 2, 0} prints "read #2 short"; with an errno, the system's text for it stands in
    // place of "short".
    if (fault.err == 0) return out << "short";
    return out << std::strerror(fault.err);
}

FaultySystem::FaultySystem(CallFault fault) : fault_(fault) {
    host::UseSystemCalls(this);
}

FaultySystem::~FaultySystem() {
    host::UseSystemCalls(nullptr);
}

FaultySystem::Due FaultySystem::Next(Call call) {
    // Counted before the comparison, so the first call of a kind is 1 and an nth of 0 marks
    // nothing. The count goes on after the hit, so the fault comes once and a retry gets through.
    const int n = ++counts_[static_cast<size_t>(call)];
    if (call != fault_.call || n != fault_.nth) return Due::No;
    // Only Read, Pread and Write act on Shorten. The other overrides look for Fail alone, so a
    // fault with err 0 on them lets the call through whole.
    if (fault_.err == 0) return Due::Shorten;
    // Set last, so that the caller of the override finds this errno beside the -1.
    errno = fault_.err;
    return Due::Fail;
}

// Only one side of the conditional runs: a call that is to fail never reaches the system, so no
// file is opened or created by it.
int FaultySystem::Open(const char* path, int flags, mode_t mode) {
    return Next(Call::Open) == Due::Fail ? -1 : SystemCalls::Open(path, flags, mode);
}
int FaultySystem::Openat(int dirFd, const char* name, int flags, mode_t mode) {
    return Next(Call::Openat) == Due::Fail ? -1 : SystemCalls::Openat(dirFd, name, flags, mode);
}
int FaultySystem::Fstatat(int dirFd, const char* name, struct stat* st, int flags) {
    return Next(Call::Fstatat) == Due::Fail ? -1 : SystemCalls::Fstatat(dirFd, name, st, flags);
}
int FaultySystem::Fstat(int fd, struct stat* st) {
    return Next(Call::Fstat) == Due::Fail ? -1 : SystemCalls::Fstat(fd, st);
}
ssize_t FaultySystem::Readlinkat(int dirFd, const char* name, char* text, size_t size) {
    return Next(Call::Readlinkat) == Due::Fail ? -1 : SystemCalls::Readlinkat(dirFd, name, text, size);
}
int FaultySystem::Faccessat(int dirFd, const char* name, int mode, int flags) {
    return Next(Call::Faccessat) == Due::Fail ? -1 : SystemCalls::Faccessat(dirFd, name, mode, flags);
}
int FaultySystem::Renameat(int fromDir, const char* from, int toDir, const char* to) {
    return Next(Call::Renameat) == Due::Fail ? -1 : SystemCalls::Renameat(fromDir, from, toDir, to);
}
int FaultySystem::Linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    return Next(Call::Linkat) == Due::Fail ? -1 : SystemCalls::Linkat(fromDir, from, toDir, to, flags);
}
int FaultySystem::Unlinkat(int dirFd, const char* name, int flags) {
    return Next(Call::Unlinkat) == Due::Fail ? -1 : SystemCalls::Unlinkat(dirFd, name, flags);
}
int FaultySystem::Fcntl(int fd, int command, int argument) {
    return Next(Call::Fcntl) == Due::Fail ? -1 : SystemCalls::Fcntl(fd, command, argument);
}
int FaultySystem::Flock(int fd, int operation) {
    return Next(Call::Flock) == Due::Fail ? -1 : SystemCalls::Flock(fd, operation);
}
ssize_t FaultySystem::Getrandom(void* data, size_t size, unsigned flags) {
    return Next(Call::Getrandom) == Due::Fail ? -1 : SystemCalls::Getrandom(data, size, flags);
}
ssize_t FaultySystem::Read(int fd, void* data, size_t size) {
    const Due due = Next(Call::Read);
    if (due == Due::Fail) return -1;
    // Half of 10 is 5, but a request for 1 byte stays 1: a request cut to 0 would return 0, which
    // a reader takes for the end of the file.
    return SystemCalls::Read(fd, data, due == Due::Shorten && size > 1 ? size / 2 : size);
}
ssize_t FaultySystem::Pread(int fd, void* data, size_t size, off_t offset) {
    const Due due = Next(Call::Pread);
    if (due == Due::Fail) return -1;
    return SystemCalls::Pread(fd, data, due == Due::Shorten && size > 1 ? size / 2 : size, offset);
}
ssize_t FaultySystem::Write(int fd, const void* data, size_t size) {
    const Due due = Next(Call::Write);
    if (due == Due::Fail) return -1;
    // The shortened write really puts the first half in the file, 2 bytes of 5, and returns that
    // count, so the caller has to go on from there.
    return SystemCalls::Write(fd, data, due == Due::Shorten && size > 1 ? size / 2 : size);
}
int FaultySystem::Fsync(int fd) {
    return Next(Call::Fsync) == Due::Fail ? -1 : SystemCalls::Fsync(fd);
}
int FaultySystem::Fchmod(int fd, mode_t mode) {
    return Next(Call::Fchmod) == Due::Fail ? -1 : SystemCalls::Fchmod(fd, mode);
}
int FaultySystem::Fchown(int fd, uid_t owner, gid_t group) {
    return Next(Call::Fchown) == Due::Fail ? -1 : SystemCalls::Fchown(fd, owner, group);
}
// A failed close has closed the descriptor all the same, as the system's own does.
int FaultySystem::Close(int fd) {
    if (Next(Call::Close) != Due::Fail) return SystemCalls::Close(fd);
    // The real close may change errno, so the marked error is kept over it and put back.
    const int err = errno;
    SystemCalls::Close(fd);
    errno = err;
    return -1;
}
int FaultySystem::Stat(const char* path, struct stat* st) {
    return Next(Call::Stat) == Due::Fail ? -1 : SystemCalls::Stat(path, st);
}
ssize_t FaultySystem::Readlink(const char* path, char* text, size_t size) {
    return Next(Call::Readlink) == Due::Fail ? -1 : SystemCalls::Readlink(path, text, size);
}

int FaultySystem::Poll(pollfd* fds, nfds_t count, int timeoutMs) {
    return Next(Call::Poll) == Due::Fail ? -1 : SystemCalls::Poll(fds, count, timeoutMs);
}
ssize_t FaultySystem::Getdents(int fd, void* buffer, size_t size) {
    return Next(Call::Getdents) == Due::Fail ? -1 : SystemCalls::Getdents(fd, buffer, size);
}
int FaultySystem::Nanosleep(const timespec* wanted, timespec* left) {
    if (Next(Call::Nanosleep) != Due::Fail) return SystemCalls::Nanosleep(wanted, left);
    // The whole time is given back as left, so a caller that sleeps again for the remainder still
    // sleeps all it wanted. The caller may pass null when it does not want the remainder.
    if (left != nullptr) *left = *wanted;
    return -1;
}
timespec FaultySystem::MonotonicNow() {
    // Counts without Next, since a time has no failure value to return: a fault marked on Clock
    // changes nothing and leaves errno alone, though Count and Hit still see it.
    ++counts_[static_cast<size_t>(Call::Clock)];
    return SystemCalls::MonotonicNow();
}

}  // namespace testing_support
