// SPDX-License-Identifier: MIT
#include "host/files/replacement_set.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/files/file_failure.h"
#include "host/files/temp_names.h"
#include "host/files/trusted_walk.h"
#include "host/system/system_calls.h"

namespace host {
namespace {

// Commit names its links with this kind and RecoverInterruptedSet searches for it, so both must
// use the same one, or the links of an interrupted run would not be found.
constexpr std::string_view OldKind = "old";

}  // namespace

std::string LinkBeside(const FilePlace& place, std::string_view kind) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name;
        if (SiblingName(place.dir.Get(), place.name, kind, name).Failed()) return {};
        // linkat never overwrites: a name taken since SiblingName chose it gives EEXIST, and the
        // loop draws another. Other errors end the search at once.
        if (System().Linkat(place.dir.Get(), place.name.c_str(), place.dir.Get(), name.c_str(), 0) == 0)
            return name;
        if (errno != EEXIST) return {};
    }
    return {};
}

// The place pointer is stored as it is and handed on in an Outcome, so its text must outlive both.
void ReplacementSet::Add(std::unique_ptr<ReplacingFile> file, std::string name, const char* place) {
    entries_.push_back({std::move(file), std::move(name), place, {}, {}});
}

bool ReplacementSet::AnyChanged() const {
    for (const Entry& e : entries_) {
        if (e.file->Changed()) return true;
    }
    return false;
}

// Emptied names make a second call harmless, and links already renamed back by PutBack are passed
// over.
void ReplacementSet::DropLinks() {
    for (Entry& e : entries_) {
        for (std::string* link : {&e.oldLink, &e.keptLink}) {
            if (!link->empty()) System().Unlinkat(e.file->Place().dir.Get(), link->c_str(), 0);
            link->clear();
        }
    }
}

std::vector<bool> ReplacementSet::PutBack(size_t count) {
    std::vector<bool> stillNew(entries_.size(), false);
    for (size_t i = count; i-- > 0;) {
        Entry& e = entries_[i];
        if (!e.file->Changed()) continue;
        const FilePlace& place = e.file->Place();
        const int dir = place.dir.Get();
        // An empty oldLink on a changed entry means that no file stood there before, so going back
        // means removing the new one. Otherwise the rename puts the old file over the new one in
        // one step and uses up the link.
        const bool back = e.oldLink.empty()
                              ? System().Unlinkat(dir, place.name.c_str(), 0) == 0
                              : System().Renameat(dir, e.oldLink.c_str(), dir, place.name.c_str()) == 0;
        if (back) {
            e.oldLink.clear();
        } else {
            stillNew[i] = true;
        }
    }
    return stillNew;
}

ReplacementSet::Outcome ReplacementSet::Commit(bool keep) {
    // The links first: until every one is there, nothing has changed.
    for (Entry& e : entries_) {
        // Entries skipped here keep an empty oldLink, which PutBack relies on to tell a created
        // file from a replaced one.
        if (!e.file->Changed() || !e.file->HadOldFile()) continue;
        e.oldLink = LinkBeside(e.file->Place(), OldKind);
        if (!e.oldLink.empty() && keep) {
            e.keptLink = LinkBeside(e.file->Place(), KeptKind);
            if (e.keptLink.empty()) {
                const int err = errno;
                // Once oldLink is cleared DropLinks can no longer find this link, so it is removed
                // first. The empty name then sends both kinds of link failure through the branch
                // below.
                System().Unlinkat(e.file->Place().dir.Get(), e.oldLink.c_str(), 0);
                e.oldLink.clear();
                errno = err;
            }
        }
        if (e.oldLink.empty()) {
            // The unlinks in DropLinks may overwrite errno, which the message still needs.
            const int err = errno;
            DropLinks();
            Outcome failed{CallFailure(FileOp::Create, "keep the old file of", e.file->Target(), err),
                           e.place};
            // No rename has happened yet, so dropping the temporary files leaves every target as
            // it was.
            for (Entry& each : entries_)
                each.file->Abort();
            return failed;
        }
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        // An unchanged entry reports success here without a rename.
        base::DosResult installed = e.file->Install();
        if (!installed.Failed()) continue;
        const std::vector<bool> stillNew = PutBack(i);
        if (std::find(stillNew.begin(), stillNew.end(), true) != stillNew.end()) {
            // With entries A, B and C, if C fails to install and B cannot be put back, fresh is
            // "B" and old is "A, C".
            std::string fresh, old;
            for (size_t k = 0; k < entries_.size(); ++k)
                (stillNew[k] ? fresh : old) +=
                    (stillNew[k] ? fresh : old).empty() ? entries_[k].name : ", " + entries_[k].name;
            installed.note += "; putting the set back failed too: " + fresh + " new, " +
                              (old.empty() ? "none" : old) + " as before";
        }
        DropLinks();
        for (Entry& each : entries_)
            each.file->Abort();
        return {installed, e.place};
    }
    // Every file in place: the directories are flushed, then the links go (or are kept).
    for (Entry& e : entries_) {
        // The old links are still there during the flushes, so a crash at this point leaves
        // RecoverInterruptedSet something to work from. A failed flush does not call PutBack: the
        // new files stay.
        if (base::DosResult flushed = e.file->FlushDirectory(); flushed.Failed()) {
            DropLinks();
            return {flushed, e.place};
        }
    }
    for (Entry& e : entries_) {
        // Only oldLink goes; keptLink stays on disk and in the entry for the caller to read
        // through Entries.
        if (!e.oldLink.empty()) System().Unlinkat(e.file->Place().dir.Get(), e.oldLink.c_str(), 0);
        e.oldLink.clear();
    }
    return {};
}

bool RecoverInterruptedSet(const std::string& target) {
    FilePlace place;
    if (WalkToPlace(target, PathStyle::Dos, "recover", place).Failed()) return false;
    const int dir = place.dir.Get();
    // A second descriptor, because the directory stream takes over the one it is given and
    // closedir closes it, while place.dir is needed afterwards.
    const int listed = System().Openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (listed < 0) return false;
    DIR* d = ::fdopendir(listed);
    if (d == nullptr) {
        System().Close(listed);
        return false;
    }
    // The names are gathered before anything is renamed or removed, since changing a directory
    // while reading it can make entries appear or vanish from the listing.
    std::vector<std::string> links;
    while (const dirent* e = ::readdir(d)) {
        if (IsSiblingName(dir, e->d_name, place.name, OldKind)) links.push_back(e->d_name);
    }
    ::closedir(d);
    bool putBack = false;
    for (const std::string& link : links) {
        struct stat kept, now;
        if (System().Fstatat(dir, link.c_str(), &kept, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(kept.st_mode))
            continue;
        const bool targetThere = System().Fstatat(dir, place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
        // A run's link is the old output's, so it has that owner; where others may write the
        // directory, a file of anyone else under that name is theirs, and stays where it is.
        if (!TrustedOwner(kept.st_uid) && !(targetThere && kept.st_uid == now.st_uid)) continue;
        // Same inode and device: the target was never replaced. The link must be unlinked, as
        // renaming one hard link over another of the same file does nothing and would leave it
        // behind.
        if (targetThere && now.st_ino == kept.st_ino && now.st_dev == kept.st_dev) {
            System().Unlinkat(dir, link.c_str(), 0);
        } else if (System().Renameat(dir, link.c_str(), dir, place.name.c_str()) == 0) {
            putBack = true;
        }
    }
    return putBack;
}

}  // namespace host
