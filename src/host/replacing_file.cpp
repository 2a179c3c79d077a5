/*
 * Replaces a file by writing the new bytes to a temporary file beside it and renaming that over
 * the target. Begin runs CheckTarget, which settles the path and the mode, and opens the temporary
 * file; Write collects bytes that FlushBuffer sends on, and Commit makes them durable before the
 * rename. A failed step goes through Fail, which calls Abort and then keeps the error number, so
 * later Write and Commit calls only return it. The table of pending names serves the signal
 * handler.
 */
#include "host/replacing_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/dos_error.h"
#include "host/dos_file.h"
#include "host/dos_path.h"
#include "host/file_failure.h"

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

// The name is copied before used is set, so a signal arriving in between skips the slot instead of
// reading half a name. The size test leaves room for the ending zero: 4095 characters fit.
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

unsigned CurrentUmask() {
    const mode_t old = ::umask(0);
    ::umask(old);
    return old;
}

}  // namespace

void RemovePendingTempFiles() {
    for (auto& slot : pending) {
        if (slot.used.load()) ::unlink(slot.path);
    }
}

namespace {

void OnTerminatingSignal(int sig) {
    RemovePendingTempFiles();
    ::_exit(128 + sig);
}

}  // namespace

void RemoveTempFilesOnTerminatingSignals() {
    struct sigaction act {};
    act.sa_handler = OnTerminatingSignal;
    sigemptyset(&act.sa_mask);
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT})
        sigaddset(&act.sa_mask, sig);
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT})
        ::sigaction(sig, &act, nullptr);
}

ReplacingFile::~ReplacingFile() {
    Abort();
}

int ReplacingFile::Fail(int error) {
    Abort();
    error_ = error;
    return error;
}

int ReplacingFile::Fail(int error, std::string_view verb, std::string_view reason) {
    NoteFileFailure(verb, target_, reason);
    return Fail(error);
}

// errno is copied first, because noting the failure and the close and unlink in Abort may change
// it.
int ReplacingFile::FailErrno(FileOp op, std::string_view verb) {
    const int err = errno;
    return Fail(DosErrorFromErrno(err, op), verb, ErrnoReason(err));
}

int ReplacingFile::CheckTarget(const std::string& dosPath) {
    // An unfinished earlier replacement is dropped, so one object can serve several files in turn.
    Abort();
    error_ = 0;
    target_ = ResolveDosPath(dosPath);
    if (target_.empty()) {
        NoteFileFailureText("cannot create a file without a name: the path is empty");
        return Fail(DosPathNotFound);
    }
    struct stat st;
    if (::stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Fail(DosAccessDenied, "replace", "a directory");
        if (HasNoWriteBits(st.st_mode))
            return Fail(DosAccessDenied, "replace", "read-only (no write permission bits)");
        // The system may refuse writing although a bit is set (another owner).
        if (::access(target_.c_str(), W_OK) != 0) return Fail(DosAccessDenied, "replace", ErrnoReason(errno));
        // Keeps the permission bits with setuid, setgid and sticky, without the file type: 0100644
        // gives 0644.
        mode_ = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        const int err = errno;
        return Fail(DosErrorFromErrno(err, FileOp::Create), "create", ErrnoReason(err));
    } else {
        // A new file gets what a plain creation would give: with umask 022, 0666 becomes 0644.
        mode_ = 0666 & ~CurrentUmask();
    }
    const std::string dir = DirectoryOf(target_);
    struct stat dirSt;
    // stat reports ENOENT for a missing file and for a missing directory alike, so the directory
    // is looked at on its own.
    if (::stat(dir.c_str(), &dirSt) != 0 || !S_ISDIR(dirSt.st_mode))
        return Fail(DosPathNotFound, "create", "the directory " + ShownPath(dir) + " does not exist");
    return DosOk;
}

int ReplacingFile::Check(const std::string& dosPath) {
    if (const int error = CheckTarget(dosPath)) return error;
    // What creating the temporary file would meet, without creating it.
    const std::string dir = DirectoryOf(target_);
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        const int err = errno;
        return Fail(DosErrorFromErrno(err, FileOp::Create), "replace",
                    "no new file can be made in " + ShownPath(dir) + ": " + ErrnoReason(err));
    }
    return DosOk;
}

int ReplacingFile::Begin(const std::string& dosPath) {
    if (const int error = CheckTarget(dosPath)) return error;
    const std::string dir = DirectoryOf(target_);
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        char suffix[40];
        std::snprintf(suffix, sizeof suffix, ".keelswap-%d-%d.tmp", static_cast<int>(::getpid()), attempt);
        temp_ = target_ + suffix;
        // O_EXCL makes the open fail with EEXIST on a taken name, and the loop tries the next
        // number. The mode 0600 keeps the file to its owner until Commit sets the final one.
        const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            fd_ = fd;
            Remember(temp_);
        } else if (errno != EEXIST) {
            const int err = errno;
            // Cleared before Fail, or Abort would unlink a name this object did not create.
            temp_.clear();
            return Fail(DosErrorFromErrno(err, FileOp::Create), "replace",
                        "no new file can be made in " + ShownPath(dir) + ": " + ErrnoReason(err));
        }
    }
    if (fd_ < 0) {
        // The last name tried belongs to an existing file, so Abort must not see it.
        temp_.clear();
        return Fail(DosAccessDenied, "replace", "no free temporary name in " + ShownPath(dir));
    }
    buffer_.clear();
    buffer_.reserve(BufferLimit);
    return DosOk;
}

int ReplacingFile::FlushBuffer() {
    size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            return Fail(DosErrorFromErrno(err, FileOp::Write), "write", ErrnoReason(err));
        }
        // A count of 0 would otherwise repeat the loop without end.
        if (n == 0) return Fail(DosWriteFault, "write", "nothing more could be written");
        done += static_cast<size_t>(n);
    }
    buffer_.clear();
    return DosOk;
}

int ReplacingFile::Write(const void* data, size_t size) {
    if (error_ != 0) return error_;
    if (fd_ < 0) return DosAccessDenied;
    const auto* bytes = static_cast<const uint8_t*>(data);
    buffer_.insert(buffer_.end(), bytes, bytes + size);
    if (buffer_.size() >= BufferLimit) return FlushBuffer();
    return DosOk;
}

int ReplacingFile::Commit() {
    if (error_ != 0) return error_;
    if (fd_ < 0) return DosAccessDenied;
    if (const int err = FlushBuffer()) return err;
    // fsync comes before the rename, so that the target's name does not come to stand for data
    // that a crash could still lose.
    if (::fsync(fd_) != 0) return FailErrno(FileOp::Write, "write");
    if (::fchmod(fd_, mode_) != 0) return FailErrno(FileOp::Other, "replace");
    const int fd = fd_;
    // fd_ is given up before close, so that a failed close does not make Abort close the same
    // number again; temp_ is still set, so Abort removes the file.
    fd_ = -1;
    if (::close(fd) != 0) return FailErrno(FileOp::Write, "write");
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return FailErrno(FileOp::Other, "replace");
    Forget(temp_);
    temp_.clear();
    return DosOk;
}

int CheckReplaceable(const std::string& dosPath) {
    ReplacingFile file;
    return file.Check(dosPath);
}

// Stops at the first error; size 0 still commits and leaves an empty file.
int ReplaceWholeFile(const std::string& dosPath, const void* data, size_t size) {
    ReplacingFile file;
    int error = file.Begin(dosPath);
    if (error == 0) error = file.Write(data, size);
    if (error == 0) error = file.Commit();
    return error;
}

// Each part is tested and reset, so a second call, or the destructor after Commit, finds nothing
// to do. error_ and target_ stay as they are.
void ReplacingFile::Abort() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        Forget(temp_);
        temp_.clear();
    }
    buffer_.clear();
}

}  // namespace host
