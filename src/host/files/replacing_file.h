#pragma once
// SPDX-License-Identifier: MIT
// Crash-safe replacement of a file. The target is reached through the trusted walk
// (host/files/trusted_walk.h): a link is followed under its rule to the file it finally
// names, so the link stays, and everything after the walk is done through the descriptor of
// the final directory. The target must be a regular file (or not there yet). The new
// content is written to a temporary file in that directory, made without a name (O_TMPFILE),
// locked (flock) and only then named (linkat), so that no other run can take it for stale;
// where the file system cannot make unnamed files it is made under its name and locked at
// once. Terminating signals wait while it is made and registered. Commit flushes it to disk,
// gives it the old file's owner, group and permission bits (a new file that another user's
// link leads to is given to that user, the directory's owner; where that fails, the
// replacement stops with 5 before the rename, the same answer on every run), closes the
// written descriptor (its error is the save's), renames it over the target (renameat), lets
// go of the lock, which a second descriptor held until then, and flushes the directory.
// Until then the old file is untouched, and a failure, an Abort or the destructor removes
// the temporary file. A terminating signal removes it too (RemovePendingTempFiles), and the
// temporary files of killed runs go at the next replacement of the same target
// (host/files/temp_names.h). A replaced file is a new file: another hard link to the old one
// keeps the old bytes.
//
// Every call returns a base::DosResult: done, or a DOS error number with what failed in
// words; the first failure sticks.
//
// A new file whose bytes equal the old file's does not replace it: Commit (Finish) then
// drops the temporary file and the old one keeps its inode and times (Changed() is false);
// unless GiveOwnerAndMode asked for another owner, group or mode than the old file has.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/dos_result.h"
#include "host/files/dos_error.h"
#include "host/files/dos_file.h"
#include "host/files/temp_names.h"
#include "host/files/trusted_walk.h"
#include "host/system/block_buffer.h"

namespace host {

class ReplacingFile {
  public:
    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile();

    // Prepares the replacement of the file at dosPath (or its creation). A read-only
    // existing target, or one of another user in a sticky directory not the running user's,
    // is refused with 5, a missing directory with 3, before anything is written.
    base::DosResult Begin(const std::string& dosPath);
    // The same, where the run's load read the old file through loaded (taken over): when the
    // look at the target shows the file that descriptor saw (its device, inode, size and
    // modification and change times), the old bytes are read again through it rather than by
    // opening the name again; otherwise the old file is opened as above and loaded closed.
    base::DosResult Begin(const std::string& dosPath, LoadedFile&& loaded);
    // The same for a host path (the program's own file), which is never read as a DOS path.
    base::DosResult BeginHostPath(const std::string& hostPath);
    // Writes go out in whole 64 KiB blocks (host/system/block_buffer.h).
    base::DosResult Write(const void* data, size_t size);
    // The same for bytes made in place: at least size free bytes, then Took of those made.
    char* Room(size_t size) {
        room_ = buffer_.Room(size);
        return room_;
    }
    base::DosResult Took(size_t size) {
        if (error_.Failed()) return error_;
        if (!fd_.Valid()) return NotBegun("write");
        CompareWithOld(room_, size);
        const BlockBuffer::Sent sent = buffer_.Took(fd_.Get(), size);
        return sent.ok ? base::DosResult{} : Written(sent);
    }
    // Finish, Install and FlushDirectory in one.
    base::DosResult Commit();
    void Abort();

    // The steps of Commit, for a set of files put in place together (host/files/
    // replacement_set.h). Finish makes the temporary file complete: written, flushed to disk,
    // the old owner and mode given, its written descriptor closed; a new file of the old bytes is dropped
    // there (Changed() false). Install renames it over the target; FlushDirectory flushes the target's
    // directory.
    base::DosResult Finish();
    base::DosResult Install();
    base::DosResult FlushDirectory();
    // After Finish: whether the target changes (false for the old file's bytes).
    bool Changed() const { return changed_; }
    // After Finish of a changed file: the new file's device and inode.
    dev_t NewDevice() const { return newDev_; }
    ino_t NewInode() const { return newIno_; }
    // The temporary file's name beside the target, while there is one.
    const std::string& TempName() const { return temp_; }
    // After Install: whether the target was replaced (or created).
    bool Replaced() const { return replaced_; }
    // The final file's path, for messages.
    const std::string& Target() const { return target_; }
    // The final directory, held open, and the name in it.
    const FilePlace& Place() const { return place_; }
    // Whether a file stood at the target when Begin looked.
    bool HadOldFile() const { return place_.exists; }
    // After Begin: the status of the target's directory (Place().dir), as Begin saw it.
    const struct stat& DirectorySeen() const { return dirSt_; }
    // After Begin: the new file gets this owner, group and mode instead of the old file's (a
    // kept file put back).
    void GiveOwnerAndMode(uid_t owner, gid_t group, unsigned mode) {
        owner_ = owner;
        group_ = group;
        mode_ = mode & 07777;
        givenOwner_ = true;
    }

    // Makes the checks of Begin and no file: a refused link, a target that is not a regular
    // file, a read-only or unwritable target, a missing directory, a directory in which no
    // file may be made or renamed (a sticky one for another user's file among them).
    base::DosResult Check(const std::string& path, PathStyle style);
    // The same for the place that the caller's walk of the host path found (taken over).
    base::DosResult Check(FilePlace&& walked, const std::string& path);

  private:
    // The target's checks shared by Begin and Check; sets place_, target_ and what the new
    // file keeps.
    base::DosResult Inspect(const std::string& path, PathStyle style);
    // Inspect's checks from the place walked, given_ and target_ set.
    base::DosResult InspectPlace();
    // The checks of Check after the inspection.
    base::DosResult CheckDirectory();
    base::DosResult BeginAt(const std::string& path, PathStyle style, LoadedFile&& loaded);
    // Makes, locks and names the temporary file, registered for removal.
    base::DosResult MakeTempFile(const SiblingNameTest& tempNames);
    // The outcome of a write out of the buffer, failing the replacement where it failed.
    base::DosResult Written(BlockBuffer::Sent sent);
    // Compares the new bytes with the old file's as they come; the first difference, or an
    // old file that cannot be read, ends it (the file then changes).
    void CompareWithOld(const char* data, size_t size);
    // After the last byte: whether the old file ended there too.
    bool OldFileEndsHere();
    // Removes what was begun and keeps the failure, which every later call returns.
    base::DosResult Fail(base::DosResult failure);
    // Fails with "cannot VERB TARGET: REASON".
    base::DosResult Fail(int code, std::string_view verb, std::string_view reason);
    // The refusal of a Write or Commit without a begun replacement: 5, in words.
    base::DosResult NotBegun(std::string_view verb) const;
    // Fails with the errno of the call that just failed.
    base::DosResult FailErrno(FileOp op, std::string_view verb);
    FilePlace place_;
    FileDescriptor fd_;    // the temporary file, written until Finish
    FileDescriptor lock_;  // the same open file, holding its lock until the rename
    base::DosResult error_;
    unsigned mode_ = 0666;
    bool hasOwner_ = false;    // owner_ and group_ are given to the new file (the old file's)
    bool givenOwner_ = false;  // GiveOwnerAndMode: these are kept, whether or not a file was there
    uid_t owner_ = 0;
    gid_t group_ = 0;
    std::string target_;  // the final file's path, for messages
    std::string given_;   // the path as given (a link's, where one leads to target_)
    dev_t newDev_ = 0;    // after Finish: the new file
    ino_t newIno_ = 0;
    struct stat dirSt_ {};  // the directory of place_
    std::string temp_;      // the temporary file's name in place_.dir
    BlockBuffer buffer_;
    char* room_ = nullptr;  // the bytes last given by Room
    FileDescriptor old_;    // the old file, read along while the new bytes are the same
    off_t oldRead_ = 0;     // where in it the next read begins
    std::vector<char> oldBytes_;
    size_t oldAt_ = 0, oldEnd_ = 0;  // oldBytes_ still to compare
    bool changed_ = false;
    bool replaced_ = false;
};

// Replaces (or creates) the file at dosPath with exactly these bytes, as above.
base::DosResult ReplaceWholeFile(const std::string& dosPath, const void* data, size_t size);
// The same for a host path.
base::DosResult ReplaceWholeHostFile(const std::string& hostPath, const void* data, size_t size);
// Whether the file at dosPath could be replaced (or created), as ReplacingFile::Check,
// with its note; nothing is created.
base::DosResult CheckReplaceable(const std::string& dosPath);
// The same for a host path.
base::DosResult CheckReplaceableHostFile(const std::string& hostPath);
// The same for the place that the caller's walk of hostPath found (taken over): no second walk.
base::DosResult CheckReplaceableHostFile(FilePlace&& walked, const std::string& hostPath);

// Unlinks every temporary file that a ReplacingFile still holds. Async-signal-safe.
void RemovePendingTempFiles();
// How many there are (for the tests: the list has no fixed size).
size_t PendingTempFileCount();
// Registers RemovePendingTempFiles with the terminating signals' clean-ups
// (host/system/signals.h): SIGTERM, SIGHUP, SIGINT and SIGQUIT remove the temporary files on
// their way out.
void RemoveTempFilesOnTerminatingSignals();

}  // namespace host
