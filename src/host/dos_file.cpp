/*
 * Opens an existing file by its DOS path and reads it in exact sizes, to the end, or record by
 * record, turning failures into DOS error numbers. Open resolves the path to a host path, checks
 * it and keeps the descriptor in fd_. A RecordReader borrows that descriptor, so its DosFile must
 * outlive it and stay open. Both move the same file offset: bytes a reader has buffered are gone
 * for a later ReadExact or ReadRest.
 */
#include "host/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/dos_error.h"
#include "host/dos_path.h"

namespace host {
namespace {

constexpr size_t ReaderBufferSize = 1 << 16;

ssize_t ReadSome(int fd, void* data, size_t size) {
    ssize_t n;
    do {
        n = ::read(fd, data, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

}  // namespace

bool HasNoWriteBits(unsigned mode) {
    return (mode & 0222) == 0;
}

DosFile::~DosFile() {
    if (fd_ >= 0) ::close(fd_);
}

int DosFile::Open(const std::string& dosPath, bool readOnly) {
    if (fd_ >= 0) Close();
    hostPath_ = ResolveDosPath(dosPath);
    if (hostPath_.empty()) return DosFileNotFound;
    struct stat st;
    if (::stat(hostPath_.c_str(), &st) != 0) return DosErrorFromErrno(errno, FileOp::Open);
    // The mode bits are tested rather than the caller's rights, so a file of mode 0444 is refused
    // even for root, whom the system would let write.
    if (S_ISDIR(st.st_mode) || HasNoWriteBits(st.st_mode)) return DosAccessDenied;
    // Opened for reading only, the file must still be one the system would let us write.
    if (readOnly && ::access(hostPath_.c_str(), W_OK) != 0) return DosAccessDenied;
    const int fd = ::open(hostPath_.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) return DosErrorFromErrno(errno, FileOp::Open);
    fd_ = fd;
    return DosOk;
}

int DosFile::OpenExisting(const std::string& dosPath) {
    return Open(dosPath, false);
}

int DosFile::OpenToReplace(const std::string& dosPath) {
    return Open(dosPath, true);
}

int DosFile::ReadExact(void* data, size_t size) {
    auto* bytes = static_cast<uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ReadSome(fd_, bytes + done, size - done);
        if (n < 0) return DosErrorFromErrno(errno, FileOp::Read);
        if (n == 0) return DosReadFault;
        done += static_cast<size_t>(n);
    }
    return DosOk;
}

int DosFile::ReadRest(std::vector<uint8_t>& out) {
    uint8_t chunk[ReaderBufferSize];
    for (;;) {
        const ssize_t n = ReadSome(fd_, chunk, sizeof chunk);
        if (n < 0) return DosErrorFromErrno(errno, FileOp::Read);
        if (n == 0) return DosOk;
        out.insert(out.end(), chunk, chunk + n);
    }
}

int DosFile::Close() {
    if (fd_ < 0) return DosOk;
    const int fd = fd_;
    // Forgotten before the close, so that neither a second Close nor the destructor closes the
    // same number again, even when this close fails.
    fd_ = -1;
    return ::close(fd) == 0 ? DosOk : DosErrorFromErrno(errno, FileOp::Other);
}

RecordReader::RecordReader(DosFile& file, size_t recordSize)
    : file_(file), recordSize_(recordSize), buffer_(ReaderBufferSize + recordSize) {}

int RecordReader::Fill() {
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // Reads until one record is whole or the file ends, taking whatever fits: with 128-byte
    // records the buffer holds 65664 bytes, so one read may bring up to 513 records.
    while (!eof_ && end_ < recordSize_) {
        const ssize_t n = ReadSome(file_.fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (n < 0) return DosErrorFromErrno(errno, FileOp::Read);
        if (n == 0) eof_ = true;
        end_ += static_cast<size_t>(n);
    }
    return DosOk;
}

int RecordReader::Next(uint8_t* record, bool& atEnd) {
    if (end_ - begin_ < recordSize_) {
        if (const int err = Fill()) return err;
    }
    atEnd = (end_ == begin_);
    if (atEnd) return DosOk;
    // Fill stops short of a record only at the end of the file, so what is left here is a record
    // cut off.
    if (end_ - begin_ < recordSize_) return DosReadFault;
    std::memcpy(record, buffer_.data() + begin_, recordSize_);
    begin_ += recordSize_;
    return DosOk;
}

}  // namespace host
