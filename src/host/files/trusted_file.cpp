// SPDX-License-Identifier: MIT
#include "host/files/trusted_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/files/dos_error.h"
#include "host/files/file_failure.h"
#include "host/files/trusted_walk.h"
#include "host/system/io_loops.h"
#include "host/system/program_env.h"
#include "host/system/system_calls.h"

namespace host {
namespace {

std::string ModeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

base::DosResult Refused(std::string note) {
    return {DosAccessDenied, std::move(note)};
}

// The absolute path, links resolved; empty when it cannot be had.
std::string RealPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return {};
    std::string result(real);
    std::free(real);
    return result;
}

std::string Absolute(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    return CurrentDirectory() + "/" + path;
}

// Every directory on the way to path (absolute), as written: / first, then each component
// but the last, each with the entry after it.
base::DosResult CheckDirectoriesOnTheWay(const std::string& path) {
    std::string dir = "/";
    size_t at = 1;
    while (at < path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        if (end == at) {
            ++at;
            continue;
        }
        const std::string next = (dir == "/" ? dir : dir + "/") + path.substr(at, end - at);
        struct stat d {
        }, n{};
        if (System().Stat(dir.c_str(), &d) != 0)
            return {DosPathNotFound, "cannot look at " + ShownPath(dir) + ": " + std::strerror(errno)};
        const bool nextTrusted =
            System().Fstatat(AT_FDCWD, next.c_str(), &n, AT_SYMLINK_NOFOLLOW) == 0 && TrustedOwner(n.st_uid);
        const bool othersWrite = (d.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        if (!TrustedOwner(d.st_uid)) {
            return Refused(ShownPath(dir) + ", a directory on the way to " + ShownPath(path) +
                           ", belongs to " + UserWords(d.st_uid) +
                           ", who could put another file in its place");
        }
        if (othersWrite && !((d.st_mode & S_ISVTX) != 0 && nextTrusted)) {
            return Refused(ShownPath(dir) + ", a directory on the way to " + ShownPath(path) +
                           ", is writable by others (mode " + ModeText(d.st_mode) + ")" +
                           ((d.st_mode & S_ISVTX) != 0
                                ? ", and " + ShownPath(next) + " in it is not yours or root's"
                                : ""));
        }
        dir = next;
        at = end + 1;
    }
    return {};
}

// The directories as given and, where links lead elsewhere, as resolved.
base::DosResult CheckBothWays(const std::string& given, const std::string& real) {
    if (base::DosResult r = CheckDirectoriesOnTheWay(Absolute(given)); r.Failed()) return r;
    if (!real.empty() && real != Absolute(given)) return CheckDirectoriesOnTheWay(real);
    return {};
}

base::DosResult ReadOpen(const std::string& hostPath, bool trusted, std::string& bytes,
                         std::string& directory) {
    FilePlace place;
    if (base::DosResult walked = WalkToPlace(hostPath, PathStyle::Host, "read", place); walked.Failed())
        return walked;
    if (!place.exists) return {DosFileNotFound, "cannot read " + ShownPath(hostPath) + ": no such file"};
    FileDescriptor file;
    struct stat st {};
    if (base::DosResult opened = OpenRegularFile(place, O_RDONLY, "read", file, st); opened.Failed())
        return opened;
    const std::string shown = ShownPath(hostPath);
    directory = RealPath(place.dirPath.empty() ? "." : place.dirPath);
    if (trusted) {
        if (!TrustedOwner(st.st_uid))
            return Refused(shown + " belongs to " + UserWords(st.st_uid) +
                           "; a run reads only settings of its own user or of root");
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return Refused(shown + " is writable by others (mode " + ModeText(st.st_mode) + ")");
        if (st.st_nlink != 1)
            return Refused(shown + " has " + std::to_string(st.st_nlink) +
                           " links; another name of it may be another user's");
        if (base::DosResult dirs =
                CheckBothWays(hostPath, directory.empty() ? "" : directory + "/" + place.name);
            dirs.Failed())
            return dirs;
    }
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const IoCount got = ReadAtLeast(file.Get(), buffer, 1, sizeof buffer);
        if (got.err != 0) return {DosReadFault, "cannot read " + shown + ": " + std::strerror(got.err)};
        if (got.bytes == 0) break;
        bytes.append(buffer, got.bytes);
    }
    if (directory.empty()) return {DosPathNotFound, "cannot find the directory of " + shown};
    return {};
}

}  // namespace

base::DosResult ReadTrustedFile(const std::string& hostPath, std::string& bytes, std::string& directory) {
    return ReadOpen(hostPath, true, bytes, directory);
}

base::DosResult ReadWholeFile(const std::string& hostPath, std::string& bytes, std::string& directory) {
    return ReadOpen(hostPath, false, bytes, directory);
}

base::DosResult CheckTrustedDirectory(const std::string& hostPath) {
    if (base::DosResult r = CheckBothWays(hostPath, RealPath(hostPath)); r.Failed()) return r;
    struct stat st {};
    if (System().Stat(hostPath.c_str(), &st) != 0)
        return {DosPathNotFound, "cannot find " + ShownPath(hostPath) + ": " + std::strerror(errno)};
    if (!TrustedOwner(st.st_uid)) return Refused(ShownPath(hostPath) + " belongs to " + UserWords(st.st_uid));
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return Refused(ShownPath(hostPath) + " is writable by others (mode " + ModeText(st.st_mode) + ")");
    return {};
}

DirectoryLook LookAtDirectory(const std::string& hostPath) {
    DirectoryLook look;
    struct stat st {};
    if (System().Stat(hostPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return look;
    look.isDirectory = true;
    look.owner = st.st_uid;
    look.writable = ::access(hostPath.c_str(), W_OK | X_OK) == 0;
    return look;
}

uid_t RunUser() {
    return ::geteuid();
}

std::string UserName(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    char text[1024];
    if (::getpwuid_r(uid, &entry, text, sizeof text, &found) == 0 && found != nullptr) return found->pw_name;
    return std::to_string(uid);
}

}  // namespace host
