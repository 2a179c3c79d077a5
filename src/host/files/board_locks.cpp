#include "host/files/board_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <tuple>

#include "host/files/dos_error.h"
#include "host/files/file_failure.h"
#include "host/system/clock.h"
#include "host/system/system_calls.h"

namespace host {
namespace {

// How often a lock held by another is tried again.
constexpr int RetryMs = 20;

base::DosResult Refused(const std::string& path, const std::string& why) {
    return FileFailure(DosAccessDenied, "lock", path, why);
}

}  // namespace

std::string ProgramLockPath(const std::string& programHostPath) {
    return programHostPath + ".lock";
}

std::string DirectoryLockPath(const std::string& directory) {
    return directory + "/.keelswap.lock";
}

BoardLocks::~BoardLocks() {
    Release();
}

void BoardLocks::Release() {
    for (const Held& held : locks_)
        System().Close(held.fd);
    locks_.clear();
}

base::DosResult BoardLocks::Add(const std::string& hostPath, bool exclusive) {
    // Never through a link, never blocking on a FIFO, never a device's open.
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (exclusive ? O_CREAT : 0);
    const int fd = System().Open(hostPath.c_str(), flags, 0600);
    if (fd < 0) {
        const int err = errno;
        if (err == ELOOP) return Refused(hostPath, "a symbolic link; a lock file is never followed");
        // No lock file where none may be made: nothing can be replaced there either.
        if (err == ENOENT || err == EACCES || err == EPERM || err == EROFS || err == ENOTDIR) return {};
        return CallFailure(FileOp::Open, "lock", hostPath, err);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        System().Close(fd);
        return CallFailure(FileOp::Open, "lock", hostPath, err);
    }
    const uid_t user = ::geteuid();
    std::string why;
    if (!S_ISREG(st.st_mode))
        why = "not a regular file";
    else if (st.st_uid != user && st.st_uid != 0)
        why = "owned by user " + std::to_string(st.st_uid) + ", not by this run's user or root";
    if (!why.empty()) {
        System().Close(fd);
        return Refused(hostPath, why);
    }
    for (Held& held : locks_) {
        if (held.device == st.st_dev && held.inode == st.st_ino) {
            held.exclusive = held.exclusive || exclusive;
            System().Close(fd);
            return {};
        }
    }
    locks_.push_back({fd, st.st_dev, st.st_ino, exclusive, hostPath});
    return {};
}

std::string BoardLocks::Take(int waitSeconds) {
    std::sort(locks_.begin(), locks_.end(), [](const Held& a, const Held& b) {
        return std::tie(a.device, a.inode) < std::tie(b.device, b.inode);
    });
    const long deadline = MonotonicMs() + 1000L * waitSeconds;
    for (const Held& held : locks_) {
        const long left = std::max(0L, deadline - MonotonicMs());
        if (!WaitForFlock(held.fd, held.exclusive, static_cast<int>((left + 999) / 1000))) {
            std::string line = LockedLine(held.path, held.device, held.inode, waitSeconds);
            Release();
            return line;
        }
    }
    return {};
}

bool WaitForFlock(int fd, bool exclusive, int waitSeconds) {
    const int operation = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    const long deadline = MonotonicMs() + 1000L * waitSeconds;
    for (;;) {
        if (::flock(fd, operation) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (MonotonicMs() >= deadline) return false;
        SleepMs(RetryMs);
    }
}

std::string LockHolder(dev_t device, ino_t inode) {
    // Lines such as "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF": the holder's process
    // id, then the file as major:minor (hexadecimal) and inode.
    std::ifstream locks("/proc/locks");
    std::ostringstream key;
    key << std::hex;
    key.width(2);
    key.fill('0');
    key << major(device) << ":";
    key.width(2);
    key << minor(device) << ":" << std::dec << inode;
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, file;
        fields >> number >> kind;
        if (kind == "->") continue;  // a process waiting for the lock, not holding it
        fields >> mode >> access >> pid >> file;
        if (file != key.str() || pid.empty() || pid == "-1") continue;
        std::ifstream comm("/proc/" + pid + "/comm");
        std::string name;
        std::getline(comm, name);
        return "process " + pid + (name.empty() ? "" : " (" + name + ")");
    }
    return {};
}

std::string LockedLine(const std::string& hostPath, dev_t device, ino_t inode, int waitSeconds) {
    const std::string holder = LockHolder(device, inode);
    return ShownPath(hostPath) + " is locked" + (holder.empty() ? "" : " by " + holder) + "; waited " +
           std::to_string(waitSeconds) + " s";
}

}  // namespace host
