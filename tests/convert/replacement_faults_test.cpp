// SPDX-License-Identifier: MIT
// Faults while an output is replaced: a write that fails half-way and a directory in which no
// new file can be made. Each leaves the old file exactly as it was and no temporary file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "convert/output_run.h"
#include "host/system/system_calls.h"
#include "support/system_faults.h"

namespace {

using output_test::AreaSpec;
using output_test::MakeArea;
using output_test::OutputRun;
using output_test::Pattern;
using testing_support::ListDir;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using PathField = config::CountedString<config::PathCapacity> config::ConfigBlock::*;

struct OutputCase {
    const char* name;
    unsigned output;
    PathField path;
    std::vector<uint8_t> old;  // the old file
    const char* failPlace;     // where a write cut short under a 4,000-byte limit fails
};

// Sixty of the operator's own folders: 7,320 bytes.
std::vector<uint8_t> OtherFolders() {
    std::vector<uint8_t> bytes = Pattern(122 * 60);
    for (size_t at = 0; at < bytes.size(); at += 122)
        bytes[at] = 'C';
    return bytes;
}

std::vector<OutputCase> Outputs() {
    return {
        {"MESSAGES.RA", output_test::MessagesRa, &config::ConfigBlock::MessagesRaPath, Pattern(25600),
         "SaveMessagesRa"},
        {"CONFIG.BBS", output_test::ConfigBbs, &config::ConfigBlock::ConfigBbsPath, Pattern(9711),
         "SaveConfigBbs"},
        {"FOLDER.SYS", output_test::FolderSys, &config::ConfigBlock::FolderSysPath, OtherFolders(),
         "SaveFolderSys"},
        // The list outgrows the write buffer during the pass, so the write fails between areas.
        {"AREAS.BBS", output_test::AreasBbs, &config::ConfigBlock::AreasBbsPath, Pattern(3000),
         "WriteAreasLine"},
    };
}

// Enough areas for an AREAS.BBS of about 100,000 bytes.
std::vector<convert::ImailArea> ManyAreas() {
    std::vector<convert::ImailArea> areas;
    for (int i = 0; i < 2000; ++i)
        areas.push_back(MakeArea(
            AreaSpec(1 + i % 200, "AREA." + std::to_string(i), "Area", 'A', "", 0, 0, {{1, 234, 5, 0}})));
    return areas;
}

// Runs the conversion in a child process whose files cannot grow past limit bytes. The
// signal of the limit keeps its default, which kills a process that does not ignore it.
// Returns the exit code.
int RunUnderFileSizeLimit(OutputRun& run, rlim_t limit, std::string& place) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit r{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &r);
        const int code = run.Run();
        if (::write(pipeFds[1], run.place.data(), run.place.size()) < 0) ::_exit(126);
        ::_exit(code);
    }
    ::close(pipeFds[1]);
    char buf[64];
    const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
    place.assign(buf, n > 0 ? static_cast<size_t>(n) : 0);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ReplacementFaults, AWriteThatFailsHalfWayLeavesTheOldFile) {
    const auto areas = ManyAreas();
    for (const OutputCase& o : Outputs()) {
        SCOPED_TRACE(o.name);
        OutputRun run(o.output);
        run.WriteAreas(areas);
        WriteBytes(run.File(o.name), o.old);
        const auto before = ListDir(run.Dir());
        std::string place;
        EXPECT_EQ(RunUnderFileSizeLimit(run, 4000, place), 101);
        EXPECT_EQ(place, o.failPlace);
        EXPECT_EQ(ReadBytes(run.File(o.name)), o.old);
        EXPECT_EQ(ListDir(run.Dir()), before);
    }
}

// The board changes as a whole: a save that fails after AREAS.BBS is complete leaves the old
// AREAS.BBS too.
TEST(ReplacementFaults, AFailingSaveLeavesTheOutputsCompletedBeforeItAsTheyWere) {
    OutputRun run(output_test::AreasBbs | output_test::MessagesRa);
    run.WriteAreas({MakeArea(AreaSpec(1, "T"))});
    const auto oldRa = Pattern(25600);
    WriteBytes(run.File("MESSAGES.RA"), oldRa);
    testing_support::WriteText(run.File("AREAS.BBS"), "old\r\n");
    std::string place;
    EXPECT_EQ(RunUnderFileSizeLimit(run, 10000, place), 101);
    EXPECT_EQ(place, "SaveMessagesRa");
    EXPECT_EQ(ReadBytes(run.File("MESSAGES.RA")), oldRa);
    EXPECT_EQ(testing_support::ReadText(run.File("AREAS.BBS")), "old\r\n");
    EXPECT_EQ(ListDir(run.Dir()), (std::vector<std::string>{"AREAS.BBS", "IMAIL.AR", "MESSAGES.RA"}));
}

// A directory in which nothing can be created, root included: no write bits, and where the
// file system allows it the immutable attribute. Undone at the end of the scope.
class LockedDirectory {
  public:
    explicit LockedDirectory(const std::string& path) : path_(path) {
        ::chmod(path_.c_str(), 0555);
        const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            immutable_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0) ::close(fd);
    }
    ~LockedDirectory() {
        if (immutable_) {
            const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0) ::close(fd);
        }
        ::chmod(path_.c_str(), 0755);
    }
    // Whether a new file really cannot be made in it.
    bool Holds() const {
        const std::string probe = path_ + "/probe";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) return true;
        ::close(fd);
        ::unlink(probe.c_str());
        return false;
    }

  private:
    std::string path_;
    bool immutable_ = false;
};

TEST(ReplacementFaults, NoNewFileInTheTargetsDirectoryLeavesTheOldFile) {
    for (const OutputCase& o : Outputs()) {
        SCOPED_TRACE(o.name);
        OutputRun run(o.output);
        run.WriteAreas({MakeArea(AreaSpec(1, "T", "D"))});
        const std::string dir = run.File("board");
        ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
        const std::string target = dir + "/" + o.name;
        WriteBytes(target, o.old);
        (run.settings.*o.path).Set(target);
        LockedDirectory lock(dir);
        if (!lock.Holds()) GTEST_SKIP() << "this file system lets the test create files in any directory";
        EXPECT_EQ(run.Run(), 5);
        EXPECT_EQ(ReadBytes(target), o.old);
        EXPECT_EQ(ListDir(dir), std::vector<std::string>{o.name});
    }
}

TEST(ReplacementFaults, ADirectoryThatIsAFileIsAMissingPath) {
    for (const OutputCase& o : Outputs()) {
        SCOPED_TRACE(o.name);
        OutputRun run(o.output);
        run.WriteAreas({MakeArea(AreaSpec(1, "T", "D"))});
        (run.settings.*o.path).Set(run.File("IMAIL.AR") + "/" + o.name);
        const auto areasBefore = ReadBytes(run.File("IMAIL.AR"));
        EXPECT_EQ(run.Run(), 3);
        EXPECT_EQ(ReadBytes(run.File("IMAIL.AR")), areasBefore);
        EXPECT_EQ(ListDir(run.Dir()), std::vector<std::string>{"IMAIL.AR"});
    }
}

}  // namespace

namespace {

// A board of all four outputs, each in a directory of its own, with old files that the run
// changes.
struct FourOutputBoard {
    OutputRun run{output_test::MessagesRa | output_test::ConfigBbs | output_test::FolderSys |
                  output_test::AreasBbs};
    std::vector<OutputCase> outputs = Outputs();

    FourOutputBoard() {
        run.WriteAreas({MakeArea(AreaSpec(1, "T", "D")), MakeArea(AreaSpec(2, "U", "E"))});
        for (const OutputCase& o : outputs) {
            const std::string dir = Dir(o);
            ::mkdir(dir.c_str(), 0755);
            WriteBytes(dir + "/" + o.name, o.old);
            (run.settings.*o.path).Set(dir + "/" + o.name);
        }
    }
    std::string Dir(const OutputCase& o) const { return run.File(std::string("dir-") + o.name); }
    // Every output as it was, and nothing else in its directory.
    void ExpectUntouched() const {
        for (const OutputCase& o : outputs) {
            EXPECT_EQ(ReadBytes(Dir(o) + "/" + o.name), o.old) << o.name;
            EXPECT_EQ(ListDir(Dir(o)), std::vector<std::string>{o.name});
        }
    }
};

}  // namespace

TEST(BoardCommit, EachOutputsDirectoryClosedInTurnLeavesEveryOutputAsItWas) {
    const char* const places[] = {"SaveMessagesRa", "SaveConfigBbs", "SaveFolderSys", "StartAreasBbs"};
    for (size_t i = 0; i < 4; ++i) {
        FourOutputBoard board;
        const OutputCase& o = board.outputs[i];
        SCOPED_TRACE(o.name);
        LockedDirectory lock(board.Dir(o));
        if (!lock.Holds()) GTEST_SKIP() << "this file system lets the test create files in any directory";
        EXPECT_EQ(board.run.Run(), 5);
        EXPECT_EQ(board.run.place, places[i]);
        board.ExpectUntouched();
    }
}

TEST(BoardCommit, ASaveThatFailsAtAnyStepLeavesEveryOutputAsItWas) {
    using testing_support::Call;
    // The outputs are completed in the order AREAS.BBS (at the end of the pass), MESSAGES.RA,
    // CONFIG.BBS, FOLDER.SYS, and renamed in that order.
    const struct {
        testing_support::CallFault fault;
        int code;
        const char* place;
    } cases[] = {
        {{Call::Write, 1, EIO}, 101, "CloseAreasBbs"},     {{Call::Write, 3, ENOSPC}, 101, "SaveConfigBbs"},
        {{Call::Fsync, 2, EIO}, 101, "SaveMessagesRa"},    {{Call::Fsync, 4, EIO}, 101, "SaveFolderSys"},
        {{Call::Renameat, 1, EIO}, 101, "CloseAreasBbs"},  {{Call::Renameat, 2, EIO}, 101, "SaveMessagesRa"},
        {{Call::Renameat, 4, EACCES}, 5, "SaveFolderSys"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fault);
        FourOutputBoard board;
        {
            testing_support::FaultySystem faulty(c.fault);
            EXPECT_EQ(board.run.Run(), c.code);
            EXPECT_TRUE(faulty.Hit());
        }
        EXPECT_EQ(board.run.place, c.place);
        // The log is the run's own, up to the save that failed.
        EXPECT_EQ(board.run.log.back().rfind(" \xFE ", 0), 0u);
        board.ExpectUntouched();
    }
}

// Renames that fail at the given counts (1 the first).
class FailingRenames : public host::SystemCalls {
  public:
    explicit FailingRenames(std::vector<int> failing) : failing_(std::move(failing)) {
        host::UseSystemCalls(this);
    }
    ~FailingRenames() override { host::UseSystemCalls(nullptr); }
    int Renameat(int fromDir, const char* from, int toDir, const char* to) override {
        if (std::find(failing_.begin(), failing_.end(), ++count_) != failing_.end()) {
            errno = EIO;
            return -1;
        }
        return SystemCalls::Renameat(fromDir, from, toDir, to);
    }

  private:
    std::vector<int> failing_;
    int count_ = 0;
};

TEST(BoardCommit, APutBackThatFailsTooNamesWhatIsNewAndWhatIsAsBefore) {
    FourOutputBoard board;
    {
        // Renames 1 and 2 put AREAS.BBS and MESSAGES.RA in place, 3 (CONFIG.BBS) fails, 4 would
        // put MESSAGES.RA back and fails too, 5 puts AREAS.BBS back.
        FailingRenames failing({3, 4});
        EXPECT_EQ(board.run.Run(), 101);
    }
    EXPECT_EQ(board.run.place, "SaveConfigBbs");
    const std::string tail =
        "; putting the set back failed too: MESSAGES.RA new, AREAS.BBS, CONFIG.BBS, FOLDER.SYS as before";
    EXPECT_EQ(
        board.run.detail.substr(board.run.detail.size() - std::min(board.run.detail.size(), tail.size())),
        tail)
        << board.run.detail;
    for (const OutputCase& o : board.outputs) {
        if (std::string(o.name) == "MESSAGES.RA") {
            EXPECT_NE(ReadBytes(board.Dir(o) + "/" + o.name), o.old);
        } else {
            EXPECT_EQ(ReadBytes(board.Dir(o) + "/" + o.name), o.old) << o.name;
        }
    }
}

TEST(BoardCommit, ARunThatChangesNothingLeavesNoLinkAndNoTemporaryFile) {
    FourOutputBoard board;
    ASSERT_EQ(board.run.Run(), 0) << board.run.place;
    std::vector<std::vector<uint8_t>> after;
    for (const OutputCase& o : board.outputs) {
        after.push_back(ReadBytes(board.Dir(o) + "/" + o.name));
        EXPECT_EQ(ListDir(board.Dir(o)), std::vector<std::string>{o.name});
    }
    ASSERT_EQ(board.run.Run(), 0);
    for (size_t i = 0; i < board.outputs.size(); ++i)
        EXPECT_EQ(ReadBytes(board.Dir(board.outputs[i]) + "/" + board.outputs[i].name), after[i]);
}

// A close that fails at any point of a board's run, each of them in turn: the outputs are all
// old or all new, and a failure says which. The written files are closed before their
// renames, so a failing close there fails that save and changes nothing; after the renames
// nothing closed can fail the set. The closes are shared out among four tests that run side
// by side, each taking every fourth from its first until a run no longer reaches it (a run
// that does not reach its Nth close reaches no later one).
constexpr int CloseShares = 4;
class FailingClose : public testing::TestWithParam<int> {};

TEST_P(FailingClose, AtAnyPointLeavesTheSetAllOldOrAllNew) {
    FourOutputBoard reference;
    ASSERT_EQ(reference.run.Run(), 0);
    std::vector<std::vector<uint8_t>> fresh;
    for (const OutputCase& o : reference.outputs)
        fresh.push_back(ReadBytes(reference.Dir(o) + "/" + o.name));
    bool hit = true;
    for (int nth = GetParam(); hit; nth += CloseShares) {
        SCOPED_TRACE(nth);
        FourOutputBoard board;
        int code = 0;
        {
            testing_support::FaultySystem faulty({testing_support::Call::Close, nth, EIO});
            code = board.run.Run();
            hit = faulty.Hit();
        }
        size_t renewed = 0;
        for (size_t i = 0; i < board.outputs.size(); ++i) {
            const OutputCase& o = board.outputs[i];
            const std::vector<uint8_t> now = ReadBytes(board.Dir(o) + "/" + o.name);
            EXPECT_TRUE(now == o.old || now == fresh[i]) << o.name;
            renewed += now == fresh[i] ? 1 : 0;
            EXPECT_EQ(ListDir(board.Dir(o)), std::vector<std::string>{o.name});
        }
        EXPECT_TRUE(renewed == 0 || renewed == board.outputs.size()) << renewed;
        if (code != 0 && renewed != 0) {
            EXPECT_NE(board.run.detail.find("the new set is in place"), std::string::npos)
                << board.run.detail;
        }
        if (code != 0 && renewed == 0) {
            EXPECT_EQ(board.run.detail.find("the new set is in place"), std::string::npos)
                << board.run.detail;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BoardCommit, FailingClose, testing::Range(1, CloseShares + 1),
                         [](const testing::TestParamInfo<int>& first) {
                             return "EveryFourthCloseFrom" + std::to_string(first.param);
                         });
