// SPDX-License-Identifier: MIT
// Who counts as a stranger holding IMAIL.AR's lock, and how a holder is named: the system's
// own account of the holder (/proc) decides, and a holder whose user it does not tell is
// waited for as any other.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "host/files/board_locks.h"
#include "host/files/trusted_walk.h"
#include "support/test_support.h"

namespace {

TEST(LockHolder, AStrangerIsNeitherTheRunsUserRootNorTheFilesOwnerOrGroup) {
    const uid_t me = ::geteuid(), other = me == 4242 ? 4243 : 4242;
    struct stat file {};
    file.st_uid = 1500;
    file.st_gid = 1600;
    const struct {
        const char* what;
        std::optional<uid_t> user;
        std::vector<gid_t> groups;
        bool stranger;
    } cases[] = {
        {"the user not told", std::nullopt, {}, false},
        {"the run's user", me, {1}, false},
        {"root", 0, {1}, false},
        {"the file's owner", 1500, {1}, false},
        {"in the file's group", other, {1, 1600}, false},
        {"anyone else", other, {1, 2}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host::LockHolderFound holder{"123", "holder", c.user, c.groups};
        EXPECT_EQ(holder.StrangerTo(file), c.stranger);
    }
}

TEST(LockHolder, IsNamedWithItsProcessAndUser) {
    testing_support::TempDir dir;
    testing_support::WriteText(dir.File("locked"), "x");
    testing_support::HeldFlock held(dir.File("locked"), "holder");
    ASSERT_TRUE(held.Held());
    struct stat st;
    ASSERT_EQ(::stat(dir.File("locked").c_str(), &st), 0);
    const std::optional<host::LockHolderFound> found = host::FindLockHolder(st.st_dev, st.st_ino);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->pid, std::to_string(held.Pid()));
    EXPECT_EQ(found->process, "holder");
    EXPECT_EQ(found->user, ::geteuid());
    EXPECT_EQ(found->Words(),
              "process " + std::to_string(held.Pid()) + " (holder) of user " + host::UserWords(::geteuid()));
    EXPECT_FALSE(found->StrangerTo(st));
}

}  // namespace
