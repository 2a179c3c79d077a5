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
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/dos_result.h"
#include "host/files/read_ahead.h"

namespace host {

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

    // The host path of the last open, for messages.
    const std::string& HostPath() const { return hostPath_; }

  private:
    enum class Use { ReadWrite, Replace, Read };
    base::DosResult Open(const std::string& hostPath, Use use);
    int fd_ = -1;
    std::string hostPath_;
    friend class RecordReader;
};

// Reads a file of fixed-size records front to back through a large buffer. With a read
// ahead, a regular file is read on a second thread one buffer ahead of the records in use
// (host/files/read_ahead.h): the same reads, records and errors, the reading done while the
// caller works; the file then stays open while the reader lives, and a failure, once
// reported, is reported again by every later call.
class RecordReader {
  public:
    enum class Ahead { No, OnSecondThread };
    RecordReader(DosFile& file, size_t recordSize, Ahead ahead = Ahead::No);
    ~RecordReader();
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;
    // Sets atEnd when the file has no byte left; otherwise reads one whole record, a
    // record cut short by the end of the file being error 100.
    base::DosResult Next(uint8_t* record, bool& atEnd);
    // The same without the copy: record points at the next record inside the buffer, valid
    // until the next call, or is null at the end of the file.
    // For a file read as a stream of bytes (records of one byte): bytes points at the next
    // got bytes, at most most of them (1 to 64 KiB), valid until the next call; got is 0 at
    // the end of the file.
    base::DosResult NextBytes(size_t most, const uint8_t*& bytes, size_t& got);
    base::DosResult NextInPlace(const uint8_t*& record) {
        if (end_ - begin_ < recordSize_) return NextAfterFill(record);
        record = data_ + begin_;
        begin_ += recordSize_;
        ++recordsRead_;
        return {};
    }

  private:
    base::DosResult Fill();
    base::DosResult NextAfterFill(const uint8_t*& record);
    DosFile& file_;
    size_t recordSize_;
    std::vector<uint8_t> buffer_;  // without a read ahead
    std::unique_ptr<ReadAhead> ahead_;
    base::DosResult failed_;  // with a read ahead: the read that failed
    uint8_t* data_;           // the buffer in use: its bytes begin_ to end_ are still to come
    size_t begin_ = 0;
    size_t end_ = 0;
    bool eof_ = false;
    uint64_t recordsRead_ = 0;
};

// True when no write permission bit is set (the DOS read-only attribute).
bool HasNoWriteBits(unsigned mode);

// The size in bytes of the file at dosPath, or nothing when there is none.
std::optional<uint64_t> DosFileSize(const std::string& dosPath);

}  // namespace host
