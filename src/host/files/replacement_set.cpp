// SPDX-License-Identifier: MIT
#include "host/files/replacement_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/files/commit_journal.h"
#include "host/files/file_failure.h"
#include "host/files/temp_names.h"
#include "host/files/trusted_walk.h"
#include "host/system/signals.h"
#include "host/system/stop_point.h"
#include "host/system/system_calls.h"

namespace host {
namespace {

// Commit names its links with this kind and RecoverInterruptedSet searches for it, so both must
// use the same one, or the links of an interrupted run would not be found.
constexpr std::string_view OldKind = "old";

}  // namespace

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

std::vector<JournalEntry> ReplacementSet::JournalEntries(const std::vector<std::string>& oldNames,
                                                         const std::vector<std::string>& keptNames) const {
    std::vector<JournalEntry> journal;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (!e.file->Changed()) continue;
        const FilePlace& place = e.file->Place();
        JournalEntry j;
        j.dirDevice = e.file->DirectorySeen().st_dev;
        j.dirInode = e.file->DirectorySeen().st_ino;
        j.directory = ShownPath(place.dirPath.empty() ? "." : place.dirPath);
        j.target = place.name;
        j.oldLink = oldNames[i];
        j.keptLink = keptNames[i];
        if (e.file->HadOldFile()) {
            j.oldDevice = place.st.st_dev;
            j.oldInode = place.st.st_ino;
        }
        j.newDevice = e.file->NewDevice();
        j.newInode = e.file->NewInode();
        journal.push_back(std::move(j));
    }
    return journal;
}

ReplacementSet::Outcome ReplacementSet::Abandon(Outcome outcome) {
    DropLinks();
    if (!journal_.empty()) RemoveJournal(journal_);
    for (Entry& each : entries_)
        each.file->Abort();
    return outcome;
}

ReplacementSet::Outcome ReplacementSet::Commit(bool keep) {
    // From here until the links and the journal are gone, a terminating signal waits: before
    // the first rename it ends the run with every output as it was; after it, once the set is
    // in place (the caller takes it then).
    HeldTerminatingSignals held;
    StopPoint("commit");
    // The links' names first, so that the journal records them before any is made: a crash
    // at any point leaves nothing that the journal does not name.
    std::vector<std::string> oldNames(entries_.size()), keptNames(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (!e.file->Changed() || !e.file->HadOldFile()) continue;
        const FilePlace& place = e.file->Place();
        const struct stat* dir = &e.file->DirectorySeen();
        base::DosResult named = SiblingName(place.dir.Get(), place.name, OldKind, oldNames[i], dir);
        if (!named.Failed() && keep)
            named = SiblingName(place.dir.Get(), place.name, KeptKind, keptNames[i], dir);
        if (named.Failed()) return Abandon({FileFailureText(named.code, named.note), e.place});
    }
    if (!journal_.empty()) {
        if (base::DosResult written = WriteJournal(journal_, JournalEntries(oldNames, keptNames));
            written.Failed()) {
            written.note = "the commit journal: " + written.note + "; no output was changed";
            const char* place = entries_.empty() ? "" : entries_.front().place;
            return Abandon({written, place});
        }
    }
    // The links: until every one is there, nothing has changed.
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (oldNames[i].empty()) continue;
        const FilePlace& place = e.file->Place();
        const int dir = place.dir.Get();
        for (auto [name, link] :
             {std::pair{&oldNames[i], &e.oldLink}, std::pair{&keptNames[i], &e.keptLink}}) {
            if (name->empty()) continue;
            if (System().Linkat(dir, place.name.c_str(), dir, name->c_str(), 0) != 0)
                return Abandon(
                    {CallFailure(FileOp::Create, "keep the old file of", e.file->Target(), errno), e.place});
            *link = *name;
            // The link is of the file that the run read and compared with: one put there
            // since is no old file of this run's.
            struct stat linked;
            if (System().Fstatat(dir, link->c_str(), &linked, AT_SYMLINK_NOFOLLOW) != 0 ||
                linked.st_dev != place.st.st_dev || linked.st_ino != place.st.st_ino)
                return Abandon({FileFailure(DosAccessDenied, "replace", e.file->Target(),
                                            "another file was put in its place while the run went on"),
                                e.place});
        }
    }
    if (const int sig = TakeHeldSignal(); sig != 0) return Abandon({{}, "", sig});
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        base::DosResult installed = e.file->Install();
        if (!installed.Failed()) {
            if (e.file->Replaced()) StopPoint("rename");
            continue;
        }
        const std::vector<bool> stillNew = PutBack(i);
        if (std::find(stillNew.begin(), stillNew.end(), true) == stillNew.end()) {
            installed.note += "; every output is as it was before the run";
            return Abandon({installed, e.place});
        }
        std::string fresh, old;
        for (size_t k = 0; k < entries_.size(); ++k)
            (stillNew[k] ? fresh : old) +=
                (stillNew[k] ? fresh : old).empty() ? entries_[k].name : ", " + entries_[k].name;
        installed.note += "; putting the set back failed too: " + fresh + " new, " +
                          (old.empty() ? "none" : old) + " as before";
        if (journal_.empty()) return Abandon({installed, e.place});
        // The links and the journal stay: the next run puts the rest back.
        installed.note += "; the next run puts the rest back from " + ShownPath(journal_);
        for (Entry& each : entries_)
            each.file->Abort();
        return {installed, e.place};
    }
    // Every file in place: the set goes forward. The directories are flushed, each once
    // however many outputs it holds (by its identity: the entries hold descriptors of their
    // own), then the links go (or are kept), the journal last. A failure here is none of a
    // file's save.
    Outcome outcome;
    std::vector<std::pair<dev_t, ino_t>> flushed;
    for (Entry& e : entries_) {
        const std::pair dir{e.file->DirectorySeen().st_dev, e.file->DirectorySeen().st_ino};
        if (!e.file->Replaced() || std::find(flushed.begin(), flushed.end(), dir) != flushed.end()) continue;
        flushed.push_back(dir);
        if (base::DosResult failed = e.file->FlushDirectory(); failed.Failed() && !outcome.result.Failed()) {
            failed.note += "; the new set is in place";
            outcome.result = failed;
        }
    }
    for (Entry& e : entries_) {
        if (!e.oldLink.empty()) System().Unlinkat(e.file->Place().dir.Get(), e.oldLink.c_str(), 0);
        e.oldLink.clear();
    }
    if (!journal_.empty()) RemoveJournal(journal_);
    return outcome;
}

}  // namespace host
