// SPDX-License-Identifier: MIT
// An old output that its load read is compared with the new bytes as it stands at its name
// when the replacement begins: the load's descriptor serves only where the name still leads
// to the file it read, unchanged since. A file put in its place, or written to, between the
// load and the replacement is replaced with the new bytes; one left alone keeps its inode.
// And no descriptor that a load kept outlives the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "convert/output_run.h"
#include "host/system/system_calls.h"

namespace {

using output_test::OutputRun;
using testing_support::ListDir;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_ino;
}

enum class Meanwhile { Nothing, PutAnotherFileInItsPlace, WrittenInPlace };

// Does what the case says to the file at path when the first replacement of the run (that of
// AREAS.BBS, as the pass begins) checks its target: after every load, before any save.
class BetweenLoadAndSave : public host::SystemCalls {
  public:
    BetweenLoadAndSave(std::string path, Meanwhile meanwhile)
        : path_(std::move(path)), meanwhile_(meanwhile) {
        host::UseSystemCalls(this);
    }
    ~BetweenLoadAndSave() override { host::UseSystemCalls(nullptr); }
    BetweenLoadAndSave(const BetweenLoadAndSave&) = delete;
    BetweenLoadAndSave& operator=(const BetweenLoadAndSave&) = delete;

    int Faccessat(int dirFd, const char* name, int mode, int flags) override {
        if (!done && std::string(name) == "AREAS.BBS" && mode == W_OK) {
            done = true;
            Change();
            standing = InodeOf(path_);
        }
        return SystemCalls::Faccessat(dirFd, name, mode, flags);
    }
    bool done = false;
    ino_t standing = 0;  // the inode at the name once changed

  private:
    void Change() const {
        std::vector<uint8_t> bytes = ReadBytes(path_);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(b ^ 0x5A);
        if (meanwhile_ == Meanwhile::PutAnotherFileInItsPlace) {
            WriteBytes(path_ + ".other", bytes);
            EXPECT_EQ(::rename((path_ + ".other").c_str(), path_.c_str()), 0);
        } else if (meanwhile_ == Meanwhile::WrittenInPlace) {
            const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
            ::close(fd);
        }
    }
    std::string path_;
    Meanwhile meanwhile_;
};

TEST(OldFileReread, TheReplacementComparesWithTheFileAsItStandsAtItsName) {
    const char* const loaded[] = {"MESSAGES.RA", "CONFIG.BBS", "FOLDER.SYS"};
    const struct Case {
        const char* what;
        Meanwhile meanwhile;
        bool replaced;  // the name leads to a new file afterwards
    } cases[] = {
        {"left alone", Meanwhile::Nothing, false},
        {"another file put in its place", Meanwhile::PutAnotherFileInItsPlace, true},
        {"written in place", Meanwhile::WrittenInPlace, true},
    };
    for (const char* name : loaded) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << name << ", " << c.what);
            OutputRun run(output_test::MessagesRa | output_test::ConfigBbs | output_test::FolderSys |
                          output_test::AreasBbs);
            run.WriteAreas({output_test::MakeArea({1, "ECHO.ONE"})});
            ASSERT_EQ(run.Run(), 0);  // the first run makes every output: the second changes none
            const std::string path = run.File(name);
            const std::vector<uint8_t> made = ReadBytes(path);
            const size_t descriptors = ListDir("/proc/self/fd").size();
            ino_t standing = 0;
            {
                BetweenLoadAndSave change(path, c.meanwhile);
                ASSERT_EQ(run.Run(), 0);
                ASSERT_TRUE(change.done);
                standing = change.standing;
            }
            EXPECT_EQ(ReadBytes(path), made);
            EXPECT_EQ(InodeOf(path) != standing, c.replaced);
            EXPECT_EQ(ListDir("/proc/self/fd").size(), descriptors);
            // A dry run loads the old files too, and saves none.
            EXPECT_EQ(run.DryRun(), 0);
            EXPECT_EQ(ListDir("/proc/self/fd").size(), descriptors);
        }
    }
}

}  // namespace
