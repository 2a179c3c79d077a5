#pragma once
// SPDX-License-Identifier: MIT
// The names in a directory, as a run reads them: listed through the system-call table's
// Getdents on a descriptor of the directory's own, without . and .. . While a SharedListings
// lives (host::SharedWalks makes one for a run), each directory is listed once, by its
// identity (device and inode): the walk's match of DOS-style names regardless of case, the
// stale temporary files' scan (host/files/temp_names.h) and the look for kept generations
// (host/files/generations.h) read that one listing, and a name made or removed during the run
// leaves it as it was.
//
// A listing keeps the names where the system wrote them (its records, read into 64 KiB
// blocks: no string per name), with an index by length, so that what a run asks of it is a
// look-up among the names of one length, however many other files the directory holds: the
// names equal to one regardless of case (they are all of its length) and the names of one
// length that begin a certain way (the files made beside a target, whose form fixes their
// length).

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace host {

// One listing of a directory; ListNames makes it.
class NameListing {
  public:
    // The names that match name regardless of case (host::SameIgnoringCase), sorted.
    std::vector<std::string_view> CaseMatches(std::string_view name) const;
    // The names of size bytes that begin with prefix, in the order the directory listed them.
    std::vector<std::string_view> Beginning(std::string_view prefix, size_t size) const;
    // (A view is valid while the listing lives.)

  private:
    friend std::optional<NameListing> ListNames(int dirFd);
    NameListing() = default;
    // Indexes the names of the records, filled[i] bytes of them in blocks_[i].
    void Index(const std::vector<size_t>& filled);
    // The names of one length, in listed order.
    std::span<const char* const> OfSize(size_t size) const;

    std::vector<std::unique_ptr<char[]>> blocks_;  // the directory's records, as Getdents wrote them
    std::vector<const char*> bySize_;              // the names in them by length, each length in listed order
    std::vector<size_t> sizeStarts_;  // where each length begins in bySize_, and where the longest ends
};

// The names in the directory dirFd, listed now; nothing when it cannot be read (only searched).
std::optional<NameListing> ListNames(int dirFd);
// The same, listed once while a SharedListings lives, otherwise listed now; valid until the
// next call or until the sharing ends.
const std::optional<NameListing>& DirectoryNames(int dirFd);

// The run's listings, kept while one lives; the outermost one ends the sharing. A listing is
// kept by its directory's identity, which statusOf gives: the status that the walks holding
// the directory keep (host/files/trusted_walk.h), or, without one, the system's fstat.
class SharedListings {
  public:
    explicit SharedListings(int (*statusOf)(int dirFd, struct stat& st) = nullptr);
    ~SharedListings();
    SharedListings(const SharedListings&) = delete;
    SharedListings& operator=(const SharedListings&) = delete;
    // Lists each directory anew when it is next asked for.
    void Forget();

  private:
    bool owner_ = false;
};

}  // namespace host
