#include "host/files/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/files/dos_error.h"
#include "host/files/dos_path.h"
#include "host/files/file_failure.h"
#include "host/system/io_loops.h"
#include "host/system/system_calls.h"

namespace host {
namespace {

constexpr size_t ReaderBufferSize = 1 << 16;

}  // namespace

bool HasNoWriteBits(unsigned mode) {
    return (mode & 0222) == 0;
}

DosFile::~DosFile() {
    if (fd_ >= 0) System().Close(fd_);
}

int DosFile::Open(const std::string& hostPath, Use use) {
    if (fd_ >= 0) Close();
    hostPath_ = hostPath;
    const char* verb = use == Use::Replace ? "replace" : "open";
    if (hostPath_.empty()) {
        NoteFileFailureText("cannot open a file without a name: the path is empty");
        return DosFileNotFound;
    }
    struct stat st;
    if (System().Stat(hostPath_.c_str(), &st) != 0) {
        NoteFileFailureErrno(verb, hostPath_, errno);
        return DosErrorFromErrno(errno, FileOp::Open);
    }
    if (S_ISDIR(st.st_mode)) {
        NoteFileFailure(verb, hostPath_, "a directory");
        return DosAccessDenied;
    }
    if (use != Use::Read && HasNoWriteBits(st.st_mode)) {
        NoteFileFailure(verb, hostPath_, "read-only (no write permission bits)");
        return DosAccessDenied;
    }
    // Opened for reading only, a file to be replaced must still be one the system would let
    // us write.
    if (use == Use::Replace && System().Access(hostPath_.c_str(), W_OK) != 0) {
        NoteFileFailureErrno(verb, hostPath_, errno);
        return DosAccessDenied;
    }
    const int fd =
        System().Open(hostPath_.c_str(), (use == Use::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC, 0);
    if (fd < 0) {
        NoteFileFailureErrno(verb, hostPath_, errno);
        return DosErrorFromErrno(errno, FileOp::Open);
    }
    fd_ = fd;
    return DosOk;
}

int DosFile::OpenExisting(const std::string& dosPath) {
    return Open(ResolveDosPath(dosPath), Use::ReadWrite);
}

int DosFile::OpenToReplace(const std::string& dosPath) {
    return Open(ResolveDosPath(dosPath), Use::Replace);
}

int DosFile::OpenHostToReplace(const std::string& hostPath) {
    return Open(hostPath, Use::Replace);
}

int DosFile::OpenForReading(const std::string& dosPath) {
    return Open(ResolveDosPath(dosPath), Use::Read);
}

int DosFile::ReadExact(void* data, size_t size) {
    const IoCount got = ReadAtLeast(fd_, data, size, size);
    if (got.bytes == size) return DosOk;
    if (got.err != 0) {
        NoteFileFailureErrno("read", hostPath_, got.err);
        return DosErrorFromErrno(got.err, FileOp::Read);
    }
    NoteFileFailureText(ShownPath(hostPath_) + " is too short: it ends after " + WithThousands(got.bytes) +
                        " bytes, " + WithThousands(size) + " are needed");
    return DosReadFault;
}

int DosFile::ReadRest(std::vector<uint8_t>& out) {
    uint8_t chunk[ReaderBufferSize];
    for (;;) {
        const IoCount got = ReadAtLeast(fd_, chunk, 1, sizeof chunk);
        if (got.err != 0) {
            NoteFileFailureErrno("read", hostPath_, got.err);
            return DosErrorFromErrno(got.err, FileOp::Read);
        }
        if (got.bytes == 0) return DosOk;
        out.insert(out.end(), chunk, chunk + got.bytes);
    }
}

int DosFile::Close() {
    if (fd_ < 0) return DosOk;
    const int fd = fd_;
    fd_ = -1;
    if (System().Close(fd) == 0) return DosOk;
    NoteFileFailureErrno("close", hostPath_, errno);
    return DosErrorFromErrno(errno, FileOp::Other);
}

RecordReader::RecordReader(DosFile& file, size_t recordSize)
    : file_(file), recordSize_(recordSize), buffer_(ReaderBufferSize + recordSize) {}

int RecordReader::Fill() {
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (!eof_ && end_ < recordSize_) {
        const size_t least = recordSize_ - end_;
        const IoCount got = ReadAtLeast(file_.fd_, buffer_.data() + end_, least, buffer_.size() - end_);
        end_ += got.bytes;
        if (got.err != 0) {
            NoteFileFailureErrno("read", file_.hostPath_, got.err);
            return DosErrorFromErrno(got.err, FileOp::Read);
        }
        if (got.bytes < least) eof_ = true;
    }
    return DosOk;
}

int RecordReader::Next(uint8_t* record, bool& atEnd) {
    if (end_ - begin_ < recordSize_) {
        if (const int err = Fill()) return err;
    }
    atEnd = (end_ == begin_);
    if (atEnd) return DosOk;
    if (end_ - begin_ < recordSize_) {
        NoteFileFailureText(ShownPath(file_.hostPath_) + " ends in the middle of a record (byte " +
                            WithThousands(recordsRead_ * recordSize_) + " of " + std::to_string(recordSize_) +
                            "-byte records)");
        return DosReadFault;
    }
    std::memcpy(record, buffer_.data() + begin_, recordSize_);
    begin_ += recordSize_;
    ++recordsRead_;
    return DosOk;
}

}  // namespace host
