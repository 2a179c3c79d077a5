#pragma once
// Crash-safe replacement of a file. A target that is a symbolic link is followed to the file
// it finally names, so the link stays. The new content is written to a temporary file made
// exclusively in the target's own directory; Commit flushes it to disk, gives it the old
// file's owner, group and permission bits, renames it over the target and flushes the
// directory. Until then the old file is untouched, and a failure, an Abort or the destructor
// removes the temporary file. A terminating signal removes it too (RemovePendingTempFiles),
// and the temporary files of killed runs go at the next replacement of the same target
// (host/temp_names.h). A replaced file is a new file: another hard link to the old one keeps
// the old bytes.
//
// Every call returns 0 or a DOS error number, and notes a failure in words
// (host/files/file_failure.h); the first failure sticks.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/files/dos_error.h"

namespace host {

class ReplacingFile {
  public:
    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile();

    // Prepares the replacement of the file at dosPath (or its creation). A read-only
    // existing target is refused with 5, a missing directory with 3, before anything is
    // written.
    int Begin(const std::string& dosPath);
    // The same for a host path (the program's own file), which is never read as a DOS path.
    int BeginHostPath(const std::string& hostPath);
    int Write(const void* data, size_t size);
    int Commit();
    void Abort();

    // Makes the checks of BeginHostPath and no file: a read-only or unwritable target, a
    // missing directory, a directory in which no file may be made or renamed.
    int Check(const std::string& hostPath);

  private:
    // The target's checks shared by Begin and Check; sets target_ and what the new file keeps.
    int Inspect(const std::string& hostPath);
    int BeginAt(const std::string& hostPath);
    int FlushBuffer();
    int Fail(int error);
    // Fails noting "cannot VERB TARGET: REASON".
    int Fail(int error, std::string_view verb, std::string_view reason);
    // Fails with the errno of the call that just failed.
    int FailErrno(FileOp op, std::string_view verb);
    int fd_ = -1;
    int error_ = 0;
    unsigned mode_ = 0666;
    bool hasOwner_ = false;  // an old file was there: its owner and group are kept
    uid_t owner_ = 0;
    gid_t group_ = 0;
    std::string target_;
    std::string temp_;
    std::vector<uint8_t> buffer_;
};

// Replaces (or creates) the file at dosPath with exactly these bytes, as above.
int ReplaceWholeFile(const std::string& dosPath, const void* data, size_t size);
// The same for a host path.
int ReplaceWholeHostFile(const std::string& hostPath, const void* data, size_t size);
// Whether the file at dosPath could be replaced (or created), as ReplacingFile::Check,
// with its note; nothing is created.
int CheckReplaceable(const std::string& dosPath);
// The same for a host path.
int CheckReplaceableHostFile(const std::string& hostPath);

// Unlinks every temporary file that a ReplacingFile still holds. Async-signal-safe.
void RemovePendingTempFiles();
// For a run without a terminal session: SIGTERM, SIGHUP, SIGINT and SIGQUIT remove the
// temporary files and end the program with exit code 128 + the signal's number.
void RemoveTempFilesOnTerminatingSignals();

}  // namespace host
