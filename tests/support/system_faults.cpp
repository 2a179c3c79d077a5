#include "support/system_faults.h"

#include <cerrno>
#include <cstring>
#include <iterator>

namespace testing_support {
namespace {

constexpr const char* CallNames[] = {"open",   "read",   "write",     "fsync", "fchmod", "fchown",
                                     "close",  "rename", "unlink",    "stat",  "lstat",  "readlink",
                                     "access", "poll",   "nanosleep", "clock"};
static_assert(std::size(CallNames) == CallKinds);

}  // namespace

std::ostream& operator<<(std::ostream& out, Call call) {
    return out << CallNames[static_cast<size_t>(call)];
}

std::ostream& operator<<(std::ostream& out, const CallFault& fault) {
    out << fault.call << " #" << fault.nth << " ";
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
    const int n = ++counts_[static_cast<size_t>(call)];
    if (call != fault_.call || n != fault_.nth) return Due::No;
    if (fault_.err == 0) return Due::Shorten;
    errno = fault_.err;
    return Due::Fail;
}

int FaultySystem::Open(const char* path, int flags, mode_t mode) {
    return Next(Call::Open) == Due::Fail ? -1 : SystemCalls::Open(path, flags, mode);
}
ssize_t FaultySystem::Read(int fd, void* data, size_t size) {
    const Due due = Next(Call::Read);
    if (due == Due::Fail) return -1;
    return SystemCalls::Read(fd, data, due == Due::Shorten && size > 1 ? size / 2 : size);
}
ssize_t FaultySystem::Write(int fd, const void* data, size_t size) {
    const Due due = Next(Call::Write);
    if (due == Due::Fail) return -1;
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
    const int err = errno;
    SystemCalls::Close(fd);
    errno = err;
    return -1;
}
int FaultySystem::Rename(const char* from, const char* to) {
    return Next(Call::Rename) == Due::Fail ? -1 : SystemCalls::Rename(from, to);
}
int FaultySystem::Unlink(const char* path) {
    return Next(Call::Unlink) == Due::Fail ? -1 : SystemCalls::Unlink(path);
}
int FaultySystem::Stat(const char* path, struct stat* st) {
    return Next(Call::Stat) == Due::Fail ? -1 : SystemCalls::Stat(path, st);
}
int FaultySystem::Lstat(const char* path, struct stat* st) {
    return Next(Call::Lstat) == Due::Fail ? -1 : SystemCalls::Lstat(path, st);
}
ssize_t FaultySystem::Readlink(const char* path, char* text, size_t size) {
    return Next(Call::Readlink) == Due::Fail ? -1 : SystemCalls::Readlink(path, text, size);
}
int FaultySystem::Access(const char* path, int mode) {
    return Next(Call::Access) == Due::Fail ? -1 : SystemCalls::Access(path, mode);
}

int FaultySystem::Poll(pollfd* fds, nfds_t count, int timeoutMs) {
    return Next(Call::Poll) == Due::Fail ? -1 : SystemCalls::Poll(fds, count, timeoutMs);
}
int FaultySystem::Nanosleep(const timespec* wanted, timespec* left) {
    if (Next(Call::Nanosleep) != Due::Fail) return SystemCalls::Nanosleep(wanted, left);
    if (left != nullptr) *left = *wanted;
    return -1;
}
timespec FaultySystem::MonotonicNow() {
    ++counts_[static_cast<size_t>(Call::Clock)];
    return SystemCalls::MonotonicNow();
}

}  // namespace testing_support
