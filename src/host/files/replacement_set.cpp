#include "host/files/replacement_set.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/files/dos_path.h"
#include "host/files/file_failure.h"
#include "host/files/temp_names.h"
#include "host/system/system_calls.h"

namespace host {
namespace {

constexpr const char* OldSuffix = ".old";

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string LinkBeside(const std::string& target, const char* suffix) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TempNameFor(target, static_cast<int>(::getpid()), attempt);
        name.replace(name.size() - 4, 4, suffix);  // ".tmp" becomes the suffix
        if (::link(target.c_str(), name.c_str()) == 0) return name;
        if (errno != EEXIST) return {};
    }
    return {};
}

void ReplacementSet::Add(std::unique_ptr<ReplacingFile> file, std::string name, const char* place) {
    entries_.push_back({std::move(file), std::move(name), place, {}});
}

bool ReplacementSet::AnyChanged() const {
    for (const Entry& e : entries_) {
        if (e.file->Changed()) return true;
    }
    return false;
}

void ReplacementSet::DropLinks() {
    for (Entry& e : entries_) {
        if (!e.oldLink.empty()) System().Unlink(e.oldLink.c_str());
        e.oldLink.clear();
    }
}

std::vector<bool> ReplacementSet::PutBack(size_t count) {
    std::vector<bool> stillNew(entries_.size(), false);
    for (size_t i = count; i-- > 0;) {
        Entry& e = entries_[i];
        if (!e.file->Changed()) continue;
        const std::string& target = e.file->Target();
        const bool back = e.oldLink.empty() ? System().Unlink(target.c_str()) == 0
                                            : System().Rename(e.oldLink.c_str(), target.c_str()) == 0;
        if (back) {
            e.oldLink.clear();
        } else {
            stillNew[i] = true;
        }
    }
    return stillNew;
}

ReplacementSet::Outcome ReplacementSet::Commit(std::vector<std::string>* keepOld) {
    // The links first: until every one is there, nothing has changed.
    for (Entry& e : entries_) {
        if (!e.file->Changed() || !e.file->HadOldFile()) continue;
        e.oldLink = LinkBeside(e.file->Target(), OldSuffix);
        if (e.oldLink.empty()) {
            const int err = errno;
            DropLinks();
            Outcome failed{CallFailure(FileOp::Create, "keep the old file of", e.file->Target(), err),
                           e.place};
            for (Entry& each : entries_)
                each.file->Abort();
            return failed;
        }
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        base::DosResult installed = e.file->Install();
        if (!installed.Failed()) continue;
        const std::vector<bool> stillNew = PutBack(i);
        if (std::find(stillNew.begin(), stillNew.end(), true) != stillNew.end()) {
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
        if (base::DosResult flushed = e.file->FlushDirectory(); flushed.Failed()) {
            DropLinks();
            return {flushed, e.place};
        }
    }
    if (keepOld != nullptr) {
        for (Entry& e : entries_) {
            keepOld->push_back(e.oldLink);
            e.oldLink.clear();
        }
    }
    DropLinks();
    return {};
}

bool RecoverInterruptedSet(const std::string& target) {
    const std::string dir = DirectoryOf(target);
    const std::string prefix = BaseName(TempNameFor(target, 0, 0));
    const std::string stem = prefix.substr(0, prefix.find(".keelswap-") + 10);
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return false;
    std::vector<std::string> links;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() > stem.size() + 4 && name.compare(0, stem.size(), stem) == 0 &&
            name.compare(name.size() - 4, 4, OldSuffix) == 0)
            links.push_back(dir + "/" + name);
    }
    ::closedir(d);
    bool putBack = false;
    for (const std::string& link : links) {
        struct stat kept, now;
        if (System().Lstat(link.c_str(), &kept) != 0 || !S_ISREG(kept.st_mode)) continue;
        if (System().Stat(target.c_str(), &now) == 0 && now.st_ino == kept.st_ino &&
            now.st_dev == kept.st_dev) {
            System().Unlink(link.c_str());
        } else if (System().Rename(link.c_str(), target.c_str()) == 0) {
            putBack = true;
        }
    }
    return putBack;
}

}  // namespace host
