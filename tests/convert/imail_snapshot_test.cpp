// SPDX-License-Identifier: MIT
// One snapshot of IMAIL.AR: a file that changes between the open and the end of the read (a
// mail program appending, cutting, rewriting or replacing it) stops the run with 75 before
// anything is written, instead of converting a mix or failing with 100.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "convert/output_run.h"
#include "host/system/system_calls.h"

namespace {

using output_test::AreaSpec;
using output_test::MakeArea;
using output_test::OutputRun;
using testing_support::ListDir;
using testing_support::ReadBytes;

// Passes every call on, and does a change to IMAIL.AR at the first read of it, which is the
// pass's (the open before only finds it).
class ChangeAtFirstRead : public host::SystemCalls {
  public:
    explicit ChangeAtFirstRead(std::function<void()> change) : change_(std::move(change)) {
        host::UseSystemCalls(this);
    }
    ~ChangeAtFirstRead() override { host::UseSystemCalls(nullptr); }
    int Openat(int dirFd, const char* name, int flags, mode_t mode) override {
        const int fd = SystemCalls::Openat(dirFd, name, flags, mode);
        if (std::string(name) == "IMAIL.AR") pass_ = fd;
        return fd;
    }
    int Close(int fd) override {
        if (fd == pass_) pass_ = -1;
        return SystemCalls::Close(fd);
    }
    ssize_t Read(int fd, void* data, size_t size) override {
        if (fd == pass_ && !changed_) {
            changed_ = true;
            change_();
        }
        return SystemCalls::Read(fd, data, size);
    }
    bool Changed() const { return changed_; }

  private:
    std::function<void()> change_;
    int pass_ = -1;
    bool changed_ = false;
};

TEST(ImailSnapshot, AChangeDuringTheReadStopsWith75AndWritesNothing) {
    const std::vector<convert::ImailArea> areas = {MakeArea(AreaSpec(1, "ONE")), MakeArea(AreaSpec(2, "TWO")),
                                                   MakeArea(AreaSpec(3, "THREE"))};
    const auto write = [](const std::string& path, const std::vector<convert::ImailArea>& list,
                          const char* mode) {
        FILE* f = std::fopen(path.c_str(), mode);
        for (const auto& a : list)
            std::fwrite(a.bytes, 1, sizeof a.bytes, f);
        std::fclose(f);
    };
    const struct {
        const char* what;
        std::function<void(const std::string& dir)> change;
    } cases[] = {
        {"an area appended", [&](const std::string& dir) { write(dir + "/IMAIL.AR", {areas[0]}, "ab"); }},
        {"cut in the middle of a record",
         [](const std::string& dir) { ASSERT_EQ(::truncate((dir + "/IMAIL.AR").c_str(), 674 + 300), 0); }},
        {"rewritten in place, same size",
         [&](const std::string& dir) {
             write(dir + "/IMAIL.AR", {areas[2], areas[1], areas[0]}, "r+b");
         }},
        {"replaced by another file",
         [&](const std::string& dir) {
             write(dir + "/NEW.AR", {areas[2], areas[1], areas[0]}, "wb");
             ASSERT_EQ(::rename((dir + "/NEW.AR").c_str(), (dir + "/IMAIL.AR").c_str()), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OutputRun run(output_test::MessagesRa | output_test::AreasBbs | output_test::FolderSys);
        run.WriteAreas(areas);
        const std::vector<uint8_t> ra(25600, 5);
        testing_support::WriteBytes(run.File("MESSAGES.RA"), ra);
        testing_support::WriteText(run.File("AREAS.BBS"), "old\r\n");
        const std::string dir = run.Dir();
        int code = -1;
        {
            ChangeAtFirstRead stub([&] { c.change(dir); });
            code = run.Run();
            EXPECT_TRUE(stub.Changed());
        }
        EXPECT_EQ(code, 75);
        EXPECT_EQ(run.place, "");
        EXPECT_EQ(ReadBytes(run.File("MESSAGES.RA")), ra);
        EXPECT_EQ(testing_support::ReadText(run.File("AREAS.BBS")), "old\r\n");
        EXPECT_EQ(ListDir(dir), (std::vector<std::string>{"AREAS.BBS", "IMAIL.AR", "MESSAGES.RA"}));
    }
}

// Without a change, a record cut short keeps its error 100.
TEST(ImailSnapshot, AnUnchangedShortRecordIsStillError100) {
    OutputRun run(output_test::AreasBbs);
    run.WriteAreas({MakeArea(AreaSpec(1, "ONE")), MakeArea(AreaSpec(2, "TWO"))});
    ASSERT_EQ(::truncate(run.File("IMAIL.AR").c_str(), 674 + 100), 0);
    EXPECT_EQ(run.Run(), 100);
    EXPECT_EQ(run.place, "ConvertAreas");
}

}  // namespace
