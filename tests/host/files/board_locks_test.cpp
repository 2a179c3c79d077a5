// SPDX-License-Identifier: MIT
// Lock files that a run as root makes in a directory of another user: given to that user only
// when this very run has just made them, never when something stood there first.
#include "host/files/board_locks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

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
