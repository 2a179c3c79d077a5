// SPDX-License-Identifier: MIT
// Outputs stay where and whose the operator keeps them: a linked MESSAGES.RA or FOLDER.SYS is
// updated at the link's target, which is loaded as the old file too, and a run as root leaves
// the board user's files the board user's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "convert/output_run.h"

namespace {

using output_test::AreaSpec;
using output_test::MakeArea;
using output_test::OutputRun;
using output_test::Pattern;
using testing_support::ListDir;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

struct LinkedOutput {
    const char* name;
    unsigned output;
    std::vector<uint8_t> old;
    size_t recordSize;
};

std::vector<LinkedOutput> Linked() {
    // One folder of the operator's own (a path, no board) that the new file must keep.
    std::vector<uint8_t> folder(122, 0);
    const std::string path = "C:\\FD\\NETMAIL";
    std::copy(path.begin(), path.end(), folder.begin());
    return {{"MESSAGES.RA", output_test::MessagesRa, Pattern(25600, 3), 128},
            {"FOLDER.SYS", output_test::FolderSys, folder, 122}};
}

TEST(OutputPlaces, ALinkedOutputIsUpdatedAtItsTargetAndStaysALink) {
    for (const LinkedOutput& o : Linked()) {
        SCOPED_TRACE(o.name);
        OutputRun run(o.output);
        run.WriteAreas({MakeArea(AreaSpec(2, "LINKED", "Linked board"))});
        ASSERT_EQ(::mkdir(run.File("ra").c_str(), 0755), 0);
        const std::string target = run.File("ra") + "/" + o.name;
        WriteBytes(target, o.old);
        ASSERT_EQ(::symlink((std::string("ra/") + o.name).c_str(), run.File(o.name).c_str()), 0);
        ASSERT_EQ(run.Run(), 0) << run.place;
        struct stat st;
        ASSERT_EQ(::lstat(run.File(o.name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        const auto now = ReadBytes(target);
        // The old file was loaded through the link: what the area did not change is kept.
        ASSERT_GE(now.size(), o.recordSize);
        if (o.output == output_test::MessagesRa) {
            EXPECT_EQ(now.size(), o.old.size());
            EXPECT_TRUE(std::equal(now.begin(), now.begin() + 128, o.old.begin()));  // board 1
            EXPECT_EQ(std::string(now.begin() + 129, now.begin() + 141), "Linked board");
        } else {
            EXPECT_EQ(now.size(), 2 * o.recordSize);
            EXPECT_TRUE(std::equal(o.old.begin(), o.old.end(), now.begin()));  // the operator's folder
        }
        EXPECT_EQ(ListDir(run.File("ra")), std::vector<std::string>{o.name});
    }
}

TEST(OutputPlaces, ARunAsRootKeepsTheBoardUsersOwnership) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    OutputRun run(output_test::MessagesRa | output_test::FolderSys | output_test::AreasBbs);
    run.WriteAreas({MakeArea(AreaSpec(1, "OWNED"))});
    for (const char* name : {"MESSAGES.RA", "FOLDER.SYS", "AREAS.BBS"}) {
        WriteBytes(run.File(name),
                   name == std::string("MESSAGES.RA") ? Pattern(25600) : std::vector<uint8_t>{});
        ASSERT_EQ(::chown(run.File(name).c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(run.Run(), 0) << run.place;
    for (const char* name : {"MESSAGES.RA", "FOLDER.SYS", "AREAS.BBS"}) {
        struct stat st;
        ASSERT_EQ(::stat(run.File(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u) << name;
        EXPECT_EQ(st.st_gid, 65534u) << name;
        EXPECT_GT(st.st_size, 0) << name;
    }
}

}  // namespace
