#pragma once
// SPDX-License-Identifier: MIT
// Files replaced as one set: every new file is complete, flushed and closed
// (ReplacingFile::Finish) before the first rename; before it, a hard link to each old file
// that will be replaced is taken beside it (TARGET.keelswap-RANDOM.old), under a name that
// the set's journal (host/files/commit_journal.h, beside the program file) recorded before
// the link was made; then the files are renamed
// into place one after another, the directories flushed, the links removed and the journal
// last. A rename that fails puts the files renamed before it back from their links, so the
// set changes as a whole or not at all. The terminating signals are held from the first
// link to the journal's removal: one that comes before the first rename leaves every output
// as it was (Outcome::signal), one after it waits until the set is in place. Only a crash
// (kill -9, a power cut) between two renames leaves links and the journal behind; the next
// run of the same user that holds the board's locks puts the old files back from the
// journal (RepairFromJournal) before it starts, and nothing else.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/dos_result.h"
#include "host/files/commit_journal.h"
#include "host/files/replacing_file.h"

namespace host {

class ReplacementSet {
  public:
    struct Entry {
        std::unique_ptr<ReplacingFile> file;  // finished, not yet installed
        std::string name;                     // for messages: "MESSAGES.RA"
        const char* place;                    // the step a failure is reported at
        std::string oldLink;                  // the link to the old file while the set is put in place
        std::string keptLink;                 // with Commit(true): the link that keeps the old file
    };

    // Takes a replacement after its Finish.
    void Add(std::unique_ptr<ReplacingFile> file, std::string name, const char* place);

    // The journal of this set's commit (host/files/commit_journal.h, beside the program
    // file); a set without one (a test's run without a program file of its own) keeps none.
    void JournalAt(std::string journalPath) { journal_ = std::move(journalPath); }

    struct Outcome {
        base::DosResult result;  // done, or the failure (with its words)
        const char* place = "";  // the failed entry's place ("" after the set is in place)
        // A terminating signal that came before the first rename: nothing changed, every
        // temporary file and link is gone, and the caller ends the run by it.
        int signal = 0;
    };
    // Puts every changed entry in place, as above. With keep, a second link to each old file
    // that will be replaced (TARGET.keelswap-RANDOM.bak, KeptKind) is made with the first ones
    // and stays once the set is in place (Entry::keptLink; empty for an entry that replaced no
    // old file or did not change); a failure removes it with the others.
    Outcome Commit(bool keep = false);

    const std::vector<Entry>& Entries() const { return entries_; }
    // Whether an entry changes (or changed) its target.
    bool AnyChanged() const;

  private:
    // Puts entries [0, count) back from their links; true for each that stays new.
    std::vector<bool> PutBack(size_t count);
    void DropLinks();
    // Links, journal and temporary files removed; outcome returned.
    Outcome Abandon(Outcome outcome);
    // The journal's record of the changed entries, with the names their links will have.
    std::vector<JournalEntry> JournalEntries(const std::vector<std::string>& oldNames,
                                             const std::vector<std::string>& keptNames) const;
    std::vector<Entry> entries_;
    std::string journal_;
};

}  // namespace host
