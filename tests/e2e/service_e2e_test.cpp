// SPDX-License-Identifier: MIT
// keelswap as a service runs it: never as root by accident (--not-as-root).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using testing_support::ListDir;
using testing_support::TempDir;

// A board of one AREAS.BBS in dir, that anybody may write, set up by the test's user.
std::string AreasBoard(const TempDir& dir) {
    EXPECT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    testing_support::MakeSampleAreas(dir.File("IMAIL.AR"), 3);
    const std::string exe = testing_support::ConfiguredCopy(
        dir.Path(),
        {"--configured", "1", "--imail-ar", dir.File("IMAIL.AR"), "--messages-ra", "off", "--config-bbs",
         "off", "--folder-sys", "off", "--areas-bbs", "on", "--areas-bbs-path", dir.File("AREAS.BBS")});
    testing_support::HandLocksToNonOwner(dir.Path());
    return exe;
}

// As root, --not-as-root ends the run with 5 and the line that names the drop-in's User=,
// before anything is touched: no log file is made (a root-made one would lock the board's
// user out of it), no output written, and a conversion, an undo and a dry run alike.
TEST(NotAsRoot, ARootRunIsRefusedBeforeAnythingIsTouched) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    TempDir dir;
    const std::string exe = AreasBoard(dir);
    const std::vector<std::string> before = ListDir(dir.Path());
    for (const std::vector<std::string>& extra : std::vector<std::vector<std::string>>{
             {}, {"--dry-run"}, {"--undo"}, {"--log", dir.File("keelswap.log")}}) {
        std::vector<std::string> argv = {exe, "--not-as-root"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        const auto r = testing_support::Run(argv, dir.Path());
        EXPECT_EQ(r.exitCode, 5) << r.out << r.err;
        EXPECT_EQ(
            r.err,
            "keelswap: --not-as-root: this run is root's; the unit's drop-in must set User= to the board's "
            "user; nothing was done\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(ListDir(dir.Path()), before);
    }
}

// As the board's user the same command line converts, and its log file is that user's.
TEST(NotAsRoot, TheBoardsUserRuns) {
    TempDir dir;
    const std::string exe = AreasBoard(dir);
    const auto r =
        testing_support::RunAsNonOwner({exe, "--not-as-root", "--log", dir.File("keelswap.log")}, dir.Path());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(testing_support::PathExists(dir.File("AREAS.BBS")));
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("keelswap.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, testing_support::NonOwnerIsAnotherUser() ? 65534u : ::geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
