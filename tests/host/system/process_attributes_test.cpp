// SPDX-License-Identifier: MIT
// The process's user, group and umask, asked once: the system's own values, and a forked
// child that changes them before it goes on gets its own, not its maker's.

#include "host/system/process_attributes.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

mode_t SystemsUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

TEST(ProcessAttributes, AreTheSystemsOwnAndAForkedChildAsksForItsOwn) {
    EXPECT_EQ(host::EffectiveUser(), ::geteuid());
    EXPECT_EQ(host::EffectiveGroup(), ::getegid());
    EXPECT_EQ(host::FileCreationMask(), SystemsUmask());
    const mode_t childsMask = SystemsUmask() == 077 ? 027 : 077;
    const pid_t child = ::fork();
    if (child == 0) {
        ::umask(childsMask);
        // Root's child becomes nobody, as the tests' other users do.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(10);
        if (host::FileCreationMask() != childsMask) ::_exit(11);
        if (host::EffectiveUser() != ::geteuid()) ::_exit(12);
        if (host::EffectiveGroup() != ::getegid()) ::_exit(13);
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The maker's are its own still.
    EXPECT_EQ(host::FileCreationMask(), SystemsUmask());
}

}  // namespace
