// SPDX-License-Identifier: MIT
#include "host/files/replacing_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/files/dos_error.h"
#include "host/files/dos_file.h"
#include "host/files/file_failure.h"
#include "host/files/temp_names.h"
#include "host/system/io_loops.h"
#include "host/system/process_attributes.h"
#include "host/system/signals.h"
#include "host/system/system_calls.h"

namespace host {
namespace {

// The temporary files in existence, for the signal handler: each its directory's descriptor
// and its name there. Changed only while the terminating signals are held, so the handler,
// which only reads it and calls unlinkat, never sees it half changed; it grows with the
// files a run has pending.
struct PendingName {
    int dirFd;
    std::string name;
};
std::vector<PendingName> pending;

void Remember(int dirFd, const std::string& name) {
    HeldTerminatingSignals held;
    pending.push_back({dirFd, name});
}

void Forget(int dirFd, const std::string& name) {
    HeldTerminatingSignals held;
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (it->dirFd == dirFd && it->name == name) {
            pending.erase(it);
            return;
        }
    }
}

// fsync of a directory; a file system that cannot flush directories does not count as a
// failure.
bool FlushDirectoryOf(int dirFd) {
    const int fd = System().Openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool flushed = System().Fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    const int err = errno;
    System().Close(fd);
    errno = err;
    return flushed;
}

// Errors of an O_TMPFILE open that say the file system cannot make unnamed files.
bool NoUnnamedFiles(int err) {
    return err == EOPNOTSUPP || err == EISDIR || err == EINVAL;
}

}  // namespace

void RemovePendingTempFiles() {
    for (const PendingName& each : pending)
        System().Unlinkat(each.dirFd, each.name.c_str(), 0);
}

size_t PendingTempFileCount() {
    return pending.size();
}

void RemoveTempFilesOnTerminatingSignals() {
    AddTerminatingCleanUp([](int, void*) { RemovePendingTempFiles(); });
}

ReplacingFile::~ReplacingFile() {
    Abort();
}

base::DosResult ReplacingFile::Fail(base::DosResult failure) {
    Abort();
    error_ = failure;
    return failure;
}

base::DosResult ReplacingFile::Fail(int code, std::string_view verb, std::string_view reason) {
    return Fail(FileFailure(code, verb, target_, reason));
}

base::DosResult ReplacingFile::FailErrno(FileOp op, std::string_view verb) {
    return Fail(CallFailure(op, verb, target_, errno));
}

base::DosResult ReplacingFile::Begin(const std::string& dosPath) {
    return BeginAt(dosPath, PathStyle::Dos, {});
}

base::DosResult ReplacingFile::Begin(const std::string& dosPath, LoadedFile&& loaded) {
    return BeginAt(dosPath, PathStyle::Dos, std::move(loaded));
}

base::DosResult ReplacingFile::BeginHostPath(const std::string& hostPath) {
    return BeginAt(hostPath, PathStyle::Host, {});
}

base::DosResult ReplacingFile::Check(const std::string& path, PathStyle style) {
    if (base::DosResult inspected = Inspect(path, style); inspected.Failed()) return inspected;
    return CheckDirectory();
}

base::DosResult ReplacingFile::Check(FilePlace&& walked, const std::string& path) {
    Abort();
    error_ = {};
    changed_ = replaced_ = givenOwner_ = false;
    given_ = path;
    place_ = std::move(walked);
    if (base::DosResult inspected = InspectPlace(); inspected.Failed()) return inspected;
    return CheckDirectory();
}

base::DosResult ReplacingFile::CheckDirectory() {
    if (System().Faccessat(place_.dir.Get(), ".", W_OK | X_OK, 0) != 0) {
        const int err = errno;
        return Fail(DosErrorFromErrno(err, FileOp::Create), "replace",
                    "no new file can be made in " + ShownPath(place_.dirPath.empty() ? "." : place_.dirPath) +
                        ": " + ErrnoReason(err));
    }
    return {};
}

base::DosResult ReplacingFile::Inspect(const std::string& path, PathStyle style) {
    Abort();
    error_ = {};
    changed_ = replaced_ = givenOwner_ = false;
    target_ = given_ = path;
    if (target_.empty())
        return Fail(
            FileFailureText(DosPathNotFound, "cannot create a file without a name: the path is empty"));
    // A link stays a link: what is replaced is the file it finally points to, where that lies
    // and where the link may be followed.
    if (base::DosResult walked = WalkToPlace(path, style, "create", place_); walked.Failed())
        return Fail(walked);
    return InspectPlace();
}

base::DosResult ReplacingFile::InspectPlace() {
    target_ = place_.Path();
    hasOwner_ = false;
    if (place_.exists) {
        const struct stat& st = place_.st;
        if (!S_ISREG(st.st_mode)) return Fail(NotRegularFile(target_, st.st_mode));
        if (HasNoWriteBits(st.st_mode))
            return Fail(DosAccessDenied, "replace", "read-only (no write permission bits)");
        // The system may refuse writing although a bit is set (another owner).
        if (System().Faccessat(place_.dir.Get(), place_.name.c_str(), W_OK, 0) != 0)
            return Fail(DosAccessDenied, "replace", ErrnoReason(errno));
        mode_ = st.st_mode & 07777;
        owner_ = st.st_uid;
        group_ = st.st_gid;
        hasOwner_ = true;
    } else {
        mode_ = 0666 & ~FileCreationMask();
    }
    if (place_.dir.Status(dirSt_) != 0) return FailErrno(FileOp::Create, "create");
    const struct stat& dirSt = dirSt_;
    // In a sticky directory (as /tmp) only the file's owner, the directory's owner or root may
    // rename over the file, however writable both are.
    const uid_t user = EffectiveUser();
    if (hasOwner_ && (dirSt.st_mode & S_ISVTX) != 0 && user != 0 && user != owner_ && user != dirSt.st_uid)
        return Fail(DosAccessDenied, "replace",
                    "the directory " + ShownPath(place_.dirPath.empty() ? "." : place_.dirPath) +
                        " is sticky and the file belongs to another user");
    // A new file that another user's link leads to goes to that user, who owns the directory
    // (where the system allows it): so the link leads to that user's own file at the next run
    // as well.
    if (!place_.exists && place_.byOthersLink) {
        hasOwner_ = true;
        owner_ = dirSt.st_uid;
        group_ = static_cast<gid_t>(-1);
    }
    return {};
}

namespace {

// The directory of the process's own descriptors (/proc/self/fd), where the kernel names each
// open file by its number: reached once through the trusted walk and held for the process;
// -1 while it cannot be had (a later call tries again).
int OwnDescriptors() {
    static int held = -1;
    if (held >= 0) return held;
    FilePlace place;
    if (WalkToPlace("/proc/self/fd/.", PathStyle::Host, "find", place).Failed() || !place.exists) return -1;
    held = place.dir.Release();
    return held;
}

}  // namespace

base::DosResult ReplacingFile::MakeTempFile(const SiblingNameTest& tempNames) {
    const int dir = place_.dir.Get();
    const std::string dirShown = ShownPath(place_.dirPath.empty() ? "." : place_.dirPath);
    const auto cannotMake = [&](int err) {
        return Fail(DosErrorFromErrno(err, FileOp::Create), "replace",
                    "no new file can be made in " + dirShown + ": " + ErrnoReason(err));
    };
    // Until the file is registered for removal, a terminating signal waits.
    HeldTerminatingSignals held;
    constexpr int Attempts = 100;
    const int unnamed = System().Openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed >= 0) {
        FileDescriptor file(unnamed);
        if (System().Flock(unnamed, LOCK_EX) != 0) return cannotMake(errno);
        // The lock is held on a second descriptor of the same open file, which lives until
        // the rename, so that the written one can be closed (and its error heard) first.
        const int lock = System().Fcntl(unnamed, F_DUPFD_CLOEXEC, 0);
        if (lock < 0) return cannotMake(errno);
        FileDescriptor lockHolder(lock);
        // The open file is given its name in the directory straight from its descriptor
        // (AT_EMPTY_PATH): Linux allows that to root (the capability to search any directory)
        // and, since 6.10, to the credentials that opened the file. Where the system refuses
        // it (ENOENT), the name comes through the kernel's own name of the open file in
        // /proc/self/fd; without /proc the file is made under its name below. Each file tries
        // anew: nothing learnt here outlives the file.
        bool fromDescriptor = true;
        const std::string self = std::to_string(unnamed);
        // 0 once temp_ names the file, else the errno.
        const auto link = [&]() -> int {
            if (fromDescriptor) {
                if (System().Linkat(unnamed, "", dir, temp_.c_str(), AT_EMPTY_PATH) == 0) return 0;
                if (errno != ENOENT) return errno;
                fromDescriptor = false;
            }
            const int ownFds = OwnDescriptors();
            if (ownFds < 0) return ENOENT;
            return System().Linkat(ownFds, self.c_str(), dir, temp_.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                                     : errno;
        };
        for (int attempt = 0; attempt < Attempts; ++attempt) {
            if (base::DosResult named = tempNames.Make(temp_); named.Failed())
                return Fail(named.code, "replace", named.note);
            const int err = link();
            if (err == 0) {
                Remember(dir, temp_);
                fd_ = std::move(file);
                lock_ = std::move(lockHolder);
                return {};
            }
            temp_.clear();
            if (err == ENOENT) break;  // no /proc: the file is made under its name below
            if (err != EEXIST) return cannotMake(err);
            if (attempt + 1 == Attempts)
                return Fail(DosAccessDenied, "replace", "no free temporary name in " + dirShown);
        }
    } else if (!NoUnnamedFiles(errno)) {
        return cannotMake(errno);
    }
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (base::DosResult named = tempNames.Make(temp_); named.Failed())
            return Fail(named.code, "replace", named.note);
        const int fd =
            System().Openat(dir, temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            Remember(dir, temp_);
            fd_.Reset(fd);
            // Locked at once; the clean-up leaves young files alone for the moment between.
            if (System().Flock(fd, LOCK_EX) != 0) return cannotMake(errno);
            const int lock = System().Fcntl(fd, F_DUPFD_CLOEXEC, 0);
            if (lock < 0) return cannotMake(errno);
            lock_.Reset(lock);
            return {};
        }
        const int err = errno;
        temp_.clear();
        if (err != EEXIST) return cannotMake(err);
    }
    return Fail(DosAccessDenied, "replace", "no free temporary name in " + dirShown);
}

namespace {

// Whether two looks saw the same file in the same state: a file put in its place has another
// device or inode, one written to since another size or modification or change time.
bool SameFileAndState(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace

base::DosResult ReplacingFile::BeginAt(const std::string& path, PathStyle style, LoadedFile&& loaded) {
    if (base::DosResult inspected = Inspect(path, style); inspected.Failed()) return inspected;
    // A file-size limit must come back from write as a failure, not kill the process and
    // leave the temporary file behind.
    IgnoreFileSizeLimitSignal();
    // The temporary files' names of the target, the directory's longest name asked once.
    const SiblingNameTest tempNames(place_.dir.Get(), place_.name, TempKind, &dirSt_);
    RemoveStaleTempFiles(place_.dir.Get(), tempNames);
    if (base::DosResult made = MakeTempFile(tempNames); made.Failed()) return made;
    // An old file that cannot be read here is simply taken as different. The load's
    // descriptor serves where the name still leads to the file it read, unchanged since; it is
    // read from where the old file begins, not from where the load stopped.
    if (place_.exists && loaded.fd.Valid() && SameFileAndState(loaded.st, place_.st)) {
        old_ = std::move(loaded.fd);
    } else if (place_.exists) {
        struct stat st;
        if (OpenRegularFile(place_, O_RDONLY, "read", old_, st).Failed()) old_.Reset();
    }
    oldRead_ = 0;
    oldAt_ = oldEnd_ = 0;
    buffer_.Clear();
    return {};
}

void ReplacingFile::CompareWithOld(const char* data, size_t size) {
    while (old_.Valid() && size > 0) {
        if (oldAt_ == oldEnd_) {
            oldBytes_.resize(BlockBuffer::Block);
            const IoCount got = ReadAtLeastAt(old_.Get(), oldBytes_.data(), 1, oldBytes_.size(), oldRead_);
            if (got.bytes == 0) {
                old_.Reset();
                return;
            }
            oldRead_ += static_cast<off_t>(got.bytes);
            oldAt_ = 0;
            oldEnd_ = got.bytes;
        }
        const size_t n = std::min(size, oldEnd_ - oldAt_);
        if (std::memcmp(oldBytes_.data() + oldAt_, data, n) != 0) {
            old_.Reset();
            return;
        }
        oldAt_ += n;
        data += n;
        size -= n;
    }
}

bool ReplacingFile::OldFileEndsHere() {
    if (!old_.Valid() || oldAt_ != oldEnd_) return false;
    char more = 0;
    const IoCount got = ReadAtLeastAt(old_.Get(), &more, 1, 1, oldRead_);
    return got.bytes == 0 && got.err == 0;
}

base::DosResult ReplacingFile::Written(BlockBuffer::Sent sent) {
    if (sent.ok) return {};
    if (sent.err != 0) return Fail(CallFailure(FileOp::Write, "write", target_, sent.err));
    return Fail(DosWriteFault, "write", "nothing more could be written");
}

base::DosResult ReplacingFile::NotBegun(std::string_view verb) const {
    const std::string what = target_.empty() ? std::string("the new file") : ShownPath(target_);
    return FileFailureText(DosAccessDenied,
                           "cannot " + std::string(verb) + " " + what + ": no replacement is under way");
}

base::DosResult ReplacingFile::Write(const void* data, size_t size) {
    if (error_.Failed()) return error_;
    if (!fd_.Valid()) return NotBegun("write");
    CompareWithOld(static_cast<const char*>(data), size);
    return Written(buffer_.Append(fd_.Get(), data, size));
}

base::DosResult ReplacingFile::Finish() {
    if (error_.Failed()) return error_;
    if (!fd_.Valid()) return NotBegun("replace");
    if (base::DosResult flushed = Written(buffer_.Drain(fd_.Get())); flushed.Failed()) return flushed;
    // The same bytes, and the owner and mode it would get: the old file stays as it is.
    const bool sameOwnerAndMode = !givenOwner_ || (place_.st.st_uid == owner_ && place_.st.st_gid == group_ &&
                                                   (place_.st.st_mode & 07777) == mode_);
    if (OldFileEndsHere() && sameOwnerAndMode) {
        Abort();
        changed_ = false;
        return {};
    }
    const int fd = fd_.Get();
    if (System().Fsync(fd) != 0) return FailErrno(FileOp::Write, "write");
    // The old file's owner and group where the system allows it (root may give a file away;
    // another user may at least keep a group of theirs); a refusal does not stop the
    // replacement, except through another user's link: a file left the run's user's there
    // would be refused at the next run (the link's owner no longer owns what it leads to), so
    // the run stops now, before the rename, and every following run gives the same answer.
    // Before the mode, which a change of owner may clear bits of.
    if ((hasOwner_ || givenOwner_) && System().Fchown(fd, owner_, group_) != 0) {
        const int err = errno;
        if (place_.byOthersLink)
            return Fail(DosAccessDenied, "replace",
                        "it is reached through another user's link (" + ShownPath(given_) +
                            "), and the new file cannot be given to " + UserWords(owner_) + ": " +
                            ErrnoReason(err));
        (void)System().Fchown(fd, static_cast<uid_t>(-1), group_);
    }
    if (System().Fchmod(fd, mode_) != 0) return FailErrno(FileOp::Other, "replace");
    struct stat made;
    if (System().Fstat(fd, &made) != 0) return FailErrno(FileOp::Write, "write");
    newDev_ = made.st_dev;
    newIno_ = made.st_ino;
    // Closed before the rename: its error is this file's save error. The lock stays on the
    // second descriptor until the rename.
    if (System().Close(fd_.Release()) != 0) return FailErrno(FileOp::Write, "write");
    changed_ = true;
    return {};
}

base::DosResult ReplacingFile::Install() {
    if (error_.Failed()) return error_;
    if (!changed_) return {};
    const int dir = place_.dir.Get();
    if (System().Renameat(dir, temp_.c_str(), dir, place_.name.c_str()) != 0)
        return FailErrno(FileOp::Other, "replace");
    Forget(dir, temp_);
    temp_.clear();
    replaced_ = true;
    // The lock goes once the temporary name is gone; the file is complete and closed, so
    // nothing of this close can fail the save.
    lock_.Reset();
    return {};
}

base::DosResult ReplacingFile::FlushDirectory() {
    // The new name is on disk only when the directory is: else a power cut could bring the
    // old file back.
    if (replaced_ && !FlushDirectoryOf(place_.dir.Get()))
        return Fail(CallFailure(FileOp::Write, "flush the directory of", target_, errno));
    return {};
}

base::DosResult ReplacingFile::Commit() {
    if (base::DosResult finished = Finish(); finished.Failed()) return finished;
    if (base::DosResult installed = Install(); installed.Failed()) return installed;
    return FlushDirectory();
}

namespace {

base::DosResult WriteWhole(ReplacingFile& file, base::DosResult begun, const void* data, size_t size) {
    if (begun.Failed()) return begun;
    if (base::DosResult written = file.Write(data, size); written.Failed()) return written;
    return file.Commit();
}

}  // namespace

base::DosResult ReplaceWholeFile(const std::string& dosPath, const void* data, size_t size) {
    ReplacingFile file;
    return WriteWhole(file, file.Begin(dosPath), data, size);
}

base::DosResult CheckReplaceable(const std::string& dosPath) {
    ReplacingFile probe;
    return probe.Check(dosPath, PathStyle::Dos);
}

base::DosResult CheckReplaceableHostFile(const std::string& hostPath) {
    ReplacingFile probe;
    return probe.Check(hostPath, PathStyle::Host);
}

base::DosResult CheckReplaceableHostFile(FilePlace&& walked, const std::string& hostPath) {
    ReplacingFile probe;
    return probe.Check(std::move(walked), hostPath);
}

base::DosResult ReplaceWholeHostFile(const std::string& hostPath, const void* data, size_t size) {
    ReplacingFile file;
    return WriteWhole(file, file.BeginHostPath(hostPath), data, size);
}

void ReplacingFile::Abort() {
    if (!temp_.empty()) {
        System().Unlinkat(place_.dir.Get(), temp_.c_str(), 0);
        Forget(place_.dir.Get(), temp_);
        temp_.clear();
    }
    fd_.Reset();
    lock_.Reset();
    old_.Reset();
    buffer_.Clear();
}

}  // namespace host
