#pragma once
// SPDX-License-Identifier: MIT
// One run at a time on a board. The locks are flocks on lock files that no run ever replaces
// (a lock on a file that a save replaces stops excluding at the first rename): PROGRAM.lock
// beside the program file, for its settings, and .keelswap.lock in each directory that holds
// an output. A run takes them exclusive, a dry run shared; scripts may take part with
// flock(1) on the same files.
//
// A lock file is made by the run's user with mode 0600 and opened as the run's own files are
// (host/files/trusted_walk.h, OpenOwnFile): another user's link to it, anything but a regular
// file, a file of another user than the run's or root, a second name of another file, root's
// file that others may open or that this run's user may not is refused with 5 (the last with
// the chown that gives it to the directory's owner). A run as root also takes the lock file
// of the directory's owner, who could remove or replace it anyway, and gives a lock file it
// has just made in a directory of another user to that directory's owner and group, so that
// a set-up by root leaves nothing the board's user cannot take; only a file made by this very
// open (O_CREAT | O_EXCL | O_NOFOLLOW through the directory's descriptor, then a regular file
// with one name on its descriptor) is given away, never one that was there. A lock file is
// never passed over: another user could otherwise redirect it, hold it, or plant one to make
// a run go without it. A directory in which no file can be made gets no lock: nothing can be
// replaced in it either, and the save then fails where it always did.

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/dos_result.h"

namespace host {

// Seconds a run waits for a lock when it is not told otherwise.
constexpr int DefaultLockWaitSeconds = 60;

// The lock file of the settings in the program file at hostPath.
std::string ProgramLockPath(const std::string& programHostPath);
// The lock file of the outputs in a directory.
std::string DirectoryLockPath(const std::string& directory);

struct LockHolderFound;
// Told once when a wait for a lock has lasted a second: the holder where the system tells.
using LockWaitNotice = std::function<void(const std::optional<LockHolderFound>& holder)>;

// The locks one run holds, let go when the object goes.
class BoardLocks {
  public:
    BoardLocks() = default;
    BoardLocks(const BoardLocks&) = delete;
    BoardLocks& operator=(const BoardLocks&) = delete;
    ~BoardLocks();

    // Adds the lock file at hostPath, opened at once. An exclusive lock's file is made when
    // missing; a shared lock needs none where none exists. The same file added twice is
    // locked once (exclusive when either asks for it).
    base::DosResult Add(const std::string& hostPath, bool exclusive);

    // Takes every added lock, in the order of (device, inode), waiting up to waitSeconds in
    // all for another holder to let go. Empty when all are held; otherwise the line that says
    // which lock file is held and, where the system can tell, by which process, with every
    // lock taken so far let go again. After a second of waiting, waiting (when given) is told
    // once, with the holder where the system tells.
    std::string Take(int waitSeconds, const LockWaitNotice& waiting = {});
    // Whether the last Take found a lock held by another and waited for it.
    bool Waited() const { return waited_; }

    // Lets every lock go.
    void Release();

  private:
    struct Held {
        int fd;
        dev_t device;
        ino_t inode;
        bool exclusive;
        std::string path;
    };
    std::vector<Held> locks_;
    bool waited_ = false;
};

// Waits up to waitSeconds for a flock on the open fd; true once it is held. giveUp, where
// given, is asked after each try that found the lock held, with the monotonic clock's reading
// (MonotonicMs) by which that try is held against the deadline, and true ends the wait at once.
bool WaitForFlock(int fd, bool exclusive, int waitSeconds, const std::function<bool(long now)>& giveUp = {});

// The process that holds a lock, as the system tells of it (/proc/locks, /proc/PID).
struct LockHolderFound {
    std::string pid;
    std::string process;        // its name as its user chose it; empty when not told
    std::optional<uid_t> user;  // its effective user; nothing when not told (hidepid, another
                                // PID namespace, a process already gone)
    std::vector<gid_t> groups;  // its effective group and its supplementary groups

    // "process 123 (keelswap) of user bbs (uid 1000)", as much of it as is known.
    std::string Words() const;
    // Whether it is a stranger to a run on the file st: neither the run's user, root, nor the
    // file's owner or a member of its group. A holder whose user is not told is none.
    bool StrangerTo(const struct stat& st) const;
};
// The holder of a lock on the file (device, inode), read from /proc/locks; nothing when the
// system does not tell.
std::optional<LockHolderFound> FindLockHolder(dev_t device, ino_t inode);
// The same in words; empty when the system does not tell.
std::string LockHolder(dev_t device, ino_t inode);
// The line that says so, host text (names as the system has them): "Waiting for the board's
// lock (held by 123, bbs: keelswap)…".
std::string WaitingLine(const std::optional<LockHolderFound>& holder);
// The line of a lock not had within the wait: "PATH is locked by process 123 (keelswap) of
// user bbs (uid 1000); waited 5 s".
std::string LockedLine(const std::string& hostPath, dev_t device, ino_t inode, int waitSeconds);

}  // namespace host
