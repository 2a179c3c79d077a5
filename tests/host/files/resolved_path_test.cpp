// SPDX-License-Identifier: MIT
#include "host/files/resolved_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/system_faults.h"
#include "support/test_support.h"

namespace {

using testing_support::TempDir;

// Lays out a file, a directory and links in a temporary directory, then runs each path through the
// resolver and compares path, error and file kind with a table row. A path that fails to resolve
// must give an empty path and an errno value.
TEST(ResolveHostPath, FollowsLinksToWhatThePathFinallyNames) {
    TempDir dir;
    testing_support::WriteText(dir.File("keelswap"), "x");
    ::mkdir(dir.File("board").c_str(), 0755);
    ASSERT_EQ(::symlink("keelswap", dir.File("link").c_str()), 0);
    // A relative target counts from the link's own directory, so board/copy leads to link, then to
    // keelswap.
    ASSERT_EQ(::symlink("../link", dir.File("board/copy").c_str()), 0);
    // symlink() does not need its target to exist; only resolving this link gives ENOENT.
    ASSERT_EQ(::symlink("gone", dir.File("dangling").c_str()), 0);
    // The temporary directory may itself lie behind a link, so expected paths start from its
    // canonical form.
    const std::string real = std::filesystem::canonical(dir.Path()).string();
    const struct {
        std::string given, path;
        int error;
        bool regularFile;
    } cases[] = {
        {dir.File("keelswap"), real + "/keelswap", 0, true},
        {dir.File("board/copy"), real + "/keelswap", 0, true},  // a link to a link
        {dir.File("board/../link"), real + "/keelswap", 0, true},
        {dir.File("board"), real + "/board", 0, false},  // there, but no file
        {dir.File("missing"), "", ENOENT, false},
        {dir.File("dangling"), "", ENOENT, false},
        {dir.File("keelswap/inside"), "", ENOTDIR, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const host::ResolvedPath resolved = host::ResolveHostPath(c.given);
        EXPECT_EQ(resolved.path, c.path);
        EXPECT_EQ(resolved.error, c.error);
        EXPECT_EQ(resolved.regularFile, c.regularFile);
    }
}

// A file whose kind cannot be read is not taken for a regular file, nor for a path found.
TEST(ResolveHostPath, AFileThatCannotBeLookedAtIsNoRegularFile) {
    TempDir dir;
    testing_support::WriteText(dir.File("keelswap"), "x");
    int looks = 0;
    {
        testing_support::FaultySystem counting({testing_support::Call::Fstatat, 1 << 30, EIO});
        ASSERT_TRUE(host::ResolveHostPath(dir.File("keelswap")).regularFile);
        looks = counting.Count(testing_support::Call::Fstatat);
    }
    // The last look of the walk is the one at the file itself.
    testing_support::FaultySystem faulty({testing_support::Call::Fstatat, looks, EIO});
    const host::ResolvedPath resolved = host::ResolveHostPath(dir.File("keelswap"));
    EXPECT_TRUE(faulty.Hit());
    EXPECT_EQ(resolved.path, "");
    EXPECT_EQ(resolved.error, EIO);
    EXPECT_FALSE(resolved.regularFile);
}

// A link of another user to a file that is not theirs is not followed here either.
TEST(ResolveHostPath, ALinkTheWalkDoesNotFollowIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a link of another user";
    TempDir dir;
    testing_support::WriteText(dir.File("keelswap"), "x");
    ASSERT_EQ(::symlink(dir.File("keelswap").c_str(), dir.File("link").c_str()), 0);
    ASSERT_EQ(::lchown(dir.File("link").c_str(), 65534, 65534), 0);
    const host::ResolvedPath resolved = host::ResolveHostPath(dir.File("link"));
    EXPECT_EQ(resolved.path, "");
    EXPECT_EQ(resolved.error, EACCES);
}

}  // namespace
