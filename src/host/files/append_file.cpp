// SPDX-License-Identifier: MIT
#include "host/files/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

#include "host/files/dos_error.h"
#include "host/files/dos_file.h"
#include "host/files/file_failure.h"
#include "host/system/io_loops.h"
#include "host/system/system_calls.h"

namespace host {
namespace {

constexpr int MaxLinks = 40;  // as the kernel's own limit for one path
constexpr mode_t NewFileMode = 0640;
constexpr int DirectoryFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int AppendFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// A descriptor closed when it goes.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Reset(-1); }
    void Reset(int f) {
        if (fd >= 0) (void)System().Close(fd);
        fd = f;
    }
    int Release() {
        const int f = fd;
        fd = -1;
        return f;
    }
};

bool TrustedOwner(uid_t owner) {
    return owner == ::geteuid() || owner == 0;
}

// The kind of a file that is not a regular one, as the refusal names it.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

// The components of a path, "." and empty ones left out, in front of the rest.
void PutInFront(const std::string& path, std::deque<std::string>& rest) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        std::string part = path.substr(start, i - start);
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        start = i + 1;
    }
    rest.insert(rest.begin(), parts.begin(), parts.end());
}

base::DosResult Refused(const std::string& path, const std::string& why) {
    return FileFailure(DosAccessDenied, "open the log file", path, why);
}

// Walks the directories of the log file's path from dir (a directory descriptor), following
// only links of the run's user or root; leaves dir on the file's directory.
base::DosResult WalkDirectories(const std::string& path, std::deque<std::string> directories,
                                Descriptor& dir) {
    int links = 0;
    while (!directories.empty()) {
        const std::string name = directories.front();
        directories.pop_front();
        const int next = System().Openat(dir.fd, name.c_str(), DirectoryFlags, 0);
        if (next >= 0) {
            dir.Reset(next);
            continue;
        }
        const int err = errno;
        struct stat st;
        if ((err != ENOTDIR && err != ELOOP) ||
            ::fstatat(dir.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) {
            return CallFailure(FileOp::Open, "open the log file", path, err);
        }
        if (!TrustedOwner(st.st_uid)) {
            return Refused(path, "its directory " + name + " is a symbolic link of user " +
                                     std::to_string(st.st_uid) + ", which is not followed");
        }
        if (++links > MaxLinks) return CallFailure(FileOp::Open, "open the log file", path, ELOOP);
        std::vector<char> target(4096);
        const ssize_t n = ::readlinkat(dir.fd, name.c_str(), target.data(), target.size() - 1);
        if (n <= 0) return CallFailure(FileOp::Open, "open the log file", path, n < 0 ? errno : ENOENT);
        const std::string to(target.data(), static_cast<size_t>(n));
        PutInFront(to, directories);
        if (to.front() == '/') {
            const int root = System().Openat(AT_FDCWD, "/", DirectoryFlags, 0);
            if (root < 0) return CallFailure(FileOp::Open, "open the log file", path, errno);
            dir.Reset(root);
        }
    }
    return {};
}

// Opens the file name in dir: made anew with its mode, or an existing regular file, looked
// at before it is opened so that no device or FIFO is ever opened.
base::DosResult OpenInDirectory(const std::string& path, int dir, const std::string& name, Descriptor& file) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int made = System().Openat(dir, name.c_str(), AppendFlags | O_CREAT | O_EXCL, NewFileMode);
        if (made >= 0) {
            file.Reset(made);
            // The mode as it is meant, whatever the umask.
            if (System().Fchmod(made, NewFileMode) != 0)
                return CallFailure(FileOp::Other, "open the log file", path, errno);
            return {};
        }
        if (errno != EEXIST) return CallFailure(FileOp::Create, "open the log file", path, errno);
        struct stat st;
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;  // gone since: make it
            return CallFailure(FileOp::Open, "open the log file", path, errno);
        }
        if (S_ISLNK(st.st_mode))
            return Refused(path, "it is a symbolic link, which a log file is never opened through");
        if (!S_ISREG(st.st_mode))
            return Refused(path, std::string("not a regular file (") + KindOf(st.st_mode) + ")");
        const int opened = System().Openat(dir, name.c_str(), AppendFlags, 0);
        if (opened >= 0) {
            file.Reset(opened);
            return {};
        }
        if (errno == ENOENT) continue;
        if (errno == ELOOP)
            return Refused(path, "it is a symbolic link, which a log file is never opened through");
        return CallFailure(FileOp::Open, "open the log file", path, errno);
    }
    return CallFailure(FileOp::Open, "open the log file", path, ENOENT);
}

}  // namespace

AppendFile::~AppendFile() {
    if (fd_ >= 0) (void)System().Close(fd_);
}

base::DosResult AppendFile::Open(const std::string& hostPath) {
    path_ = hostPath;
    if (hostPath.empty() || hostPath.back() == '/')
        return Refused(hostPath.empty() ? "." : hostPath, "the path names no file");
    std::deque<std::string> directories;
    PutInFront(hostPath, directories);
    if (directories.empty()) return Refused(hostPath, "the path names no file");
    const std::string name = directories.back();
    directories.pop_back();
    if (name == "..") return Refused(hostPath, "not a regular file (a directory)");
    Descriptor dir(System().Openat(AT_FDCWD, hostPath.front() == '/' ? "/" : ".", DirectoryFlags, 0));
    if (dir.fd < 0) return CallFailure(FileOp::Open, "open the log file", hostPath, errno);
    if (base::DosResult walked = WalkDirectories(hostPath, directories, dir); walked.Failed()) return walked;
    Descriptor file;
    if (base::DosResult opened = OpenInDirectory(hostPath, dir.fd, name, file); opened.Failed())
        return opened;
    struct stat st;
    if (System().Fstat(file.fd, &st) != 0)
        return CallFailure(FileOp::Open, "open the log file", hostPath, errno);
    if (!S_ISREG(st.st_mode))
        return Refused(hostPath, std::string("not a regular file (") + KindOf(st.st_mode) + ")");
    if (!TrustedOwner(st.st_uid))
        return Refused(
            hostPath, "it belongs to user " + std::to_string(st.st_uid) + ", not to this run's user or root");
    if (HasNoWriteBits(st.st_mode)) return Refused(hostPath, "it is read-only");
    // Writes may block again, as on any file.
    if (::fcntl(file.fd, F_SETFL, O_APPEND) != 0)
        return CallFailure(FileOp::Other, "open the log file", hostPath, errno);
    fd_ = file.Release();
    return {};
}

base::DosResult AppendFile::Append(const char* data, size_t size) {
    const IoCount written = WriteAll(fd_, data, size);
    if (written.bytes == size) return {};
    return CallFailure(FileOp::Write, "write the log file", path_, written.err != 0 ? written.err : ENOSPC);
}

base::DosResult AppendFile::Close() {
    const int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && System().Close(fd) != 0)
        return CallFailure(FileOp::Write, "write the log file", path_, errno);
    return {};
}

}  // namespace host
