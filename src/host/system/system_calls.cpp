// SPDX-License-Identifier: MIT
#include "host/system/system_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <cstdio>

namespace host {
namespace {

// The default table. It lives as long as the program, so going back to it needs no allocation.
SystemCalls systemsOwn;
// Where System() looks at each call. It is a plain pointer that owns nothing and has no lock, so
// it is to be changed only while no other thread makes calls through it.
SystemCalls* inUse = &systemsOwn;

}  // namespace

// Like the forwarders below, this hands back the result and leaves errno as the call set it.
// Nothing is retried here: going on after EINTR or a short count is the caller's part, as the
// loops in io_loops.cpp do.
int SystemCalls::Open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}
int SystemCalls::Openat(int dirFd, const char* name, int flags, mode_t mode) {
    return ::openat(dirFd, name, flags, mode);
}
int SystemCalls::Fstatat(int dirFd, const char* name, struct stat* st, int flags) {
    return ::fstatat(dirFd, name, st, flags);
}
int SystemCalls::Fstat(int fd, struct stat* st) {
    return ::fstat(fd, st);
}
ssize_t SystemCalls::Readlinkat(int dirFd, const char* name, char* text, size_t size) {
    return ::readlinkat(dirFd, name, text, size);
}
int SystemCalls::Faccessat(int dirFd, const char* name, int mode, int flags) {
    return ::faccessat(dirFd, name, mode, flags);
}
int SystemCalls::Renameat(int fromDir, const char* from, int toDir, const char* to) {
    return ::renameat(fromDir, from, toDir, to);
}
int SystemCalls::Linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    return ::linkat(fromDir, from, toDir, to, flags);
}
int SystemCalls::Unlinkat(int dirFd, const char* name, int flags) {
    return ::unlinkat(dirFd, name, flags);
}
// The argument travels as an int, so commands that take a pointer, such as those for record locks,
// cannot go through here.
int SystemCalls::Fcntl(int fd, int command, int argument) {
    return ::fcntl(fd, command, argument);
}
int SystemCalls::Flock(int fd, int operation) {
    return ::flock(fd, operation);
}
ssize_t SystemCalls::Getrandom(void* data, size_t size, unsigned flags) {
    return ::getrandom(data, size, flags);
}
ssize_t SystemCalls::Read(int fd, void* data, size_t size) {
    return ::read(fd, data, size);
}
ssize_t SystemCalls::Pread(int fd, void* data, size_t size, off_t offset) {
    return ::pread(fd, data, size, offset);
}
ssize_t SystemCalls::Write(int fd, const void* data, size_t size) {
    return ::write(fd, data, size);
}
int SystemCalls::Fsync(int fd) {
    return ::fsync(fd);
}
int SystemCalls::Fchmod(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}
int SystemCalls::Fchown(int fd, uid_t owner, gid_t group) {
    return ::fchown(fd, owner, group);
}
// On Linux the descriptor is gone even when close reports EINTR, so this call must not be
// repeated: the number may already belong to another file.
int SystemCalls::Close(int fd) {
    return ::close(fd);
}
int SystemCalls::Stat(const char* path, struct stat* st) {
    return ::stat(path, st);
}
ssize_t SystemCalls::Readlink(const char* path, char* text, size_t size) {
    return ::readlink(path, text, size);
}
// The result is a count of bytes, not of entries, and 0 marks the end of the directory.
ssize_t SystemCalls::Getdents(int fd, void* buffer, size_t size) {
    return ::getdents64(fd, buffer, size);
}
int SystemCalls::Poll(pollfd* fds, nfds_t count, int timeoutMs) {
    return ::poll(fds, count, timeoutMs);
}
int SystemCalls::Nanosleep(const timespec* wanted, timespec* left) {
    return ::nanosleep(wanted, left);
}
// There is no way to report a failure here: ts starts at zero and stays so if the clock cannot be
// read.
timespec SystemCalls::MonotonicNow() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts;
}

// Ask for the table at each use instead of keeping the reference, or a later UseSystemCalls goes
// unnoticed.
SystemCalls& System() {
    return *inUse;
}

// The caller keeps ownership, so its table must outlive its time in use: put nullptr back before
// destroying it.
void UseSystemCalls(SystemCalls* calls) {
    inUse = calls != nullptr ? calls : &systemsOwn;
}

}  // namespace host
