// SPDX-License-Identifier: MIT
#include "app/run_locks.h"

#include <set>
#include <string>
#include <utility>

#include "base/run_stop.h"
#include "convert/outputs.h"
#include "host/files/commit_journal.h"
#include "host/files/file_failure.h"
#include "host/files/replacing_file.h"
#include "host/files/trusted_walk.h"

namespace app {
namespace {

// The paths of the switched-on outputs as configured (DOS style), in the order of the table.
std::vector<std::string> OutputTargets(const convert::BoardSettings& settings) {
    std::vector<std::string> targets;
    for (const convert::Output& output : convert::Outputs()) {
        if (output.On(settings) && !output.Path(settings).empty()) targets.push_back(output.Path(settings));
    }
    return targets;
}

}  // namespace

void LockBoard(host::BoardLocks& locks, const convert::BoardSettings& settings, const std::string& runFiles,
               bool dryRun, int waitSeconds, const std::vector<std::string>& moreDirectories,
               const host::LockWaitNotice& waiting) {
    const bool exclusive = !dryRun;
    constexpr const char* Place = "LockBoard";
    // A run without a program file of its own (a test's) has no settings to save.
    if (!runFiles.empty()) base::CheckDos(locks.Add(host::ProgramLockPath(runFiles), exclusive), Place);
    // Each directory's lock file is taken once, however many outputs are in it.
    std::set<std::string> locked;
    for (const std::string& target : OutputTargets(settings)) {
        // The directory the output is really replaced in, its links followed; a path that
        // cannot be walked fails where the save would, at the save.
        host::FilePlace place;
        if (host::WalkToPlace(target, host::PathStyle::Dos, "lock", place).Failed()) continue;
        const std::string directory = place.dirPath.empty() ? "." : place.dirPath;
        if (!locked.insert(directory).second) continue;
        base::CheckDos(locks.Add(host::DirectoryLockPath(directory), exclusive), Place);
    }
    for (const std::string& directory : moreDirectories)
        base::CheckDos(locks.Add(host::DirectoryLockPath(directory), exclusive), Place);
    const std::string held = locks.Take(waitSeconds, waiting);
    if (!held.empty())
        throw base::RunStop{base::ExitTryAgain, "", "the board is in use: " + held + "; nothing touched"};
}

std::vector<std::string> RecoverInterruptedRun(const std::string& runFiles, bool dryRun) {
    constexpr const char* Place = "RecoverInterruptedRun";
    std::vector<std::string> notes;
    if (runFiles.empty()) return notes;
    const std::string journalPath = host::JournalPath(runFiles);
    host::FoundJournal journal = host::LookForJournal(journalPath);
    if (!journal.present) {
        // A run that could not keep its journal changes nothing: it says so before the pass.
        if (!dryRun) {
            base::DosResult writable = host::CheckReplaceableHostFile(std::move(journal.place), journalPath);
            if (writable.Failed())
                writable.note = "the commit journal: " + writable.note + "; nothing was done";
            base::CheckDos(writable, Place);
        }
        return notes;
    }
    if (journal.refused.Failed()) throw base::RunStop{journal.refused.code, "", journal.refused.note};
    if (dryRun) {
        notes.push_back("an earlier run was interrupted between its renames (its journal is " +
                        host::ShownPath(journalPath) +
                        "); a run puts its set back first, and the dry run left it alone");
        return notes;
    }
    base::CheckDos(host::RepairFromJournal(journalPath, journal, notes), Place);
    return notes;
}

}  // namespace app
