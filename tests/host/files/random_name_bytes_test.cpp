// SPDX-License-Identifier: MIT
// The random bytes of the names made beside a target: one draw of the system's random source
// for many names while a RandomNameBytes lives, each name's own outside one; every name
// different and of its form, a failed draw the name's failure, and a forked child drawing
// its own instead of its maker's next names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <set>
#include <string>

#include "host/files/dos_error.h"
#include "host/files/temp_names.h"
#include "support/system_faults.h"

namespace {

using testing_support::Call;
using testing_support::CallFault;
using testing_support::FaultySystem;

constexpr CallFault CountOnly{Call::Clock, 1, 0};  // the clock cannot fail: counts only

struct NamesCase {
    const char* what;
    bool shared;      // made while a RandomNameBytes lives
    int names;        // how many are made
    CallFault fault;  // CountOnly for none
    int draws;        // the getrandom calls they take
    int failsAt;      // the first name that fails (1 the first), 0 for none
};

const NamesCase NamesCases[] = {
    {"each name its own draw", false, 3, CountOnly, 3, 0},
    {"16 names from one draw", true, 16, CountOnly, 1, 0},
    {"the 17th draws again", true, 17, CountOnly, 2, 0},
    {"40 names from three draws", true, 40, CountOnly, 3, 0},
    {"an interrupted draw is made again", true, 16, {Call::Getrandom, 1, EINTR}, 2, 0},
    {"a draw that fails fails its name", true, 20, {Call::Getrandom, 2, ENOSYS}, 2, 17},
    {"without a shared draw, the name's own", false, 3, {Call::Getrandom, 2, ENOSYS}, 2, 2},
};

TEST(RandomNameBytes, NamesTakeTheirBytesFromOneDrawWhileOneLives) {
    for (const NamesCase& c : NamesCases) {
        SCOPED_TRACE(c.what);
        std::optional<host::RandomNameBytes> shared;
        if (c.shared) shared.emplace();
        FaultySystem counting(c.fault);
        std::set<std::string> made;
        int failedAt = 0;
        for (int i = 1; i <= c.names && failedAt == 0; ++i) {
            std::string name;
            const base::DosResult result = host::SiblingName(AT_FDCWD, "AREAS.BBS", "tmp", name);
            if (result.Failed()) {
                failedAt = i;
                EXPECT_EQ(result.code, host::DosAccessDenied);
                EXPECT_EQ(result.note.rfind("no random name can be had: ", 0), 0u) << result.note;
                continue;
            }
            EXPECT_TRUE(host::IsSiblingName(AT_FDCWD, name, "AREAS.BBS", "tmp")) << name;
            made.insert(name);
        }
        EXPECT_EQ(failedAt, c.failsAt);
        EXPECT_EQ(made.size(), static_cast<size_t>(c.failsAt == 0 ? c.names : c.failsAt - 1));
        EXPECT_EQ(counting.Count(Call::Getrandom), c.draws);
    }
}

// One inside another takes from the outer one's draw; once the outer one is gone, each name
// draws its own again.
TEST(RandomNameBytes, AnInnerOneSharesTheOuterDrawAndTheEndOfTheOuterEndsIt) {
    FaultySystem counting(CountOnly);
    std::string name;
    {
        const host::RandomNameBytes outer;
        ASSERT_FALSE(host::SiblingName(AT_FDCWD, "CONFIG.BBS", "old", name).Failed());
        {
            const host::RandomNameBytes inner;
            ASSERT_FALSE(host::SiblingName(AT_FDCWD, "CONFIG.BBS", "old", name).Failed());
        }
        ASSERT_FALSE(host::SiblingName(AT_FDCWD, "CONFIG.BBS", "old", name).Failed());
        EXPECT_EQ(counting.Count(Call::Getrandom), 1);
    }
    ASSERT_FALSE(host::SiblingName(AT_FDCWD, "CONFIG.BBS", "old", name).Failed());
    ASSERT_FALSE(host::SiblingName(AT_FDCWD, "CONFIG.BBS", "old", name).Failed());
    EXPECT_EQ(counting.Count(Call::Getrandom), 3);
}

// A forked child makes names of its own: it draws anew, it does not take the bytes its maker
// still holds for its next names.
TEST(RandomNameBytes, AForkedChildDrawsItsOwn) {
    const host::RandomNameBytes shared;
    std::string first;
    ASSERT_FALSE(host::SiblingName(AT_FDCWD, "FOLDER.SYS", "tmp", first).Failed());
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        FaultySystem counting(CountOnly);
        std::string name;
        if (host::SiblingName(AT_FDCWD, "FOLDER.SYS", "tmp", name).Failed()) ::_exit(10);
        if (counting.Count(Call::Getrandom) != 1) ::_exit(11);
        if (::write(fds[1], name.data(), name.size()) != static_cast<ssize_t>(name.size())) ::_exit(12);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string childs;
    char c;
    while (::read(fds[0], &c, 1) == 1)
        childs += c;
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string next;
    ASSERT_FALSE(host::SiblingName(AT_FDCWD, "FOLDER.SYS", "tmp", next).Failed());
    EXPECT_NE(childs, next);
    EXPECT_NE(childs, first);
}

}  // namespace
