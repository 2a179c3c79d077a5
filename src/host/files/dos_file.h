#pragma once
// DOS-style file services over POSIX descriptors. Every operation returns a base::DosResult:
// done, or a DOS error number (host/files/dos_error.h) with what failed in words; none of them
// throws or ends the run, the caller decides.
//
// Existing files are always opened for reading and writing, as the old program did, so a
// read-only file (no write permission bit for anybody, root included, or a refused open)
// cannot be opened and counts as missing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/dos_result.h"

namespace host {

// What tells one state of a file from another: a file put in its place has another device or
// inode, one written to another size or change time.
struct FileIdentity {
    bool regular = false;
    uint64_t device = 0, inode = 0, size = 0;
    int64_t changedSeconds = 0, changedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

class DosFile {
  public:
    DosFile() = default;
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;
    ~DosFile();

    // Opens an existing file (path in DOS style) for reading and writing.
    base::DosResult OpenExisting(const std::string& dosPath);
    // Opens an existing file that is only read (IMAIL.AR): a file the user may read but not
    // write opens. A directory is refused with 5.
    base::DosResult OpenForReading(const std::string& dosPath);
    // Opens an existing file that is to be replaced, not written in place, for reading only:
    // a running executable cannot be opened for writing. Refused as OpenExisting refuses a
    // read-only file or a directory, with 5.
    base::DosResult OpenToReplace(const std::string& dosPath);
    // The same for a host path (the program's own file), which is never read as a DOS path.
    base::DosResult OpenHostToReplace(const std::string& hostPath);
    // Reads exactly size bytes; a shorter read is error 100.
    base::DosResult ReadExact(void* data, size_t size);
    // Reads whatever is left of the file.
    base::DosResult ReadRest(std::vector<uint8_t>& out);
    base::DosResult Close();

    // Waits up to waitSeconds for a shared flock on the open file (a script that holds it
    // exclusive while it changes the file is waited for). Empty once it is held; otherwise
    // the line that names the file and its holder.
    std::string WaitForSharedLock(int waitSeconds);
    // The identity of the open file; nothing when none is open or the system cannot tell.
    std::optional<FileIdentity> Identity() const;

    // The host path of the last open, for messages.
    const std::string& HostPath() const { return hostPath_; }

  private:
    enum class Use { ReadWrite, Replace, Read };
    base::DosResult Open(const std::string& hostPath, Use use);
    int fd_ = -1;
    std::string hostPath_;
    friend class RecordReader;
};

// Reads a file of fixed-size records front to back through a large buffer.
class RecordReader {
  public:
    RecordReader(DosFile& file, size_t recordSize);
    // Sets atEnd when the file has no byte left; otherwise reads one whole record, a
    // record cut short by the end of the file being error 100.
    base::DosResult Next(uint8_t* record, bool& atEnd);

  private:
    base::DosResult Fill();
    DosFile& file_;
    size_t recordSize_;
    std::vector<uint8_t> buffer_;
    size_t begin_ = 0;
    size_t end_ = 0;
    bool eof_ = false;
    uint64_t recordsRead_ = 0;
};

// True when no write permission bit is set (the DOS read-only attribute).
bool HasNoWriteBits(unsigned mode);

// The identity of the file that a host path names now; nothing when there is none.
std::optional<FileIdentity> IdentityOf(const std::string& hostPath);

// The size in bytes of the file at dosPath, or nothing when there is none.
std::optional<uint64_t> DosFileSize(const std::string& dosPath);

}  // namespace host
