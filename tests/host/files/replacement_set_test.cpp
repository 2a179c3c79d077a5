// SPDX-License-Identifier: MIT
// What the next run makes of a set that a crash left between two renames: the links to the
// old files put back where a target was already replaced, and dropped where it was not.
#include "host/files/replacement_set.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using testing_support::ListDir;
using testing_support::ReadText;
using testing_support::TempDir;
using testing_support::WriteText;

TEST(InterruptedSet, ReplacedTargetsGetTheirOldFileBackAndTheOthersLoseTheLink) {
    TempDir dir;
    // MESSAGES.RA was renamed over (its link holds the old file); CONFIG.BBS was not yet.
    WriteText(dir.File("MESSAGES.RA.keelswap-ab3def7hij1lmn0p.old"), "old boards");
    WriteText(dir.File("MESSAGES.RA"), "new boards");
    WriteText(dir.File("CONFIG.BBS"), "old config");
    ASSERT_EQ(
        ::link(dir.File("CONFIG.BBS").c_str(), dir.File("CONFIG.BBS.keelswap-qr5tuv9xyz2bcd4f.old").c_str()),
        0);
    EXPECT_TRUE(host::RecoverInterruptedSet(dir.File("MESSAGES.RA")));
    EXPECT_FALSE(host::RecoverInterruptedSet(dir.File("CONFIG.BBS")));
    EXPECT_EQ(ReadText(dir.File("MESSAGES.RA")), "old boards");
    EXPECT_EQ(ReadText(dir.File("CONFIG.BBS")), "old config");
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"CONFIG.BBS", "MESSAGES.RA"}));
    // Nothing of another target's name is touched.
    WriteText(dir.File("MESSAGES.RAX.keelswap-gh6jkl8nop3rst5v.old"), "other");
    EXPECT_FALSE(host::RecoverInterruptedSet(dir.File("MESSAGES.RA")));
    EXPECT_EQ(ReadText(dir.File("MESSAGES.RAX.keelswap-gh6jkl8nop3rst5v.old")), "other");
}

// In a directory that others may write, anyone can make a file of that name: it goes back
// over the output only when it is the run's user's or root's, or of the output's own owner,
// as a link a run took to the old file is. Otherwise the output would become that user's.
TEST(InterruptedSet, AnotherUsersFileOfThatNameIsNotPutBack) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of another user";
    TempDir dir;
    const std::string planted = dir.File("MESSAGES.RA.keelswap-ab3def7hij1lmn0p.old");
    WriteText(dir.File("MESSAGES.RA"), "root's boards");
    WriteText(planted, "planted boards");
    ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(host::RecoverInterruptedSet(dir.File("MESSAGES.RA")));
    EXPECT_EQ(ReadText(dir.File("MESSAGES.RA")), "root's boards");
    EXPECT_EQ(ReadText(planted), "planted boards");
    // The board user's output: that user's link is theirs to put back.
    ASSERT_EQ(::chown(dir.File("MESSAGES.RA").c_str(), 65534, 65534), 0);
    EXPECT_TRUE(host::RecoverInterruptedSet(dir.File("MESSAGES.RA")));
    EXPECT_EQ(ReadText(dir.File("MESSAGES.RA")), "planted boards");
}

TEST(InterruptedSet, TheNextRunPutsTheBoardBackBeforeItConverts) {
    TempDir dir;
    testing_support::MakeSampleAreas(dir.File("IMAIL.AR"), 20);
    const std::string exe = testing_support::ConfiguredCopy(
        dir.Path(), {"--configured", "1", "--imail-ar", "IMAIL.AR", "--areas-bbs", "on", "--areas-bbs-path",
                     "AREAS.BBS", "--messages-ra", "off", "--config-bbs", "off", "--folder-sys", "off"});
    ASSERT_EQ(testing_support::Run({exe}, dir.Path()).exitCode, 0);
    const std::string converted = ReadText(dir.File("AREAS.BBS"));
    // A crash after AREAS.BBS was renamed over, its link to the old list left.
    WriteText(dir.File("AREAS.BBS.keelswap-ab3def7hij1lmn0p.old"), "the list before\r\n");
    const auto r = testing_support::Run({exe}, dir.Path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "keelswap: an earlier run was interrupted between its renames; " +
                         dir.File("AREAS.BBS") + " is put back as it was before that run\n");
    EXPECT_EQ(ReadText(dir.File("AREAS.BBS")), converted);  // then converted as always
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"AREAS.BBS", "IMAIL.AR", "keelswap"}));
}

}  // namespace
