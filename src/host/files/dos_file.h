#pragma once
// SPDX-License-Identifier: MIT
// DOS-style file services over POSIX descriptors. Every operation returns a base::DosResult:
// done, or a DOS error number (host/files/dos_error.h) with what failed in words; none of them
// throws or ends the run, the caller decides.
//
// Existing files are always opened for reading and writing, as the old program did, so a
// read-only file (no write permission bit for anybody, root included) cannot be opened. Every
// file is reached through the trusted walk (host/files/trusted_walk.h) and must be a regular
// file; a file is read only up to the size it had when it was opened.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/dos_result.h"
#include "host/files/read_ahead.h"
#include "host/files/trusted_walk.h"

namespace host {

// What tells one state of a file from another: a file put in its place has another device or
// inode, one written to another size or change time.
struct FileIdentity {
    bool regular = false;
    uint64_t device = 0, inode = 0, size = 0;
    int64_t changedSeconds = 0, changedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

// An old file as its load read it, for the replacement of the same file
// (ReplacingFile::Begin): its descriptor, held open, and its status as that descriptor saw it
// at the open.
struct LoadedFile {
    FileDescriptor fd;
    struct stat st {};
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
    // write opens.
    base::DosResult OpenForReading(const std::string& dosPath);
    // Opens an existing file (a host path: the program's own file) that is to be replaced,
    // not written in place, for reading only: a running executable cannot be opened for
    // writing. Refused as OpenExisting refuses a read-only file, with 5.
    base::DosResult OpenHostToReplace(const std::string& hostPath);
    // Opens an existing file for reading and writing at the place a walk found (the walk's
    // directory and name are taken over), as OpenExisting opens it, without a walk of its own.
    base::DosResult OpenWalked(FilePlace& place);
    // Opens for reading, again, the file that found has open (found may be this file): at the
    // name its open found, in the directory its walk reached (no second walk). A regular file
    // must stand there.
    base::DosResult OpenAgain(const DosFile& found);
    // Opens for reading the regular file named dosName (matched regardless of case, twin
    // names refused, links followed under the trust rule) in the directory in which data (an
    // open data file) was found: a settings file that lies beside a data file. What stands
    // there must belong to the run's user, to root or to the data file's owner, have one link
    // and not be writable by others; otherwise it is refused with 5 and named. None there is 2
    // (DosFileNotFound).
    base::DosResult OpenBeside(const DosFile& data, const std::string& dosName);
    // Reads size bytes at offset without moving on (the size at the open is the end); a
    // shorter read is error 100.
    base::DosResult ReadAt(uint64_t offset, void* data, size_t size);
    // Reads exactly size bytes; a shorter read is error 100.
    base::DosResult ReadExact(void* data, size_t size);
    // Reads whatever is left of the file.
    base::DosResult ReadRest(std::vector<uint8_t>& out);
    base::DosResult Close();
    // Lets go of the open file without closing it: its descriptor and status at the open
    // (nothing when none is open); the directory goes, as with Close.
    LoadedFile KeepOpen();

    // Waits up to waitSeconds for a shared flock on the open file (a script that holds it
    // exclusive while it changes the file is waited for). A holder that is a stranger to the
    // file (LockHolderFound::StrangerTo: another user than the run's, root, the file's owner
    // or its group) is not waited for: anyone who may read a file may lock it.
    struct SharedLock {
        enum class Got { Held, NotHad, PassedOver } got = Got::Held;
        // NotHad: the line that names the file and its holder; PassedOver: the holder in words.
        std::string words;
    };
    SharedLock WaitForSharedLock(int waitSeconds);
    // The identity of the open file; nothing when none is open or the system cannot tell.
    std::optional<FileIdentity> Identity() const;
    // The identity of what stands now at the name the open found, looked at in the directory
    // its walk reached (no second walk, so nothing swapped on the way counts; the directory is
    // held while the file is open); nothing when nothing stands there or none is open.
    std::optional<FileIdentity> IdentityAtItsName() const;

    // Whether the last open was refused before anything was opened: a link it does not
    // follow, twin names, or something that is not a regular file (5, with the note).
    bool Refused() const { return refused_; }
    bool IsOpen() const { return fd_.Valid(); }

    // The host path of the last open, for messages.
    const std::string& HostPath() const { return hostPath_; }
    // The file's size when it was opened.
    uint64_t Size() const { return size_; }

  private:
    enum class Use { ReadWrite, Replace, Read };
    base::DosResult Open(const std::string& path, PathStyle style, Use use);
    base::DosResult OpenPlace(FilePlace& place, Use use);
    void Opened(const struct stat& st, FileDescriptor dir, std::string dirPath, std::string name);
    // Reads as ReadAtLeast does, never past the size at the open.
    struct Got {
        size_t bytes;
        int err;
    };
    Got ReadSome(void* data, size_t least, size_t room);
    FileDescriptor fd_;
    FileDescriptor dir_;   // the directory the last open's walk reached, and its name there
    std::string dirPath_;  // that directory as the walk reached it, for messages
    std::string name_;
    std::string hostPath_;
    struct stat opened_ {};  // the file's status at the open
    bool refused_ = false;
    uint64_t size_ = 0;
    uint64_t left_ = 0;  // bytes up to that size
    friend class RecordReader;
};

// What stands at an old file's path, as the main flow asks before it loads one.
enum class OldFile {
    Missing,   // no such file (nor, maybe, its directory): nothing to load
    ReadOnly,  // a regular file with no write permission bit: not loaded, its save refused
    Present,   // a regular file the run can open for reading and writing
};
// Looks at the file at dosPath through the trusted walk and, where one is there, opens it as
// the loads do: a Present file is left open in opened, for its load to read. Only "no such
// file" is Missing: a refused link, twin names, a file that is not a regular file, or one
// that cannot be opened is a failure with its number and note.
base::DosResult LookAtOldFile(const std::string& dosPath, OldFile& found, DosFile& opened);
// Reads a file of fixed-size records front to back through a large buffer. With a read
// ahead, a regular file is read on a second thread one buffer ahead of the records in use
// (host/files/read_ahead.h): the same reads, records and errors, the reading done while the
// caller works; the file then stays open while the reader lives, and a failure, once
// reported, is reported again by every later call.
class RecordReader {
  public:
    enum class Ahead { No, OnSecondThread };
    // The least file worth a second thread: a smaller one is read here in about the time the
    // thread and its buffers take to be made (64 blocks of the reader's 64 KiB).
    static constexpr uint64_t AheadPaysFrom = uint64_t{64} << 16;
    RecordReader(DosFile& file, size_t recordSize, Ahead ahead = Ahead::No);
    ~RecordReader();
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;
    // Sets atEnd when the file has no byte left; otherwise reads one whole record, a
    // record cut short by the end of the file being error 100.
    base::DosResult Next(uint8_t* record, bool& atEnd);
    // For a file read as a stream of bytes (records of one byte): bytes points at the next
    // got bytes, at most most of them (1 to 64 KiB), valid until the next call; got is 0 at
    // the end of the file.
    base::DosResult NextBytes(size_t most, const uint8_t*& bytes, size_t& got);
    // The same as Next without the copy: record points at the next record inside the buffer,
    // valid until the next call, or is null at the end of the file.
    base::DosResult NextInPlace(const uint8_t*& record) {
        if (end_ - begin_ < recordSize_) return NextAfterFill(record);
        record = data_ + begin_;
        begin_ += recordSize_;
        ++recordsRead_;
        // Written out here: the calls of a function that only prefetches are dropped by the
        // compiler, which takes it for one without effect.
        if (end_ - begin_ >= recordSize_)
            for (size_t at = 0; at < prefetchBytes_; at += CacheLine)
                __builtin_prefetch(data_ + begin_ + at);
        return {};
    }
    // NextInPlace asks for the first bytes of the record after the one it gives (the fields
    // that the caller reads), where the buffer holds it, so that they come into this core's
    // cache while the caller works on the one before: with a read ahead they were copied in on
    // another core, and a large file waited for them record by record.
    void PrefetchFirstBytes(size_t bytes) { prefetchBytes_ = bytes; }

  private:
    static constexpr size_t CacheLine = 64;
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
    size_t prefetchBytes_ = 0;
};

// True when no write permission bit is set (the DOS read-only attribute).
bool HasNoWriteBits(unsigned mode);

// The identity of the file that a host path names now, through the trusted walk; nothing
// when there is none or the walk refuses it.
std::optional<FileIdentity> IdentityOf(const std::string& hostPath);

// The size in bytes of the regular file at dosPath, or nothing when there is none.
std::optional<uint64_t> DosFileSize(const std::string& dosPath);

}  // namespace host
