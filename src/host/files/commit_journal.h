#pragma once
// SPDX-License-Identifier: MIT
// The journal of a set of outputs being put in place (host/files/replacement_set.h): the one
// record of what a commit has in flight, and the only thing the repair of an interrupted set
// acts on. It lies beside the program file (PROGRAM.journal), is written before the first
// rename of a set (a temporary file, flushed, renamed, its directory flushed: the journal
// is there whole or not at all) and removed last, after the links. For each output it holds
// the directory's path and identity (device, inode), the target's name, the names of the
// links taken to the old file (for the roll-back, and the one a --backups run keeps), and
// the device and inode of the old and of the new file.
//
// A journal is its maker's: a regular file of the run's user, mode 0600, one name, not a
// link. A run that finds one of anyone else (root's too), one that cannot be read as a
// journal, a link, a file of more names or of another mode stops with 5 and names it and
// its owner: only that user's next run may act on it, and nobody deletes it. A run of the
// journal's user puts that run's old set back (RepairFromJournal), under the board's locks,
// acting only on what matches the record: the directory of the recorded identity (one the
// run's walks have reached already, SharedWalks::DirectoryOf, or else the recorded path walked
// to again), the link there of the recorded old file, the target the recorded new (or old)
// file, never a link. Every other name beside an output, whatever it looks like, is left alone. No journal
// means nothing to repair.

#include <sys/types.h>

#include <string>
#include <vector>

#include "base/dos_result.h"
#include "host/files/trusted_walk.h"

namespace host {

// What the journal records of one output.
struct JournalEntry {
    std::string directory;  // its host path, absolute
    dev_t dirDevice = 0;
    ino_t dirInode = 0;
    std::string target;    // the name in it
    std::string oldLink;   // the roll-back link to the old file; "" where there was none
    std::string keptLink;  // the link that --backups keeps; "" where none is made
    dev_t oldDevice = 0;   // the old file, where there was one
    ino_t oldInode = 0;
    dev_t newDevice = 0;  // the new file
    ino_t newInode = 0;
};

// PROGRAM.journal for the program file's host path.
std::string JournalPath(const std::string& programHostPath);

// Writes the journal at journalPath as above.
base::DosResult WriteJournal(const std::string& journalPath, const std::vector<JournalEntry>& entries);
// Removes the journal that WriteJournal made (after every link of its set is gone).
void RemoveJournal(const std::string& journalPath);

// What a run found of a journal.
struct FoundJournal {
    bool present = false;
    base::DosResult refused;  // 5 with the words: not one a run of this user may act on
    std::vector<JournalEntry> entries;
    FilePlace place;  // where the walk found none, for the check that one can be made there
};
FoundJournal LookForJournal(const std::string& journalPath);

// Puts the set of an interrupted commit back as its journal records it (found by
// LookForJournal, not refused), then removes the journal. Each output put back adds a line
// to notes. Repeated after a failure, it goes on where it stopped (an entry whose link is
// gone is done).
base::DosResult RepairFromJournal(const std::string& journalPath, const FoundJournal& journal,
                                  std::vector<std::string>& notes);

}  // namespace host
