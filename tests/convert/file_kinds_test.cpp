// What stands at IMAIL.AR's or an old output's path and is not a plain file of the run's: a
// FIFO, a socket, a directory, a link to a device, an old file that cannot be opened or read.
// Each stops the run before anything is written, in the dry run too, and nothing blocks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "convert/output_run.h"
#include "host/system/system_calls.h"

namespace {

using output_test::AreaSpec;
using output_test::MakeArea;
using output_test::OutputRun;
using output_test::Pattern;
using testing_support::ListDir;
using testing_support::ReadBytes;

constexpr unsigned AllOutputs =
    output_test::MessagesRa | output_test::ConfigBbs | output_test::FolderSys | output_test::AreasBbs;

struct FileOfTheRun {
    const char* name;
    const char* place;  // where the run stops on it
    size_t size;        // of a good old file
};
const FileOfTheRun Files[] = {
    {"IMAIL.AR", "ConvertAreas", 674},     {"MESSAGES.RA", "LoadMessagesRa", 25600},
    {"CONFIG.BBS", "LoadConfigBbs", 9711}, {"FOLDER.SYS", "LoadFolderSys", 122},
    {"AREAS.BBS", "StartAreasBbs", 20},
};

enum class Kind { Fifo, Socket, Directory, LinkToDevNull, LinkToDevZero };
struct KindCase {
    Kind kind;
    const char* words;
};
const KindCase Kinds[] = {
    {Kind::Fifo, "a FIFO"},
    {Kind::Socket, "a socket"},
    {Kind::Directory, "a directory"},
    {Kind::LinkToDevNull, "a character device"},
    {Kind::LinkToDevZero, "a character device"},
};

void Plant(const std::string& path, Kind kind) {
    switch (kind) {
        case Kind::Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
            break;
        case Kind::Socket: {
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un at{};
            at.sun_family = AF_UNIX;
            ASSERT_LT(path.size(), sizeof at.sun_path);
            std::memcpy(at.sun_path, path.c_str(), path.size() + 1);
            ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
            ::close(s);
            break;
        }
        case Kind::Directory:
            ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
            break;
        case Kind::LinkToDevNull:
            ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0);
            break;
        case Kind::LinkToDevZero:
            ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
            break;
    }
}

// Good old files for every output but the one under test, and IMAIL.AR.
void WriteGoodFiles(OutputRun& run, const char* except) {
    if (std::string(except) != "IMAIL.AR") run.WriteAreas({MakeArea(AreaSpec(1, "T", "D"))});
    for (const FileOfTheRun& f : Files) {
        const std::string name = f.name;
        if (name != except && name != "IMAIL.AR")
            testing_support::WriteBytes(run.File(name), Pattern(f.size));
    }
}

// Every file's bytes (or what it is), to compare before and after.
std::vector<std::vector<uint8_t>> Snapshot(const OutputRun& run) {
    std::vector<std::vector<uint8_t>> bytes;
    for (const FileOfTheRun& f : Files) {
        struct stat st;
        const bool regular = ::stat(run.File(f.name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
        bytes.push_back(regular ? ReadBytes(run.File(f.name)) : std::vector<uint8_t>{});
    }
    return bytes;
}

TEST(FileKinds, WhatIsNotARegularFileIsRefusedAtOnceAndNothingIsWritten) {
    ::alarm(120);  // a run that blocks on a FIFO or reads /dev/zero ends the test, not CI
    for (const FileOfTheRun& f : Files) {
        for (const KindCase& k : Kinds) {
            for (const bool dry : {false, true}) {
                SCOPED_TRACE(testing::Message() << f.name << " " << k.words << (dry ? " dry run" : ""));
                OutputRun run(AllOutputs);
                WriteGoodFiles(run, f.name);
                Plant(run.File(f.name), k.kind);
                const auto before = ListDir(run.Dir());
                const auto bytes = Snapshot(run);
                EXPECT_EQ(dry ? run.DryRun() : run.Run(), 5);
                EXPECT_EQ(run.place, f.place);
                const std::string shown = k.kind == Kind::LinkToDevNull   ? "/dev/null"
                                          : k.kind == Kind::LinkToDevZero ? "/dev/zero"
                                                                          : run.File(f.name);
                EXPECT_EQ(run.detail, "not a regular file: " + shown + " (" + k.words + ")");
                EXPECT_EQ(ListDir(run.Dir()), before);
                EXPECT_EQ(Snapshot(run), bytes);
            }
        }
    }
    ::alarm(0);
}

// A system table in which the open, or the reads, of one file fail with EIO.
class BrokenFile : public host::SystemCalls {
  public:
    BrokenFile(std::string name, bool atOpen) : name_(std::move(name)), atOpen_(atOpen) {
        host::UseSystemCalls(this);
    }
    ~BrokenFile() override { host::UseSystemCalls(nullptr); }
    BrokenFile(const BrokenFile&) = delete;
    BrokenFile& operator=(const BrokenFile&) = delete;

    int Openat(int dirFd, const char* name, int flags, mode_t mode) override {
        const bool file = name_ == name && (flags & (O_DIRECTORY | O_PATH)) == 0;
        if (file && atOpen_) {
            errno = EIO;
            return -1;
        }
        const int fd = SystemCalls::Openat(dirFd, name, flags, mode);
        if (file) broken_ = fd;
        return fd;
    }
    ssize_t Read(int fd, void* data, size_t size) override {
        if (fd == broken_) {
            errno = EIO;
            return -1;
        }
        return SystemCalls::Read(fd, data, size);
    }
    int Close(int fd) override {
        if (fd == broken_) broken_ = -1;
        return SystemCalls::Close(fd);
    }

  private:
    std::string name_;
    bool atOpen_;
    int broken_ = -1;
};

// An I/O error on the open or the read of an old output: the run stops with 100 where it
// loads that output, names the file and the reason, and every file stays as it was.
TEST(FileKinds, AnOldOutputThatCannotBeOpenedOrReadStopsTheRun) {
    for (const FileOfTheRun& f : Files) {
        const std::string name = f.name;
        if (name == "IMAIL.AR" || name == "AREAS.BBS") continue;  // AREAS.BBS is not loaded
        for (const bool atOpen : {true, false}) {
            SCOPED_TRACE(testing::Message() << f.name << (atOpen ? " open" : " read"));
            OutputRun run(AllOutputs);
            WriteGoodFiles(run, "");
            const auto before = ListDir(run.Dir());
            const auto bytes = Snapshot(run);
            int code = 0;
            {
                BrokenFile broken(name, atOpen);
                code = run.Run();
            }
            EXPECT_EQ(code, 100);
            EXPECT_EQ(run.place, f.place);
            EXPECT_EQ(run.detail, std::string("cannot ") + (atOpen ? "open " : "read ") + run.File(name) +
                                      ": input/output error");
            EXPECT_EQ(ListDir(run.Dir()), before);
            EXPECT_EQ(Snapshot(run), bytes);
        }
    }
}

}  // namespace
