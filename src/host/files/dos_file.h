#pragma once
// DOS-style file services over POSIX descriptors. Every operation returns 0 or a DOS error
// number (host/files/dos_error.h) and notes a failure in words (host/files/file_failure.h); none of
// them throws or ends the run, the caller decides.
//
// Existing files are always opened for reading and writing, as the old program did, so a
// read-only file (no write permission bit for anybody, root included, or a refused open)
// cannot be opened and counts as missing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

class DosFile {
  public:
    DosFile() = default;
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;
    ~DosFile();

    // Opens an existing file (path in DOS style) for reading and writing.
    int OpenExisting(const std::string& dosPath);
    // Opens an existing file that is only read (IMAIL.AR): a file the user may read but not
    // write opens. A directory is refused with 5.
    int OpenForReading(const std::string& dosPath);
    // Opens an existing file that is to be replaced, not written in place, for reading only:
    // a running executable cannot be opened for writing. Refused as OpenExisting refuses a
    // read-only file or a directory, with 5.
    int OpenToReplace(const std::string& dosPath);
    // The same for a host path (the program's own file), which is never read as a DOS path.
    int OpenHostToReplace(const std::string& hostPath);
    // Reads exactly size bytes; a shorter read is error 100.
    int ReadExact(void* data, size_t size);
    // Reads whatever is left of the file.
    int ReadRest(std::vector<uint8_t>& out);
    int Close();

    // The host path of the last open, for messages.
    const std::string& HostPath() const { return hostPath_; }

  private:
    enum class Use { ReadWrite, Replace, Read };
    int Open(const std::string& hostPath, Use use);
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
    int Next(uint8_t* record, bool& atEnd);

  private:
    int Fill();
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

}  // namespace host
