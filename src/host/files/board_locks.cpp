// SPDX-License-Identifier: MIT
#include "host/files/board_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <tuple>

#include "host/files/dos_error.h"
#include "host/files/file_failure.h"
#include "host/files/trusted_walk.h"
#include "host/system/clock.h"
#include "host/system/kernel_files.h"
#include "host/system/process_attributes.h"
#include "host/system/stop_point.h"
#include "host/system/system_calls.h"

namespace host {
namespace {

// How often a lock held by another is tried again.
constexpr int RetryMs = 20;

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
    FilePlace place;
    if (base::DosResult walked = WalkToPlace(hostPath, PathStyle::Host, "lock", place); walked.Failed()) {
        // A link not to be followed is refused; a missing directory simply has no lock.
        if (place.refused) return walked;
        return {};
    }
    if (!place.exists) {
        // A dry run makes none; nor is one made where no file may be made: nothing can be
        // replaced there either.
        if (!exclusive || System().Faccessat(place.dir.Get(), ".", W_OK | X_OK, 0) != 0) return {};
    }
    // A lock file that is not the run's own would let another user hold the board, or, where
    // the run skipped it, run beside it: either way it is refused, never passed over.
    const auto refuse = [&](const std::string& why) {
        return FileFailure(DosAccessDenied, "lock", place.Path(), why);
    };
    // Not even the run's own link: the run would lock, and make private, whatever it names.
    if (place.finalIsLink)
        return FileFailure(DosAccessDenied, "lock", hostPath,
                           "the lock file is a symbolic link (to " + ShownPath(place.Path()) +
                               "); a lock file is never a link");
    // Root also takes the lock file of the directory's owner, who could remove or replace it
    // anyway: the board user's own, or one a run as root made there and gave away.
    struct stat dirSt;
    if (place.dir.Status(dirSt) != 0) return CallFailure(FileOp::Open, "lock", hostPath, errno);
    const bool asRoot = EffectiveUser() == 0;
    const auto ownedHere = [&](uid_t owner) {
        return TrustedOwner(owner) || (asRoot && owner == dirSt.st_uid);
    };
    if (place.exists && S_ISREG(place.st.st_mode) && !ownedHere(place.st.st_uid))
        return refuse("the lock file belongs to " + UserWords(place.st.st_uid) +
                      ", neither the run's user nor root (another user's run on this board?)");
    if (place.exists && S_ISREG(place.st.st_mode) && place.st.st_uid != EffectiveUser() && !asRoot &&
        System().Faccessat(place.dir.Get(), place.name.c_str(), R_OK, 0) != 0)
        return refuse(
            "the lock file belongs to root and this run's user cannot open it (a run as root made "
            "it); as root, give it to the directory's owner: chown " +
            std::to_string(dirSt.st_uid) + ":" + std::to_string(dirSt.st_gid) + " " +
            ShownPath(place.Path()));
    FileDescriptor file;
    OwnFileOpen how;
    how.directoryOwnerToo = asRoot;
    // Only ever locked: it stays non-blocking, which flock does not heed.
    if (base::DosResult opened =
            OpenOwnFile(place, hostPath, PathStyle::Host, O_RDONLY | O_NONBLOCK, 0600, file, &how);
        opened.Failed())
        return opened;
    struct stat st = how.file;
    // A second name is a hard link someone made to another file; a file that others may open
    // is one they could hold locked.
    if (st.st_nlink != 1)
        return refuse("the lock file has " + std::to_string(st.st_nlink) +
                      " names (a hard link to another file)");
    // Root's run in another user's directory gives the lock file it has just made to that
    // directory's owner and group, so that the board's user can take it in the next run. Only
    // a file made by this very open, still a regular file with one name, seen on its
    // descriptor; one that was there already is never given away.
    if (asRoot && how.created && how.dir.st_uid != 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) {
        if (System().Fchown(file.Get(), how.dir.st_uid, how.dir.st_gid) != 0)
            return CallFailure(FileOp::Other, "lock", hostPath, errno);
        st.st_uid = how.dir.st_uid;
    }
    if ((st.st_mode & 077) != 0) {
        if (st.st_uid != EffectiveUser() && !(asRoot && st.st_uid == how.dir.st_uid))
            return refuse("the lock file is root's and others may open it, so they could hold it");
        // The run's own: made private again.
        if (System().Fchmod(file.Get(), 0600) != 0)
            return CallFailure(FileOp::Other, "lock", hostPath, errno);
    }
    for (Held& held : locks_) {
        if (held.device == st.st_dev && held.inode == st.st_ino) {
            held.exclusive = held.exclusive || exclusive;
            return {};
        }
    }
    locks_.push_back({file.Release(), st.st_dev, st.st_ino, exclusive, hostPath});
    return {};
}

std::string BoardLocks::Take(int waitSeconds, const LockWaitNotice& waiting) {
    std::sort(locks_.begin(), locks_.end(), [](const Held& a, const Held& b) {
        return std::tie(a.device, a.inode) < std::tie(b.device, b.inode);
    });
    const long start = MonotonicMs();
    const long deadline = start + 1000L * waitSeconds;
    bool told = false;
    waited_ = false;
    for (const Held& held : locks_) {
        const long left = std::max(0L, deadline - MonotonicMs());
        // Asked after each try that found the lock held, before the wait gives up: told once,
        // after a second, a wait of one second too (the try that meets the deadline is told by
        // the same clock reading, so a wait of one second never gives up untold).
        const auto tell = [&](long now) {
            waited_ = true;
            if (told || !waiting || now - start < 1000) return false;
            told = true;
            waiting(FindLockHolder(held.device, held.inode));
            return false;
        };
        if (!WaitForFlock(held.fd, held.exclusive, static_cast<int>((left + 999) / 1000), tell)) {
            std::string line = LockedLine(held.path, held.device, held.inode, waitSeconds);
            Release();
            return line;
        }
    }
    return {};
}

bool WaitForFlock(int fd, bool exclusive, int waitSeconds, const std::function<bool(long now)>& giveUp) {
    const int operation = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    const long deadline = MonotonicMs() + 1000L * waitSeconds;
    for (bool first = true;; first = false) {
        if (System().Flock(fd, operation) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (first) StopPoint("lock-wait");
        const long now = MonotonicMs();
        if (giveUp && giveUp(now)) return false;
        if (now >= deadline) return false;
        SleepMs(RetryMs);
    }
}

namespace {

// The numbers after a field's name in /proc/PID/status ("Uid:\t0\t0\t0\t0").
std::vector<unsigned long> StatusNumbers(const std::string& status, const std::string& field) {
    std::vector<unsigned long> numbers;
    std::istringstream lines(status);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(field + ":", 0) != 0) continue;
        std::istringstream values(line.substr(field.size() + 1));
        unsigned long n;
        while (values >> n)
            numbers.push_back(n);
        break;
    }
    return numbers;
}

}  // namespace

std::string LockHolderFound::Words() const {
    std::string words = "process " + pid;
    if (!process.empty()) words += " (" + process + ")";
    if (user) words += " of user " + UserWords(*user);
    return words;
}

bool LockHolderFound::StrangerTo(const struct stat& st) const {
    if (!user || *user == EffectiveUser() || *user == 0 || *user == st.st_uid) return false;
    return std::find(groups.begin(), groups.end(), st.st_gid) == groups.end();
}

std::optional<LockHolderFound> FindLockHolder(dev_t device, ino_t inode) {
    // Lines such as "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF": the holder's process
    // id, then the file as major:minor (hexadecimal) and inode.
    std::istringstream locks(FileLocksTable());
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
        // A holder in another PID namespace shows as 0 (or -1): the system names none.
        if (file != key.str() || pid.empty() || pid == "-1" || pid == "0") continue;
        LockHolderFound holder;
        holder.pid = pid;
        std::istringstream comm(ReadProcessFile(pid, ProcessFile::Name));
        std::getline(comm, holder.process);
        const std::string status = ReadProcessFile(pid, ProcessFile::Status);
        const std::vector<unsigned long> uids = StatusNumbers(status, "Uid");
        const std::vector<unsigned long> gids = StatusNumbers(status, "Gid");
        if (uids.size() >= 2 && gids.size() >= 2) {
            holder.user = static_cast<uid_t>(uids[1]);
            holder.groups.push_back(static_cast<gid_t>(gids[1]));
            for (unsigned long g : StatusNumbers(status, "Groups"))
                holder.groups.push_back(static_cast<gid_t>(g));
        }
        return holder;
    }
    return std::nullopt;
}

std::string LockHolder(dev_t device, ino_t inode) {
    const std::optional<LockHolderFound> holder = FindLockHolder(device, inode);
    return holder ? holder->Words() : std::string();
}

std::string WaitingLine(const std::optional<LockHolderFound>& holder) {
    std::string line = "Waiting for the board's lock";
    if (holder) {
        line += " (held by " + holder->pid;
        std::string user;
        if (holder->user) {
            user = UserWords(*holder->user);  // "bbs (uid 1000)", or "uid 1000" alone
            if (const size_t paren = user.find(" ("); paren != std::string::npos) user.resize(paren);
        }
        if (!user.empty() || !holder->process.empty())
            line += ", " + (user.empty() ? std::string("?") : user) + ": " +
                    (holder->process.empty() ? std::string("?") : holder->process);
        line += ")";
    }
    return line + "\xE2\x80\xA6";  // …
}

std::string LockedLine(const std::string& hostPath, dev_t device, ino_t inode, int waitSeconds) {
    const std::string holder = LockHolder(device, inode);
    return ShownPath(hostPath) + " is locked" + (holder.empty() ? "" : " by " + holder) + "; waited " +
           std::to_string(waitSeconds) + " s";
}

}  // namespace host
