#pragma once
// SPDX-License-Identifier: MIT
// The one door to the operating system for the file services and the terminal. Every call
// they make that can fail, be cut short or be interrupted goes through the table in use
// (System()), so that a test can put its own in place (UseSystemCalls) and make any call fail
// with any errno, move fewer bytes or come back interrupted, without a broken disk.
//
// The system's own table forwards each call unchanged; it keeps no state, so calling it from
// a signal handler is as safe as the call itself.

#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>

namespace host {

class SystemCalls {
  public:
    virtual ~SystemCalls() = default;

    virtual int Open(const char* path, int flags, mode_t mode);
    // The calls relative to a directory descriptor, through which every file of a run is
    // reached (host/files/trusted_walk.h).
    virtual int Openat(int dirFd, const char* name, int flags, mode_t mode);
    virtual int Fstatat(int dirFd, const char* name, struct stat* st, int flags);
    virtual int Fstat(int fd, struct stat* st);
    virtual ssize_t Readlinkat(int dirFd, const char* name, char* text, size_t size);
    virtual int Faccessat(int dirFd, const char* name, int mode, int flags);
    virtual int Renameat(int fromDir, const char* from, int toDir, const char* to);
    virtual int Linkat(int fromDir, const char* from, int toDir, const char* to, int flags);
    virtual int Unlinkat(int dirFd, const char* name, int flags);
    // fcntl with an int argument (F_GETFL, F_SETFL).
    virtual int Fcntl(int fd, int command, int argument);
    virtual int Flock(int fd, int operation);
    virtual ssize_t Getrandom(void* data, size_t size, unsigned flags);
    virtual ssize_t Read(int fd, void* data, size_t size);
    // pread: at offset, without moving the file's own position.
    virtual ssize_t Pread(int fd, void* data, size_t size, off_t offset);
    virtual ssize_t Write(int fd, const void* data, size_t size);
    virtual int Fsync(int fd);
    virtual int Fchmod(int fd, mode_t mode);
    virtual int Fchown(int fd, uid_t owner, gid_t group);
    virtual int Close(int fd);
    virtual int Stat(const char* path, struct stat* st);
    virtual ssize_t Readlink(const char* path, char* text, size_t size);
    // getdents64: the next entries of a directory open for reading, as struct dirent64.
    virtual ssize_t Getdents(int fd, void* buffer, size_t size);
    virtual int Poll(pollfd* fds, nfds_t count, int timeoutMs);
    virtual int Nanosleep(const timespec* wanted, timespec* left);
    // CLOCK_MONOTONIC.
    virtual timespec MonotonicNow();
};

// The table in use: the system's own unless a test has put another in place.
SystemCalls& System();
// Puts calls in place of the system's own; nullptr puts the system's own back.
void UseSystemCalls(SystemCalls* calls);

}  // namespace host
