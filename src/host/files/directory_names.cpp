// SPDX-License-Identifier: MIT
#include "host/files/directory_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <utility>

#include "host/files/dos_path.h"
#include "host/system/system_calls.h"

namespace host {
namespace {

// A directory by its device and inode.
using DirectoryIdentity = std::pair<uint64_t, uint64_t>;
using Listings = std::map<DirectoryIdentity, std::optional<std::vector<std::string>>>;
Listings* shared = nullptr;

}  // namespace

std::optional<std::vector<std::string>> ListNames(int dirFd) {
    const int fd = System().Openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    // The listing's own descriptor is let go directly: nothing was written through it.
    const struct Closed {
        int fd;
        ~Closed() {
            const int err = errno;
            ::close(fd);
            errno = err;
        }
    } listed{fd};
    std::vector<std::string> names;
    alignas(dirent64) char buffer[32768];
    for (;;) {
        const ssize_t got = System().Getdents(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return names;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
            at += entry->d_reclen;
        }
    }
}

const std::optional<std::vector<std::string>>& DirectoryNames(int dirFd) {
    static thread_local std::optional<std::vector<std::string>> unshared;
    struct stat st;
    if (shared == nullptr || System().Fstat(dirFd, &st) != 0) {
        unshared = ListNames(dirFd);
        return unshared;
    }
    const DirectoryIdentity identity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    const auto [it, added] = shared->try_emplace(identity);
    if (added) it->second = ListNames(dirFd);
    return it->second;
}

std::vector<std::string> CaseMatches(const std::vector<std::string>& names, std::string_view name) {
    std::vector<std::string> matches;
    for (const std::string& n : names) {
        if (SameIgnoringCase(n, name)) matches.push_back(n);
    }
    std::sort(matches.begin(), matches.end());
    return matches;
}

SharedListings::SharedListings() {
    if (shared != nullptr) return;
    shared = new Listings;
    owner_ = true;
}

void SharedListings::Forget() {
    if (shared != nullptr) shared->clear();
}

SharedListings::~SharedListings() {
    if (!owner_) return;
    delete shared;
    shared = nullptr;
}

}  // namespace host
