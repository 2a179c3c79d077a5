#pragma once
// SPDX-License-Identifier: MIT
// The names in a directory, as a run reads them: listed through the system-call table's
// Getdents on a descriptor of the directory's own, without . and .. . While a SharedListings
// lives (host::SharedWalks makes one for a run), each directory is listed once, by its
// identity (device and inode): the walk's match of DOS-style names regardless of case, the
// stale temporary files' scan (host/files/temp_names.h) and the look for kept generations
// (host/files/generations.h) read that one listing, and a name made or removed during the run
// leaves it as it was.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The names in the directory dirFd; nothing when it cannot be read (only searched).
std::optional<std::vector<std::string>> ListNames(int dirFd);
// The same, listed once while a SharedListings lives, otherwise listed now; valid until the
// next call or until the sharing ends.
const std::optional<std::vector<std::string>>& DirectoryNames(int dirFd);

// The names of a listing that match name regardless of case (host::SameIgnoringCase), sorted.
std::vector<std::string> CaseMatches(const std::vector<std::string>& names, std::string_view name);

// The run's listings, kept while one lives; the outermost one ends the sharing.
class SharedListings {
  public:
    SharedListings();
    ~SharedListings();
    SharedListings(const SharedListings&) = delete;
    SharedListings& operator=(const SharedListings&) = delete;
    // Lists each directory anew when it is next asked for.
    void Forget();

  private:
    bool owner_ = false;
};

}  // namespace host
