// SPDX-License-Identifier: MIT
// Lock files that a run as root makes in a directory of another user: given to that user only
// when this very run has just made them, never when something stood there first.
#include "host/files/board_locks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/system/system_calls.h"
#include "support/test_support.h"

namespace {

using testing_support::TempDir;

constexpr uid_t Nobody = 65534;

// What stands in the lock file's place, and when it was put there.
enum class Planted {
    Nothing,
    FileInTheGap,      // root's file, made between the walk and the create
    HardLinkInTheGap,  // a second name of root's file, made between the walk and the create
    HardLinkBefore,    // the same, there before the run looked
};

struct PlantCase {
    const char* what;
    Planted planted;
    bool added;  // the lock is taken
};

// Stands in for the system calls: plants at the create of the lock file what the case asks,
// and counts the chowns.
class Planter : public host::SystemCalls {
  public:
    Planter(Planted planted, std::string dir) : planted_(planted), dir_(std::move(dir)) {
        host::UseSystemCalls(this);
    }
    ~Planter() override { host::UseSystemCalls(nullptr); }
    Planter(const Planter&) = delete;
    Planter& operator=(const Planter&) = delete;

    int Openat(int dirFd, const char* name, int flags, mode_t mode) override {
        if ((flags & O_CREAT) != 0 && std::string(name) == ".keelswap.lock") {
            if (planted_ == Planted::FileInTheGap) testing_support::WriteText(dir_ + "/.keelswap.lock", "");
            if (planted_ == Planted::HardLinkInTheGap) {
                EXPECT_EQ(::link((dir_ + "/root's").c_str(), (dir_ + "/.keelswap.lock").c_str()), 0);
            }
        }
        return SystemCalls::Openat(dirFd, name, flags, mode);
    }
    int Fchown(int fd, uid_t owner, gid_t group) override {
        ++chowns;
        return SystemCalls::Fchown(fd, owner, group);
    }
    int chowns = 0;

  private:
    Planted planted_;
    std::string dir_;
};

uid_t OwnerOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_uid;
}

TEST(LockFile, RootGivesAwayOnlyALockFileItHasJustMade) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, who makes lock files in another user's directory";
    const PlantCase cases[] = {
        {"nothing there: made and given to the directory's owner", Planted::Nothing, true},
        {"root's file planted between the walk and the create", Planted::FileInTheGap, true},
        {"a hard link planted between the walk and the create", Planted::HardLinkInTheGap, false},
        {"a hard link there before", Planted::HardLinkBefore, false},
    };
    for (const PlantCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string board = dir.File("board"), lock = board + "/.keelswap.lock";
        ASSERT_EQ(::mkdir(board.c_str(), 0755), 0);
        ASSERT_EQ(::chown(board.c_str(), Nobody, Nobody), 0);
        testing_support::WriteText(board + "/root's", "root's own file");
        if (c.planted == Planted::HardLinkBefore) {
            ASSERT_EQ(::link((board + "/root's").c_str(), lock.c_str()), 0);
        }
        Planter planter(c.planted, board);
        host::BoardLocks locks;
        const base::DosResult added = locks.Add(host::DirectoryLockPath(board), true);
        EXPECT_EQ(!added.Failed(), c.added) << added.note;
        if (c.planted == Planted::Nothing) {
            EXPECT_EQ(planter.chowns, 1);
            EXPECT_EQ(OwnerOf(lock), Nobody);
        } else {
            EXPECT_EQ(planter.chowns, 0);
            EXPECT_EQ(OwnerOf(lock), 0u);
            EXPECT_EQ(OwnerOf(board + "/root's"), 0u);
        }
        if (!c.added) {
            EXPECT_NE(added.note.find("2 names (a hard link to another file)"), std::string::npos)
                << added.note;
        }
    }
}

// Root takes the lock file of the directory's owner, which that user could replace anyway;
// a third user's stays refused.
TEST(LockFile, RootTakesTheDirectoryOwnersLockFileAndNoOneElses) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    for (const uid_t owner : {Nobody, uid_t{4242}}) {
        TempDir dir;
        const std::string board = dir.File("board"), lock = board + "/.keelswap.lock";
        ASSERT_EQ(::mkdir(board.c_str(), 0755), 0);
        ASSERT_EQ(::chown(board.c_str(), Nobody, Nobody), 0);
        testing_support::WriteText(lock, "");
        ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);
        ASSERT_EQ(::chown(lock.c_str(), owner, owner), 0);
        Planter planter(Planted::Nothing, board);
        host::BoardLocks locks;
        const base::DosResult added = locks.Add(host::DirectoryLockPath(board), true);
        EXPECT_EQ(added.Failed(), owner != Nobody) << owner << ": " << added.note;
        EXPECT_EQ(locks.Take(0), "");
        EXPECT_EQ(planter.chowns, 0);
        EXPECT_EQ(OwnerOf(lock), owner);
    }
}

}  // namespace

// A clock that reads as the case says, one reading a call, the last one again and again
// after them; a sleep passes at once.
class ScriptedClock : public host::SystemCalls {
  public:
    explicit ScriptedClock(std::vector<long> ms) : ms_(std::move(ms)) { host::UseSystemCalls(this); }
    ~ScriptedClock() override { host::UseSystemCalls(nullptr); }
    ScriptedClock(const ScriptedClock&) = delete;
    ScriptedClock& operator=(const ScriptedClock&) = delete;
    timespec MonotonicNow() override {
        const long ms = ms_[std::min(next_++, ms_.size() - 1)];
        return {ms / 1000, (ms % 1000) * 1000000};
    }
    int Nanosleep(const timespec*, timespec*) override { return 0; }

  private:
    std::vector<long> ms_;
    size_t next_ = 0;
};

// A wait of one second for a lock that stays held tells that it waits before it gives up,
// however the clock's readings fall about the second (the try that meets the deadline is
// told by the same reading); a wait of none tells nothing.
TEST(LockWait, AWaitOfOneSecondTellsThatItWaitsBeforeItGivesUp) {
    const struct {
        const char* what;
        int waitSeconds;
        std::vector<long> ms;
        bool told;
    } cases[] = {
        {"a try just before the second, the next at it", 1, {0, 0, 0, 999, 1000}, true},
        {"the tries on either side of the second", 1, {0, 0, 0, 400, 800, 1200}, true},
        {"no wait", 0, {0, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string lock = dir.File(".keelswap.lock");
        host::BoardLocks locks;
        ASSERT_FALSE(locks.Add(lock, true).Failed());
        testing_support::HeldFlock held(lock, "holder");
        ASSERT_TRUE(held.Held());
        ScriptedClock clock(c.ms);
        int told = 0;
        const std::string line = locks.Take(c.waitSeconds, [&](const auto&) { ++told; });
        EXPECT_NE(line, "");
        EXPECT_EQ(told, c.told ? 1 : 0);
    }
}
