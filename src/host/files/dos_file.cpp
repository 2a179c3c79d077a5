#include "host/files/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/files/board_locks.h"
#include "host/files/dos_error.h"
#include "host/files/dos_path.h"
#include "host/files/file_failure.h"
#include "host/system/io_loops.h"
#include "host/system/system_calls.h"

namespace host {
namespace {

constexpr size_t ReaderBufferSize = 1 << 16;

FileIdentity IdentityFrom(const struct stat& st) {
    return {S_ISREG(st.st_mode),
            static_cast<uint64_t>(st.st_dev),
            static_cast<uint64_t>(st.st_ino),
            static_cast<uint64_t>(st.st_size),
            static_cast<int64_t>(st.st_ctim.tv_sec),
            static_cast<int64_t>(st.st_ctim.tv_nsec)};
}

}  // namespace

bool HasNoWriteBits(unsigned mode) {
    return (mode & 0222) == 0;
}

DosFile::~DosFile() {
    if (fd_ >= 0) System().Close(fd_);
}

base::DosResult DosFile::Open(const std::string& hostPath, Use use) {
    if (fd_ >= 0) (void)Close();
    hostPath_ = hostPath;
    const char* verb = use == Use::Replace ? "replace" : "open";
    if (hostPath_.empty()) {
        return FileFailureText(DosFileNotFound, "cannot open a file without a name: the path is empty");
    }
    struct stat st;
    if (System().Stat(hostPath_.c_str(), &st) != 0) return CallFailure(FileOp::Open, verb, hostPath_, errno);
    if (S_ISDIR(st.st_mode)) return FileFailure(DosAccessDenied, verb, hostPath_, "a directory");
    if (use != Use::Read && HasNoWriteBits(st.st_mode))
        return FileFailure(DosAccessDenied, verb, hostPath_, "read-only (no write permission bits)");
    // Opened for reading only, a file to be replaced must still be one the system would let
    // us write.
    if (use == Use::Replace && System().Access(hostPath_.c_str(), W_OK) != 0)
        return FileFailureErrno(DosAccessDenied, verb, hostPath_, errno);
    const int fd =
        System().Open(hostPath_.c_str(), (use == Use::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC, 0);
    if (fd < 0) return CallFailure(FileOp::Open, verb, hostPath_, errno);
    fd_ = fd;
    return {};
}

base::DosResult DosFile::OpenExisting(const std::string& dosPath) {
    return Open(ResolveDosPath(dosPath), Use::ReadWrite);
}

base::DosResult DosFile::OpenToReplace(const std::string& dosPath) {
    return Open(ResolveDosPath(dosPath), Use::Replace);
}

base::DosResult DosFile::OpenHostToReplace(const std::string& hostPath) {
    return Open(hostPath, Use::Replace);
}

base::DosResult DosFile::OpenForReading(const std::string& dosPath) {
    return Open(ResolveDosPath(dosPath), Use::Read);
}

base::DosResult DosFile::ReadExact(void* data, size_t size) {
    const IoCount got = ReadAtLeast(fd_, data, size, size);
    if (got.bytes == size) return {};
    if (got.err != 0) return CallFailure(FileOp::Read, "read", hostPath_, got.err);
    return FileFailureText(DosReadFault, ShownPath(hostPath_) + " is too short: it ends after " +
                                             WithThousands(got.bytes) + " bytes, " + WithThousands(size) +
                                             " are needed");
}

base::DosResult DosFile::ReadRest(std::vector<uint8_t>& out) {
    uint8_t chunk[ReaderBufferSize];
    for (;;) {
        const IoCount got = ReadAtLeast(fd_, chunk, 1, sizeof chunk);
        if (got.err != 0) return CallFailure(FileOp::Read, "read", hostPath_, got.err);
        if (got.bytes == 0) return {};
        out.insert(out.end(), chunk, chunk + got.bytes);
    }
}

base::DosResult DosFile::Close() {
    if (fd_ < 0) return {};
    const int fd = fd_;
    fd_ = -1;
    if (System().Close(fd) == 0) return {};
    return CallFailure(FileOp::Other, "close", hostPath_, errno);
}

RecordReader::RecordReader(DosFile& file, size_t recordSize)
    : file_(file), recordSize_(recordSize), buffer_(ReaderBufferSize + recordSize) {}

base::DosResult RecordReader::Fill() {
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (!eof_ && end_ < recordSize_) {
        const size_t least = recordSize_ - end_;
        const IoCount got = ReadAtLeast(file_.fd_, buffer_.data() + end_, least, buffer_.size() - end_);
        end_ += got.bytes;
        if (got.err != 0) return CallFailure(FileOp::Read, "read", file_.hostPath_, got.err);
        if (got.bytes < least) eof_ = true;
    }
    return {};
}

base::DosResult RecordReader::Next(uint8_t* record, bool& atEnd) {
    if (end_ - begin_ < recordSize_) {
        if (base::DosResult filled = Fill(); filled.Failed()) return filled;
    }
    atEnd = (end_ == begin_);
    if (atEnd) return {};
    if (end_ - begin_ < recordSize_) {
        return FileFailureText(DosReadFault, ShownPath(file_.hostPath_) +
                                                 " ends in the middle of a record (byte " +
                                                 WithThousands(recordsRead_ * recordSize_) + " of " +
                                                 std::to_string(recordSize_) + "-byte records)");
    }
    std::memcpy(record, buffer_.data() + begin_, recordSize_);
    begin_ += recordSize_;
    ++recordsRead_;
    return {};
}

std::string DosFile::WaitForSharedLock(int waitSeconds) {
    if (fd_ < 0 || WaitForFlock(fd_, false, waitSeconds)) return {};
    struct stat st;
    if (::fstat(fd_, &st) != 0) return ShownPath(hostPath_) + " is locked";
    return LockedLine(hostPath_, st.st_dev, st.st_ino, waitSeconds);
}

std::optional<FileIdentity> DosFile::Identity() const {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return std::nullopt;
    return IdentityFrom(st);
}

std::optional<FileIdentity> IdentityOf(const std::string& hostPath) {
    struct stat st;
    if (hostPath.empty() || System().Stat(hostPath.c_str(), &st) != 0) return std::nullopt;
    return IdentityFrom(st);
}

std::optional<uint64_t> DosFileSize(const std::string& dosPath) {
    const std::string path = ResolveDosPath(dosPath);
    struct stat st;
    if (path.empty() || System().Stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

}  // namespace host
