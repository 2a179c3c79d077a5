#pragma once
// SPDX-License-Identifier: MIT
// Files replaced as one set: every new file is complete and flushed (ReplacingFile::Finish)
// before the first rename; before it, a hard link to each old file that will be replaced is
// taken beside it (TARGET.keelswap-RANDOM.old); then the files are renamed into place one after
// another, and the directories flushed at the end. A rename that fails puts the files renamed
// before it back from their links, so the set changes as a whole or not at all. Only a crash
// between two renames leaves links behind; the next run that holds the board's locks finds
// them (RecoverInterruptedSet) and puts the old files back before it starts.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/dos_result.h"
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

    struct Outcome {
        base::DosResult result;  // done, or the failure (with its words)
        const char* place = "";  // the failed entry's place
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
    std::vector<Entry> entries_;
};

// A hard link beside the file at place to it, under a fresh name of the given kind
// (host/files/temp_names.h); the name, or the empty text when no link could be made (errno
// set).
std::string LinkBeside(const FilePlace& place, std::string_view kind);

// Puts back the old files of a set that a crashed run left between two renames: each
// "TARGET.keelswap-RANDOM.old" beside target (a DOS path) whose file target no longer is goes back over
// target; one that target still is, is removed. Only called under the board's locks, which no
// other run holds while links exist. True when an old file was put back.
bool RecoverInterruptedSet(const std::string& target);

}  // namespace host
