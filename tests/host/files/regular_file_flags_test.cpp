// SPDX-License-Identifier: MIT
// The status flags of a regular file opened through the trusted walk: opened with O_NONBLOCK
// (so that a FIFO put at its name cannot hold the run), then made blocking again with the
// flags asked for, unless the caller asked for O_NONBLOCK itself (a file only ever locked).
#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>

#include "host/files/trusted_walk.h"
#include "support/test_support.h"

namespace {

TEST(RegularFileFlags, AreTheOnesAskedForAndBlockingUnlessNonBlockingIsAsked) {
    testing_support::TempDir dir;
    const std::string path = dir.File("AREAS.BBS");
    testing_support::WriteText(path, "old");
    const struct Case {
        int asked;
    } cases[] = {{O_RDONLY}, {O_RDWR}, {O_WRONLY | O_APPEND}, {O_RDONLY | O_NONBLOCK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        host::FilePlace place;
        ASSERT_FALSE(host::WalkToPlace(path, host::PathStyle::Host, "open", place).Failed());
        host::FileDescriptor file;
        struct stat st;
        ASSERT_FALSE(host::OpenRegularFile(place, c.asked, "open", file, st).Failed());
        const int flags = ::fcntl(file.Get(), F_GETFL);
        EXPECT_EQ(flags & O_ACCMODE, c.asked & O_ACCMODE);
        EXPECT_EQ(flags & (O_APPEND | O_NONBLOCK), c.asked & (O_APPEND | O_NONBLOCK));
    }
}

}  // namespace
