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
using Listings = std::map<DirectoryIdentity, std::optional<NameListing>>;
Listings* shared = nullptr;
int (*sharedStatusOf)(int dirFd, struct stat& st) = nullptr;  // with shared: how an identity is asked

// The records are read into blocks of this size, a new one where less than LeastRoom is left
// in the last: more than one record of the longest name, so that a read never fails for want
// of room, and a block is never moved, so that the names stay where the system wrote them.
constexpr size_t BlockSize = 64 * 1024;
constexpr size_t LeastRoom = 16 * 1024;

// Calls each(name) for every name of the records in the blocks, in listed order.
template <typename Each>
void ForEachName(const std::vector<std::unique_ptr<char[]>>& blocks, const std::vector<size_t>& filled,
                 Each&& each) {
    for (size_t block = 0; block < blocks.size(); ++block) {
        // Each record begins at a multiple of 8 (a record's length is one), as a dirent64 must.
        for (size_t at = 0; at < filled[block];) {
            const auto* record = reinterpret_cast<const dirent64*>(blocks[block].get() + at);
            const std::string_view name = record->d_name;
            if (name != "." && name != "..") each(name);
            at += record->d_reclen;
        }
    }
}

}  // namespace

std::optional<NameListing> ListNames(int dirFd) {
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
    NameListing listing;
    std::vector<size_t> filled;  // the bytes of records in each block
    for (;;) {
        if (filled.empty() || BlockSize - filled.back() < LeastRoom) {
            listing.blocks_.push_back(std::make_unique_for_overwrite<char[]>(BlockSize));
            filled.push_back(0);
        }
        const ssize_t got =
            System().Getdents(fd, listing.blocks_.back().get() + filled.back(), BlockSize - filled.back());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        filled.back() += static_cast<size_t>(got);
    }
    listing.Index(filled);
    return listing;
}

// A counting sort of the names by length, which keeps the listed order within a length: the
// lengths counted in one pass over the records, the names placed in a second.
void NameListing::Index(const std::vector<size_t>& filled) {
    sizeStarts_.assign(1, 0);
    ForEachName(blocks_, filled, [&](std::string_view name) {
        if (name.size() + 2 > sizeStarts_.size()) sizeStarts_.resize(name.size() + 2, 0);
        ++sizeStarts_[name.size() + 1];
    });
    for (size_t size = 1; size < sizeStarts_.size(); ++size)
        sizeStarts_[size] += sizeStarts_[size - 1];
    bySize_.resize(sizeStarts_.back());
    std::vector<size_t> next(sizeStarts_.begin(), sizeStarts_.end() - 1);
    ForEachName(blocks_, filled, [&](std::string_view name) { bySize_[next[name.size()]++] = name.data(); });
}

std::span<const char* const> NameListing::OfSize(size_t size) const {
    if (size + 1 >= sizeStarts_.size()) return {};
    return {bySize_.data() + sizeStarts_[size], bySize_.data() + sizeStarts_[size + 1]};
}

std::vector<std::string_view> NameListing::CaseMatches(std::string_view name) const {
    std::vector<std::string_view> matches;
    for (const char* listed : OfSize(name.size())) {
        if (SameIgnoringCase({listed, name.size()}, name)) matches.emplace_back(listed, name.size());
    }
    std::sort(matches.begin(), matches.end());
    return matches;
}

std::vector<std::string_view> NameListing::Beginning(std::string_view prefix, size_t size) const {
    std::vector<std::string_view> found;
    for (const char* listed : OfSize(size)) {
        if (std::string_view(listed, size).starts_with(prefix)) found.emplace_back(listed, size);
    }
    return found;
}

const std::optional<NameListing>& DirectoryNames(int dirFd) {
    static thread_local std::optional<NameListing> unshared;
    struct stat st;
    if (shared == nullptr || sharedStatusOf(dirFd, st) != 0) {
        unshared = ListNames(dirFd);
        return unshared;
    }
    const DirectoryIdentity identity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    const auto [it, added] = shared->try_emplace(identity);
    if (added) it->second = ListNames(dirFd);
    return it->second;
}

SharedListings::SharedListings(int (*statusOf)(int dirFd, struct stat& st)) {
    if (shared != nullptr) return;
    shared = new Listings;
    sharedStatusOf = statusOf != nullptr ? statusOf : [](int dirFd, struct stat& st) {
        return System().Fstat(dirFd, &st);
    };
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
