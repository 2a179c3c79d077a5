// SPDX-License-Identifier: MIT
#include "host/system/system_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace host {
namespace {

SystemCalls systemsOwn;
SystemCalls* inUse = &systemsOwn;

}  // namespace

int SystemCalls::Open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}
int SystemCalls::Openat(int dirFd, const char* name, int flags, mode_t mode) {
    return ::openat(dirFd, name, flags, mode);
}
ssize_t SystemCalls::Read(int fd, void* data, size_t size) {
    return ::read(fd, data, size);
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
int SystemCalls::Close(int fd) {
    return ::close(fd);
}
int SystemCalls::Rename(const char* from, const char* to) {
    return ::rename(from, to);
}
int SystemCalls::Unlink(const char* path) {
    return ::unlink(path);
}
int SystemCalls::Stat(const char* path, struct stat* st) {
    return ::stat(path, st);
}
int SystemCalls::Fstat(int fd, struct stat* st) {
    return ::fstat(fd, st);
}
int SystemCalls::Lstat(const char* path, struct stat* st) {
    return ::lstat(path, st);
}
ssize_t SystemCalls::Readlink(const char* path, char* text, size_t size) {
    return ::readlink(path, text, size);
}
int SystemCalls::Access(const char* path, int mode) {
    return ::access(path, mode);
}
int SystemCalls::Poll(pollfd* fds, nfds_t count, int timeoutMs) {
    return ::poll(fds, count, timeoutMs);
}
int SystemCalls::Nanosleep(const timespec* wanted, timespec* left) {
    return ::nanosleep(wanted, left);
}
timespec SystemCalls::MonotonicNow() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts;
}

SystemCalls& System() {
    return *inUse;
}

void UseSystemCalls(SystemCalls* calls) {
    inUse = calls != nullptr ? calls : &systemsOwn;
}

}  // namespace host
