// SPDX-License-Identifier: MIT
#include "host/files/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "host/files/board_locks.h"
#include "host/files/dos_error.h"
#include "host/files/file_failure.h"
#include "host/system/io_loops.h"
#include "host/system/system_calls.h"

namespace host {
namespace {

// Opens, reads and closes existing regular files through POSIX descriptors, and turns each failure
// into a DOS error number with words. An open first walks to a FilePlace, checks the status found
// there, opens the file in the directory the walk reached, and records the descriptor's status,
// size, directory and name. Sequential reads (ReadExact, ReadRest and a RecordReader without a
// read ahead) share the descriptor's position and the count left_, so each goes on where the last
// one stopped; ReadAt touches neither. The directory stays held until Close or KeepOpen, and
// OpenAgain, OpenBeside and IdentityAtItsName work only while it is.
constexpr size_t ReaderBufferSize = 1 << 16;

// The time taken is the inode's change time, not its modification time: a program can set the
// latter back with utimensat, but not the former.
FileIdentity IdentityFrom(const struct stat& st) {
    return {S_ISREG(st.st_mode),
            static_cast<uint64_t>(st.st_dev),
            static_cast<uint64_t>(st.st_ino),
            static_cast<uint64_t>(st.st_size),
            static_cast<int64_t>(st.st_ctim.tv_sec),
            static_cast<int64_t>(st.st_ctim.tv_nsec)};
}

}  // namespace

// 0222 is the write bit of owner, group and others together: 0444 & 0222 is 0, hence read-only,
// while 0464 & 0222 leaves 0020. File type bits in mode fall outside the mask and do no harm.
bool HasNoWriteBits(unsigned mode) {
    return (mode & 0222) == 0;
}

DosFile::~DosFile() = default;

base::DosResult DosFile::Open(const std::string& path, PathStyle style, Use use) {
    // A failure of this close is dropped; a caller that needs to know of it calls Close itself
    // before opening anew.
    if (fd_.Valid()) (void)Close();
    dir_.Reset();
    name_.clear();
    refused_ = false;
    // The path as given names the file in messages until the walk has found the real one;
    // OpenPlace then puts the walked path here.
    hostPath_ = path;
    const char* verb = use == Use::Replace ? "replace" : "open";
    if (path.empty()) {
        return FileFailureText(DosFileNotFound, "cannot open a file without a name: the path is empty");
    }
    FilePlace place;
    if (base::DosResult walked = WalkToPlace(path, style, verb, place); walked.Failed()) {
        refused_ = place.refused;
        return walked;
    }
    return OpenPlace(place, use);
}

// The checks run on the walk's status before anything is opened. The kind of file comes before its
// write bits, so a read-only directory is reported as not a regular file.
base::DosResult DosFile::OpenPlace(FilePlace& place, Use use) {
    const char* verb = use == Use::Replace ? "replace" : "open";
    hostPath_ = place.Path();
    if (!place.exists) return CallFailure(FileOp::Open, verb, hostPath_, ENOENT);
    refused_ = !S_ISREG(place.st.st_mode);
    if (refused_) return NotRegularFile(hostPath_, place.st.st_mode);
    // The bits themselves are asked because the system lets root open a 0444 file for writing;
    // left to the open, the read-only rule would not hold for root.
    if (use != Use::Read && HasNoWriteBits(place.st.st_mode))
        return FileFailure(DosAccessDenied, verb, hostPath_, "read-only (no write permission bits)");
    // Opened for reading only, a file to be replaced must still be one the system would let
    // us write.
    if (use == Use::Replace && System().Faccessat(place.dir.Get(), place.name.c_str(), W_OK, 0) != 0)
        return FileFailureErrno(DosAccessDenied, verb, hostPath_, errno);
    struct stat st;
    const int access = use == Use::ReadWrite ? O_RDWR : O_RDONLY;
    if (base::DosResult opened = OpenRegularFile(place, access, verb, fd_, st); opened.Failed())
        return opened;
    // Only a successful open gets here. The directory and the name are moved out of the caller's
    // place, which must not be used to reach the file afterwards.
    Opened(st, std::move(place.dir), place.dirPath, std::move(place.name));
    return {};
}

// Sets the limit for all later reads: with 1,000 bytes at the open, a file that grows to 1,200 is
// still read only to byte 1,000.
void DosFile::Opened(const struct stat& st, FileDescriptor dir, std::string dirPath, std::string name) {
    size_ = static_cast<uint64_t>(st.st_size);
    left_ = size_;
    opened_ = st;
    dir_ = std::move(dir);
    dirPath_ = std::move(dirPath);
    name_ = std::move(name);
}

// Works from the directory and name that found still holds, so it fails with EBADF once found was
// closed or gave its descriptor away. The new descriptor goes into a local first: when the open
// fails, this object keeps the state it had.
base::DosResult DosFile::OpenAgain(const DosFile& found) {
    const std::string path = found.hostPath_;
    if (!found.dir_.Valid()) return CallFailure(FileOp::Open, "open", path, EBADF);
    FileDescriptor file;
    struct stat st;
    if (base::DosResult opened =
            OpenRegularFileAgain(found.dir_.Get(), found.name_, path, O_RDONLY, "open", file, st);
        opened.Failed())
        return opened;
    if (&found != this) {
        dir_ = found.dir_.Share();
        dirPath_ = found.dirPath_;
        name_ = found.name_;
    }
    fd_ = std::move(file);
    hostPath_ = path;
    refused_ = false;
    size_ = static_cast<uint64_t>(st.st_size);
    left_ = size_;
    opened_ = st;
    return {};
}

base::DosResult DosFile::OpenWalked(FilePlace& place) {
    if (fd_.Valid()) (void)Close();
    // Cleared here because OpenPlace returns for a missing file before it sets the flag, and an
    // earlier refusal would otherwise still show.
    refused_ = false;
    return OpenPlace(place, Use::ReadWrite);
}

base::DosResult DosFile::OpenExisting(const std::string& dosPath) {
    return Open(dosPath, PathStyle::Dos, Use::ReadWrite);
}

base::DosResult DosFile::OpenHostToReplace(const std::string& hostPath) {
    return Open(hostPath, PathStyle::Host, Use::Replace);
}

base::DosResult DosFile::OpenForReading(const std::string& dosPath) {
    return Open(dosPath, PathStyle::Dos, Use::Read);
}

// Cuts room to what is left, then least to room, in that order. With 40 bytes left, a request for
// at least 64 becomes exactly 40 and comes back short with err 0, which callers take for the end
// of the file. Bytes read before an error are counted off left_ too.
DosFile::Got DosFile::ReadSome(void* data, size_t least, size_t room) {
    if (room > left_) room = static_cast<size_t>(left_);
    if (least > room) least = room;
    if (room == 0) return {0, 0};
    const IoCount got = ReadAtLeast(fd_.Get(), data, least, room);
    left_ -= got.bytes;
    return {got.bytes, got.err};
}

// data must be another object than this one, whose own directory is let go before data's is used,
// and data must still hold its directory.
base::DosResult DosFile::OpenBeside(const DosFile& data, const std::string& dosName) {
    if (fd_.Valid()) (void)Close();
    dir_.Reset();
    name_.clear();
    hostPath_ = dosName;
    if (!data.dir_.Valid()) return CallFailure(FileOp::Open, "open", data.hostPath_, EBADF);
    FilePlace place;
    if (base::DosResult walked =
            WalkToPlaceFrom(data.dir_, data.dirPath_, dosName, PathStyle::Dos, "open", place);
        walked.Failed())
        return walked;
    hostPath_ = place.Path();
    if (!place.exists) return CallFailure(FileOp::Open, "open", hostPath_, ENOENT);
    struct stat st;
    if (base::DosResult opened = OpenRegularFile(place, O_RDONLY, "open", fd_, st); opened.Failed())
        return opened;
    // The checks use the status of the descriptor just opened, not the walk's, so they speak of
    // the very file that would be read. The first reason that applies is the one reported.
    std::string why;
    if (!TrustedOwner(st.st_uid) && st.st_uid != data.opened_.st_uid)
        why = "it belongs to " + UserWords(st.st_uid) + ", neither the run's user, root nor the owner of " +
              ShownPath(data.hostPath_);
    else if (st.st_nlink != 1)
        why = "it has " + std::to_string(st.st_nlink) + " hard links; one is wanted";
    else if ((st.st_mode & S_IWOTH) != 0)
        why = "others may write it";
    if (!why.empty()) {
        // The file is already open by now and has to be let go; Opened has not run, so no
        // directory or name is kept either.
        fd_.Reset();
        return FileFailure(DosAccessDenied, "read", hostPath_, why);
    }
    Opened(st, std::move(place.dir), place.dirPath, std::move(place.name));
    return {};
}

// Uses pread, which leaves the descriptor's position alone. With a size of 1,000, a read of 200 at
// offset 900 gets 100 bytes, stops at the recorded size and fails with 100, saying that 1,100 are
// needed.
base::DosResult DosFile::ReadAt(uint64_t offset, void* data, size_t size) {
    auto* bytes = static_cast<uint8_t*>(data);
    size_t got = 0;
    while (got < size && offset + got < size_) {
        // The loop condition keeps offset + got below size_, so the subtraction cannot wrap.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(size - got, size_ - offset - got));
        const ssize_t n = ::pread(fd_.Get(), bytes + got, want, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return CallFailure(FileOp::Read, "read", hostPath_, errno);
        // The file was cut shorter after the open; without this the loop would not end.
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    if (got == size) return {};
    return FileFailureText(DosReadFault, ShownPath(hostPath_) + " is too short: it ends after " +
                                             WithThousands(offset + got) + " bytes, " +
                                             WithThousands(offset + size) + " are needed");
}

base::DosResult DosFile::ReadExact(void* data, size_t size) {
    // With least equal to room, a short count means either an error or the end, and err tells
    // which.
    const Got got = ReadSome(data, size, size);
    if (got.bytes == size) return {};
    if (got.err != 0) return CallFailure(FileOp::Read, "read", hostPath_, got.err);
    return FileFailureText(DosReadFault, ShownPath(hostPath_) + " is too short: it ends after " +
                                             WithThousands(got.bytes) + " bytes, " + WithThousands(size) +
                                             " are needed");
}

// Appends to out without clearing it. Asking for at least one byte takes whatever each read
// yields; after an error, out keeps the chunks of the earlier reads.
base::DosResult DosFile::ReadRest(std::vector<uint8_t>& out) {
    uint8_t chunk[ReaderBufferSize];
    for (;;) {
        const Got got = ReadSome(chunk, 1, sizeof chunk);
        if (got.err != 0) return CallFailure(FileOp::Read, "read", hostPath_, got.err);
        if (got.bytes == 0) return {};
        out.insert(out.end(), chunk, chunk + got.bytes);
    }
}

base::DosResult DosFile::Close() {
    dir_.Reset();
    if (!fd_.Valid()) return {};
    // Released before the close, whatever its result: Linux frees the descriptor number even when
    // close reports an error, and a second close could hit a file opened since.
    const int fd = fd_.Release();
    if (System().Close(fd) == 0) return {};
    return CallFailure(FileOp::Other, "close", hostPath_, errno);
}

LoadedFile DosFile::KeepOpen() {
    dir_.Reset();
    if (!fd_.Valid()) return {};
    return {std::move(fd_), opened_};
}

RecordReader::RecordReader(DosFile& file, size_t recordSize, Ahead ahead)
    : file_(file), recordSize_(recordSize) {
    // A rest shorter than one record can be carried to the front and still leave more than 64 KiB
    // of room. For 1,000-byte records the buffer is 66,536 bytes.
    const size_t size = ReaderBufferSize + recordSize;
    struct stat st;
    if (ahead == Ahead::OnSecondThread && file.fd_.Valid() && System().Fstat(file.fd_.Get(), &st) == 0 &&
        S_ISREG(st.st_mode)) {
        try {
            // The read ahead gets the count of bytes left as it is now, and Fill does not count
            // left_ down for it; the DosFile's own sequential reads must not be mixed with this
            // reader.
            ahead_ = std::make_unique<ReadAhead>(file.fd_.Get(), file.left_, recordSize, size);
        } catch (const std::system_error&) {
            // No second thread to be had: the reads are made here.
        }
    }
    if (!ahead_) buffer_.resize(size);
    data_ = buffer_.data();
}

RecordReader::~RecordReader() = default;

// Brings in more bytes while keeping the unread rest in front of them. For 1,000-byte records a
// full first buffer gives 66 records and a rest of 536; the next fill moves that rest to the front
// and asks for at least 464 bytes, at most 66,000.
base::DosResult RecordReader::Fill() {
    if (ahead_) {
        if (failed_.Failed()) return failed_;
        if (eof_) return {};
        const size_t left = end_ - begin_;
        // The unread rest is handed over and stands at the start of the buffer that comes back,
        // hence left plus the new bytes as its end. Pointers into the former buffer are no longer
        // valid.
        const ReadAhead::Filled filled = ahead_->Next(data_ + begin_, left);
        data_ = filled.data;
        begin_ = 0;
        end_ = left + filled.got.bytes;
        if (filled.got.err != 0) {
            failed_ = CallFailure(FileOp::Read, "read", file_.hostPath_, filled.got.err);
            return failed_;
        }
        eof_ = filled.last;
        return {};
    }
    if (begin_ > 0) {
        // memmove, as the rest and its new place can overlap.
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (!eof_ && end_ < recordSize_) {
        const size_t least = recordSize_ - end_;
        const DosFile::Got got = file_.ReadSome(buffer_.data() + end_, least, buffer_.size() - end_);
        end_ += got.bytes;
        if (got.err != 0) return CallFailure(FileOp::Read, "read", file_.hostPath_, got.err);
        // Short without an error is the end of the file; later calls then read no more, and the
        // caller judges what rest remains.
        if (got.bytes < least) eof_ = true;
    }
    return {};
}

// Runs when less than one record is buffered. After the fill, an empty buffer is the end (null and
// success), a partial record is error 100. A 2,500-byte file of 1,000-byte records gives two
// records, then fails naming byte 2,000.
base::DosResult RecordReader::NextAfterFill(const uint8_t*& record) {
    record = nullptr;
    if (base::DosResult filled = Fill(); filled.Failed()) return filled;
    if (end_ == begin_) return {};
    if (end_ - begin_ < recordSize_) {
        return FileFailureText(DosReadFault, ShownPath(file_.hostPath_) +
                                                 " ends in the middle of a record (byte " +
                                                 WithThousands(recordsRead_ * recordSize_) + " of " +
                                                 std::to_string(recordSize_) + "-byte records)");
    }
    record = data_ + begin_;
    begin_ += recordSize_;
    ++recordsRead_;
    return {};
}

// Without an open file the answer is Held with no words. Otherwise stranger, as the last try left
// it, tells a holder passed over from a wait that ran out.
DosFile::SharedLock DosFile::WaitForSharedLock(int waitSeconds) {
    if (!fd_.Valid()) return {};
    // The file's status, which names it to the holder's lookup and the message, is asked only
    // once the lock is not had at once.
    struct stat st;
    // Remembers a failed fstat as well as a good one, so it is asked at most once; st may be read
    // only after status() gave true.
    std::optional<bool> known;
    const auto status = [&] {
        if (!known) known = System().Fstat(fd_.Get(), &st) == 0;
        return *known;
    };
    // The holder is asked again at each try: a stranger may take the lock when the mail
    // program's script lets it go.
    std::optional<LockHolderFound> stranger;
    const auto passOver = [&](long) {
        if (!status()) return false;
        stranger = FindLockHolder(st.st_dev, st.st_ino);
        // A holder that may be waited for is cleared again, so the wait goes on and a stranger
        // seen at an earlier try is not reported.
        if (stranger && !stranger->StrangerTo(st)) stranger.reset();
        return stranger.has_value();
    };
    if (WaitForFlock(fd_.Get(), false, waitSeconds, passOver)) return {};
    if (stranger) return {SharedLock::Got::PassedOver, stranger->Words()};
    if (!status()) return {SharedLock::Got::NotHad, ShownPath(hostPath_) + " is locked"};
    return {SharedLock::Got::NotHad, LockedLine(hostPath_, st.st_dev, st.st_ino, waitSeconds)};
}

// Asks the system now rather than using the status kept at the open, so a write since then shows
// in size or change time.
std::optional<FileIdentity> DosFile::Identity() const {
    struct stat st;
    if (!fd_.Valid() || System().Fstat(fd_.Get(), &st) != 0) return std::nullopt;
    return IdentityFrom(st);
}

std::optional<FileIdentity> DosFile::IdentityAtItsName() const {
    struct stat st;
    // Not following links means that a link put at the name is described itself, and so differs
    // from the file that was opened.
    if (!dir_.Valid() || System().Fstatat(dir_.Get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return IdentityFrom(st);
}

std::optional<FileIdentity> IdentityOf(const std::string& hostPath) {
    FilePlace place;
    if (hostPath.empty() || WalkToPlace(hostPath, PathStyle::Host, "open", place).Failed() || !place.exists)
        return std::nullopt;
    return IdentityFrom(place.st);
}

// Refills only when the buffer is empty, so a call may give fewer than most bytes before the end
// of the file; only got of 0 with success is the end.
base::DosResult RecordReader::NextBytes(size_t most, const uint8_t*& bytes, size_t& got) {
    got = 0;
    if (end_ == begin_) {
        if (base::DosResult filled = Fill(); filled.Failed()) return filled;
    }
    bytes = data_ + begin_;
    got = std::min(most, end_ - begin_);
    begin_ += got;
    return {};
}

base::DosResult RecordReader::Next(uint8_t* record, bool& atEnd) {
    const uint8_t* next = nullptr;
    base::DosResult result = NextInPlace(next);
    // A null record alone does not mean the end, since a failure leaves it null too. In both cases
    // the caller's record is left untouched.
    atEnd = next == nullptr && !result.Failed();
    if (next != nullptr) std::memcpy(record, next, recordSize_);
    return result;
}

// Takes the size from the walk's status without opening the file, so one that the user may not
// read still has a size. A failed walk gives nothing, just as a missing file does.
std::optional<uint64_t> DosFileSize(const std::string& dosPath) {
    FilePlace place;
    if (dosPath.empty() || WalkToPlace(dosPath, PathStyle::Dos, "open", place).Failed() || !place.exists ||
        !S_ISREG(place.st.st_mode))
        return std::nullopt;
    return static_cast<uint64_t>(place.st.st_size);
}

base::DosResult LookAtOldFile(const std::string& dosPath, OldFile& found, DosFile& opened) {
    // found stays Missing when a failure is returned, so the result has to be looked at before
    // found.
    found = OldFile::Missing;
    if (dosPath.empty()) return {};
    FilePlace place;
    base::DosResult walked = WalkToPlace(dosPath, PathStyle::Dos, "open", place);
    // No such directory (path not found) is no such file either: the save says so, with 3.
    if (walked.code == DosPathNotFound) return {};
    if (walked.Failed()) return walked;
    if (!place.exists) return {};
    if (!S_ISREG(place.st.st_mode)) return NotRegularFile(place.Path(), place.st.st_mode);
    // Asked before the open, which would turn a read-only file into a failure with 5 instead of an
    // answer.
    if (HasNoWriteBits(place.st.st_mode)) {
        found = OldFile::ReadOnly;
        return {};
    }
    // Opened from the place this walk found: the file is walked to once.
    if (base::DosResult open = opened.OpenWalked(place); open.Failed()) return open;
    found = OldFile::Present;
    return {};
}

}  // namespace host
