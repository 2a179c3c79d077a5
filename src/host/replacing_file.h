#pragma once
// Crash-safe replacement of a file. The new content is written to a temporary file made
// exclusively in the target's own directory; Commit flushes it to disk, gives it the old
// file's permission bits and renames it over the target. Until then the old file is
// untouched, and a failure, an Abort or the destructor removes the temporary file. A
// terminating signal removes it too (RemovePendingTempFiles).
//
// Every call returns 0 or a DOS error number, and notes a failure in words
// (host/file_failure.h); the first failure sticks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos_error.h"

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
    // The checks of Begin, and whether the target's directory takes a new file, with the
    // same error number and failure note as Begin; nothing is created.
    int Check(const std::string& dosPath);
    int Write(const void* data, size_t size);
    int Commit();
    void Abort();

  private:
    // Resolves the target and makes Begin's checks of it and its directory.
    int CheckTarget(const std::string& dosPath);
    int FlushBuffer();
    int Fail(int error);
    // Fails noting "cannot VERB TARGET: REASON".
    int Fail(int error, std::string_view verb, std::string_view reason);
    // Fails with the errno of the call that just failed.
    int FailErrno(FileOp op, std::string_view verb);
    int fd_ = -1;
    int error_ = 0;
    unsigned mode_ = 0666;
    std::string target_;
    std::string temp_;
    std::vector<uint8_t> buffer_;
};

// Replaces (or creates) the file at dosPath with exactly these bytes, as above.
int ReplaceWholeFile(const std::string& dosPath, const void* data, size_t size);

// Whether the file at dosPath could be replaced (or created), as ReplacingFile::Check.
int CheckReplaceable(const std::string& dosPath);

// Unlinks every temporary file that a ReplacingFile still holds. Async-signal-safe.
void RemovePendingTempFiles();
// For a run without a terminal session: SIGTERM, SIGHUP, SIGINT and SIGQUIT remove the
// temporary files and end the program with exit code 128 + the signal's number.
void RemoveTempFilesOnTerminatingSignals();

}  // namespace host
