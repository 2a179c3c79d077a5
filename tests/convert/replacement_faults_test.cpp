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

TEST(ReplacementFaults, OutputsCompletedEarlierInTheRunStayWritten) {
    OutputRun run(output_test::AreasBbs | output_test::MessagesRa);
    run.WriteAreas({MakeArea(AreaSpec(1, "T"))});
    const auto oldRa = Pattern(25600);
    WriteBytes(run.File("MESSAGES.RA"), oldRa);
    testing_support::WriteText(run.File("AREAS.BBS"), "old\r\n");
    std::string place;
    EXPECT_EQ(RunUnderFileSizeLimit(run, 10000, place), 101);
    EXPECT_EQ(place, "SaveMessagesRa");
    EXPECT_EQ(ReadBytes(run.File("MESSAGES.RA")), oldRa);
    EXPECT_EQ(testing_support::ReadText(run.File("AREAS.BBS")).substr(0, 2), "\r\n");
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
