#include "host/files/replacing_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/files/dos_error.h"
#include "host/files/dos_file.h"
#include "host/files/dos_path.h"
#include "host/files/file_failure.h"
#include "host/files/temp_names.h"
#include "host/system/io_loops.h"
#include "host/system/signals.h"
#include "host/system/system_calls.h"

namespace host {
namespace {

constexpr size_t BufferLimit = 1 << 16;

// Names of the temporary files in existence, for the signal handler. A fixed table of
// fixed buffers: the handler may only read it and call unlink.
constexpr size_t MaxPending = 4;
struct PendingName {
    std::atomic<bool> used{false};
    char path[4096];
};
std::array<PendingName, MaxPending> pending;

void Remember(const std::string& path) {
    for (auto& slot : pending) {
        if (!slot.used.load() && path.size() < sizeof slot.path) {
            std::memcpy(slot.path, path.c_str(), path.size() + 1);
            slot.used.store(true);
            return;
        }
    }
}

void Forget(const std::string& path) {
    for (auto& slot : pending) {
        if (slot.used.load() && path == slot.path) {
            slot.used.store(false);
            return;
        }
    }
}

// Follows path through symbolic links to the file it finally names, which need not exist (a
// dangling link is created at its target). False on a loop.
bool FollowLinks(std::string& path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (System().Lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char link[4096];
        const ssize_t n = System().Readlink(path.c_str(), link, sizeof link);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof link) return true;
        const std::string to(link, static_cast<size_t>(n));
        path = to[0] == '/' ? to : DirectoryOf(path) + "/" + to;
    }
    return false;
}

// fsync of a directory; a file system that cannot flush directories does not count as a
// failure.
bool FlushDirectoryOf(const std::string& dir) {
    const int fd = System().Open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool flushed = System().Fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    const int err = errno;
    System().Close(fd);
    errno = err;
    return flushed;
}

unsigned CurrentUmask() {
    const mode_t old = ::umask(0);
    ::umask(old);
    return old;
}

}  // namespace

void RemovePendingTempFiles() {
    for (auto& slot : pending) {
        if (slot.used.load()) System().Unlink(slot.path);
    }
}

namespace {

void OnTerminatingSignal(int sig) {
    RemovePendingTempFiles();
    ::_exit(128 + sig);
}

}  // namespace

void RemoveTempFilesOnTerminatingSignals() {
    InstallTerminatingSignalHandler(OnTerminatingSignal);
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
    return BeginAt(ResolveDosPath(dosPath));
}

base::DosResult ReplacingFile::BeginHostPath(const std::string& hostPath) {
    return BeginAt(hostPath);
}

base::DosResult ReplacingFile::Check(const std::string& hostPath) {
    if (base::DosResult inspected = Inspect(hostPath); inspected.Failed()) return inspected;
    const std::string dir = DirectoryOf(target_);
    if (System().Access(dir.c_str(), W_OK | X_OK) != 0) {
        const int err = errno;
        return Fail(DosErrorFromErrno(err, FileOp::Create), "replace",
                    "no new file can be made in " + ShownPath(dir) + ": " + ErrnoReason(err));
    }
    return {};
}

base::DosResult ReplacingFile::Inspect(const std::string& hostPath) {
    Abort();
    error_ = {};
    replaced_ = changed_ = false;
    target_ = hostPath;
    if (target_.empty())
        return Fail(
            FileFailureText(DosPathNotFound, "cannot create a file without a name: the path is empty"));
    // A link stays a link: what is replaced is the file it finally points to, where that lies.
    if (!FollowLinks(target_)) return Fail(DosPathNotFound, "replace", "too many levels of symbolic links");
    hasOwner_ = false;
    struct stat st;
    if (System().Stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Fail(DosAccessDenied, "replace", "a directory");
        if (HasNoWriteBits(st.st_mode))
            return Fail(DosAccessDenied, "replace", "read-only (no write permission bits)");
        // The system may refuse writing although a bit is set (another owner).
        if (System().Access(target_.c_str(), W_OK) != 0)
            return Fail(DosAccessDenied, "replace", ErrnoReason(errno));
        mode_ = st.st_mode & 07777;
        owner_ = st.st_uid;
        group_ = st.st_gid;
        hasOwner_ = true;
    } else if (errno != ENOENT) {
        return FailErrno(FileOp::Create, "create");
    } else {
        mode_ = 0666 & ~CurrentUmask();
    }
    const std::string dir = DirectoryOf(target_);
    struct stat dirSt;
    if (System().Stat(dir.c_str(), &dirSt) != 0 || !S_ISDIR(dirSt.st_mode))
        return Fail(DosPathNotFound, "create", "the directory " + ShownPath(dir) + " does not exist");
    // In a sticky directory (as /tmp) only the file's owner, the directory's owner or root may
    // rename over the file, however writable both are.
    const uid_t user = ::geteuid();
    if (hasOwner_ && (dirSt.st_mode & S_ISVTX) != 0 && user != 0 && user != owner_ && user != dirSt.st_uid)
        return Fail(DosAccessDenied, "replace",
                    "the directory " + ShownPath(dir) + " is sticky and the file belongs to another user");
    return {};
}

base::DosResult ReplacingFile::BeginAt(const std::string& hostPath) {
    if (base::DosResult inspected = Inspect(hostPath); inspected.Failed()) return inspected;
    const std::string dir = DirectoryOf(target_);
    // A file-size limit must come back from write as a failure, not kill the process and
    // leave the temporary file behind.
    IgnoreSignal(SIGXFSZ);
    RemoveStaleTempFiles(target_);
    // An old file that cannot be read is simply taken as different.
    if (hasOwner_) oldFd_ = System().Open(target_.c_str(), O_RDONLY | O_CLOEXEC, 0);
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temp_ = TempNameFor(target_, static_cast<int>(::getpid()), attempt);
        const int fd = System().Open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            fd_ = fd;
            Remember(temp_);
        } else if (errno != EEXIST) {
            const int err = errno;
            temp_.clear();
            return Fail(DosErrorFromErrno(err, FileOp::Create), "replace",
                        "no new file can be made in " + ShownPath(dir) + ": " + ErrnoReason(err));
        }
    }
    if (fd_ < 0) {
        temp_.clear();
        return Fail(DosAccessDenied, "replace", "no free temporary name in " + ShownPath(dir));
    }
    buffer_.clear();
    buffer_.reserve(BufferLimit);
    return {};
}

void ReplacingFile::StopComparing() {
    if (oldFd_ >= 0) System().Close(oldFd_);
    oldFd_ = -1;
}

void ReplacingFile::CompareWithOld(const uint8_t* data, size_t size) {
    if (oldFd_ < 0) return;
    oldBytes_.resize(std::max<size_t>(size, 1));
    // One byte more than written at the end: the old file must end there too.
    const size_t want = size == 0 ? 1 : size;
    const IoCount got = ReadAtLeast(oldFd_, oldBytes_.data(), want, want);
    if (size == 0 ? got.bytes != 0 || got.err != 0
                  : got.bytes != size || std::memcmp(oldBytes_.data(), data, size) != 0)
        StopComparing();
}

base::DosResult ReplacingFile::FlushBuffer() {
    CompareWithOld(buffer_.data(), buffer_.size());
    const IoCount put = WriteAll(fd_, buffer_.data(), buffer_.size());
    if (put.err != 0) return Fail(CallFailure(FileOp::Write, "write", target_, put.err));
    if (put.bytes < buffer_.size()) return Fail(DosWriteFault, "write", "nothing more could be written");
    buffer_.clear();
    return {};
}

base::DosResult ReplacingFile::Write(const void* data, size_t size) {
    if (error_.Failed()) return error_;
    if (fd_ < 0) return {DosAccessDenied};
    const auto* bytes = static_cast<const uint8_t*>(data);
    buffer_.insert(buffer_.end(), bytes, bytes + size);
    if (buffer_.size() >= BufferLimit) return FlushBuffer();
    return {};
}

base::DosResult ReplacingFile::Finish() {
    if (error_.Failed()) return error_;
    if (fd_ < 0) return {DosAccessDenied};
    if (base::DosResult flushed = FlushBuffer(); flushed.Failed()) return flushed;
    CompareWithOld(nullptr, 0);
    if (oldFd_ >= 0) {  // the same bytes: the old file stays as it is
        Abort();
        changed_ = false;
        return {};
    }
    if (System().Fsync(fd_) != 0) return FailErrno(FileOp::Write, "write");
    // The old file's owner and group where the system allows it (root may give a file away;
    // another user may at least keep a group of theirs); a refusal does not stop the
    // replacement. Before the mode, which a change of owner may clear bits of.
    if (hasOwner_ && System().Fchown(fd_, owner_, group_) != 0)
        (void)System().Fchown(fd_, static_cast<uid_t>(-1), group_);
    if (System().Fchmod(fd_, mode_) != 0) return FailErrno(FileOp::Other, "replace");
    const int fd = fd_;
    fd_ = -1;
    if (System().Close(fd) != 0) return FailErrno(FileOp::Write, "write");
    changed_ = true;
    return {};
}

base::DosResult ReplacingFile::Install() {
    if (error_.Failed()) return error_;
    if (!changed_) return {};
    if (System().Rename(temp_.c_str(), target_.c_str()) != 0) return FailErrno(FileOp::Other, "replace");
    Forget(temp_);
    temp_.clear();
    replaced_ = true;
    return {};
}

base::DosResult ReplacingFile::FlushDirectory() {
    // The new name is on disk only when the directory is: else a power cut could bring the
    // old file back.
    if (replaced_ && !FlushDirectoryOf(DirectoryOf(target_)))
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

base::DosResult ReplaceWholeFile(const std::string& dosPath, const void* data, size_t size, bool* replaced) {
    ReplacingFile file;
    base::DosResult result = WriteWhole(file, file.Begin(dosPath), data, size);
    if (replaced != nullptr) *replaced = file.Replaced();
    return result;
}

base::DosResult CheckReplaceable(const std::string& dosPath) {
    return CheckReplaceableHostFile(ResolveDosPath(dosPath));
}

base::DosResult CheckReplaceableHostFile(const std::string& hostPath) {
    ReplacingFile probe;
    return probe.Check(hostPath);
}

base::DosResult ReplaceWholeHostFile(const std::string& hostPath, const void* data, size_t size) {
    ReplacingFile file;
    return WriteWhole(file, file.BeginHostPath(hostPath), data, size);
}

void ReplacingFile::Abort() {
    StopComparing();
    if (fd_ >= 0) {
        System().Close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        System().Unlink(temp_.c_str());
        Forget(temp_);
        temp_.clear();
    }
    buffer_.clear();
}

}  // namespace host
