#pragma once
// SPDX-License-Identifier: MIT
// Faults in the system calls of the file services and the terminal: while a FaultySystem
// lives, it stands in for the system's own calls (host::UseSystemCalls) and passes each call
// on, except the one a test has marked: the nth call of a kind fails with any errno (EINTR
// for an interrupted call) having done nothing, or, for read, pread and write, moves only part of
// the bytes. An interrupted sleep has slept nothing of what it was asked. The clock cannot
// fail: its reads are only counted.

#include <array>
#include <cstddef>
#include <ostream>

#include "host/system/system_calls.h"

namespace testing_support {

enum class Call {
    Open,
    Openat,
    Fstatat,
    Fstat,
    Readlinkat,
    Faccessat,
    Renameat,
    Linkat,
    Unlinkat,
    Fcntl,
    Flock,
    Getrandom,
    Read,
    Pread,
    Write,
    Fsync,
    Fchmod,
    Fchown,
    Close,
    Stat,
    Readlink,
    Getdents,
    Poll,
    Nanosleep,
    Clock
};
constexpr size_t CallKinds = static_cast<size_t>(Call::Clock) + 1;
std::ostream& operator<<(std::ostream& out, Call call);

// One marked call: the nth (1 the first after the FaultySystem was made) of its kind fails
// with err, or, with err 0, moves half the bytes asked (at least one).
struct CallFault {
    Call call;
    int nth;
    int err;
};
std::ostream& operator<<(std::ostream& out, const CallFault& fault);

class FaultySystem : public host::SystemCalls {
  public:
    explicit FaultySystem(CallFault fault);
    ~FaultySystem() override;
    FaultySystem(const FaultySystem&) = delete;
    FaultySystem& operator=(const FaultySystem&) = delete;

    // How many calls of the kind were made, the marked one among them.
    int Count(Call call) const { return counts_[static_cast<size_t>(call)]; }
    // Whether the marked call came.
    bool Hit() const { return Count(fault_.call) >= fault_.nth; }

    int Open(const char* path, int flags, mode_t mode) override;
    int Openat(int dirFd, const char* name, int flags, mode_t mode) override;
    int Fstatat(int dirFd, const char* name, struct stat* st, int flags) override;
    int Fstat(int fd, struct stat* st) override;
    ssize_t Readlinkat(int dirFd, const char* name, char* text, size_t size) override;
    int Faccessat(int dirFd, const char* name, int mode, int flags) override;
    int Renameat(int fromDir, const char* from, int toDir, const char* to) override;
    int Linkat(int fromDir, const char* from, int toDir, const char* to, int flags) override;
    int Unlinkat(int dirFd, const char* name, int flags) override;
    int Fcntl(int fd, int command, int argument) override;
    int Flock(int fd, int operation) override;
    ssize_t Getrandom(void* data, size_t size, unsigned flags) override;
    ssize_t Read(int fd, void* data, size_t size) override;
    ssize_t Pread(int fd, void* data, size_t size, off_t offset) override;
    ssize_t Write(int fd, const void* data, size_t size) override;
    int Fsync(int fd) override;
    int Fchmod(int fd, mode_t mode) override;
    int Fchown(int fd, uid_t owner, gid_t group) override;
    int Close(int fd) override;
    int Stat(const char* path, struct stat* st) override;
    ssize_t Readlink(const char* path, char* text, size_t size) override;
    ssize_t Getdents(int fd, void* buffer, size_t size) override;
    int Poll(pollfd* fds, nfds_t count, int timeoutMs) override;
    int Nanosleep(const timespec* wanted, timespec* left) override;
    timespec MonotonicNow() override;

  private:
    enum class Due { No, Fail, Shorten };
    // Counts the call and says what it is to do; errno is set for a failure.
    Due Next(Call call);
    CallFault fault_;
    std::array<int, CallKinds> counts_{};
};

}  // namespace testing_support
