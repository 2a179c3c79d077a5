// Runs of the built keelswap with standard output not a terminal: the log as plain lines,
// the exit codes, and the files it must not touch.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using testing_support::ConfiguredCopy;
using testing_support::ListDir;
using testing_support::MakeSampleAreas;
using testing_support::TempDir;

const std::vector<std::string> AllOff = {"--configured", "1",   "--messages-ra", "off", "--config-bbs", "off",
                                         "--areas-bbs",  "off", "--folder-sys",  "off"};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

TEST(PlainRun, AllSwitchesOffLogsEveryAreaInFileOrderAndWritesNothing) {
    TempDir dir;
    MakeSampleAreas(dir.File("IMAIL.AR"), 30);
    const std::string exe = ConfiguredCopy(dir.Path(), AllOff);
    const auto before = ListDir(dir.Path());
    const auto r = testing_support::Run({exe}, dir.Path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines.front(), " ■ Reading area configuration from IMAIL.AR");
    for (size_t i = 1; i <= 30; ++i)
        EXPECT_EQ(lines[i].rfind(" ■ Processing  ", 0), 0u) << lines[i];
    EXPECT_EQ(lines.back(), " ■ Finito!");
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_EQ(ListDir(dir.Path()), before);
}

TEST(PlainRun, LogLineShowsTagRightAlignedAndFortyTwoDescriptionBytes) {
    TempDir dir;
    std::vector<uint8_t> record(674, 0);
    const std::string tag = "FIDO.SYSOP";
    const std::string desc = "A description that is longer than forty-two characters";
    std::copy(tag.begin(), tag.end(), record.begin());
    std::copy(desc.begin(), desc.end(), record.begin() + 21);
    record[83] = 'A';
    testing_support::WriteBytes(dir.File("IMAIL.AR"), record);
    const auto r = testing_support::Run({ConfiguredCopy(dir.Path(), AllOff)}, dir.Path());
    const auto lines = Lines(r.out);
    ASSERT_GE(lines.size(), 2u);
    // One blank, the 21 tag bytes (zeros shown as blanks), then 42 description bytes.
    EXPECT_EQ(lines[1], " ■ Processing  FIDO.SYSOP           " + desc.substr(0, 42));
}

TEST(PlainRun, MissingOrUnusableImailArStopsWithTheMessage) {
    struct Case {
        const char* what;
        std::string path;  // the configured IMAIL.AR path
        bool createReadOnly;
    } const cases[] = {
        {"empty path", "", false},
        {"missing file", "IMAIL.AR", false},
        {"read-only file", "IMAIL.AR", true},
        {"a directory", "sub", false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ::mkdir(dir.File("sub").c_str(), 0755);
        if (c.createReadOnly) {
            MakeSampleAreas(dir.File("IMAIL.AR"), 3);
            ::chmod(dir.File("IMAIL.AR").c_str(), 0444);
        }
        auto options = AllOff;
        options.insert(options.end(), {"--imail-ar", c.path, "--messages-ra", "on", "--areas-bbs", "on"});
        const std::string exe = ConfiguredCopy(dir.Path(), options);
        const auto before = ListDir(dir.Path());
        const auto r = testing_support::Run({exe}, dir.Path());
        EXPECT_EQ(r.exitCode, 0) << c.what;
        EXPECT_EQ(r.out, "IMAIL.AR not found!\n") << c.what;
        EXPECT_EQ(ListDir(dir.Path()), before) << c.what;
    }
}

TEST(PlainRun, EmptyImailArGivesOnlyHeadingAndEnd) {
    TempDir dir;
    testing_support::WriteText(dir.File("IMAIL.AR"), "");
    const auto r = testing_support::Run({ConfiguredCopy(dir.Path(), AllOff)}, dir.Path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, " ■ Reading area configuration from IMAIL.AR\n ■ Finito!\n");
}

TEST(PlainRun, IncompleteLastRecordLogsTheCompleteOnesThenStopsWithError100) {
    TempDir dir;
    MakeSampleAreas(dir.File("IMAIL.AR"), 4);
    ASSERT_EQ(::truncate(dir.File("IMAIL.AR").c_str(), 674 * 3 + 337), 0);
    const auto r = testing_support::Run({ConfiguredCopy(dir.Path(), AllOff)}, dir.Path());
    EXPECT_EQ(r.exitCode, 100);
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines.back().rfind(" ■ Processing", 0), 0u);
    EXPECT_EQ(r.err, "Runtime error 100 at ConvertAreas.\n");
}

TEST(PlainRun, FirstRunWithoutTerminalStopsAtOnceTouchingNothing) {
    TempDir dir;
    MakeSampleAreas(dir.File("IMAIL.AR"), 3);
    const std::string exe = dir.File("keelswap");
    testing_support::WriteBytes(exe, testing_support::ReadBytes(KEELSWAP_EXE));
    ::chmod(exe.c_str(), 0755);
    const auto before = testing_support::ReadBytes(exe);
    const auto r = testing_support::Run({exe}, dir.Path(), {"RA=" + dir.Path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("terminal"), std::string::npos) << r.err;
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"IMAIL.AR", "keelswap"}));
    EXPECT_EQ(testing_support::ReadBytes(exe), before);
}

TEST(PlainRun, TerminatingSignalLeavesNoTemporaryFileAndTheOldListInPlace) {
    // IMAIL.AR is a pipe that holds a few areas and then nothing more: the run waits in the
    // middle of its pass, its new AREAS.BBS begun.
    TempDir dir;
    MakeSampleAreas(dir.File("sample"), 5);
    const auto areas = testing_support::ReadBytes(dir.File("sample"));
    ::unlink(dir.File("sample").c_str());
    testing_support::WriteText(dir.File("AREAS.BBS"), "old list\r\n");
    ASSERT_EQ(::mkfifo(dir.File("IMAIL.AR").c_str(), 0644), 0);
    const int feed = ::open(dir.File("IMAIL.AR").c_str(), O_RDWR);
    ASSERT_GE(feed, 0);
    auto options = AllOff;
    options.insert(options.end(), {"--areas-bbs", "on", "--areas-bbs-path", "AREAS.BBS"});
    const std::string exe = ConfiguredCopy(dir.Path(), options);
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(sig);
        ASSERT_EQ(::write(feed, areas.data(), areas.size()), static_cast<ssize_t>(areas.size()));
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::chdir(dir.Path().c_str());
            ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int waited = 0; waited < 6000; ++waited) {  // at most a minute
            int unread = -1;
            ::ioctl(feed, FIONREAD, &unread);
            if (unread == 0 && ListDir(dir.Path()).size() >= 4) break;  // the new list begun
            ::usleep(10000);
        }
        ::kill(pid, sig);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + sig) << status;
        EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"AREAS.BBS", "IMAIL.AR", "keelswap"}));
        EXPECT_EQ(testing_support::ReadText(dir.File("AREAS.BBS")), "old list\r\n");
    }
    ::close(feed);
}

TEST(PlainRun, HelpAndVersionPrintAndDoNotConvert) {
    TempDir dir;
    MakeSampleAreas(dir.File("IMAIL.AR"), 3);
    const std::string exe = ConfiguredCopy(dir.Path(), {"--configured", "1", "--areas-bbs", "on"});
    for (const char* arg : {"--help", "-h", "--version"}) {
        const auto r = testing_support::Run({exe, arg}, dir.Path());
        EXPECT_EQ(r.exitCode, 0) << arg;
        EXPECT_EQ(r.out.find("Processing"), std::string::npos) << arg;
        EXPECT_FALSE(testing_support::PathExists(dir.File("AREAS.BBS"))) << arg;
    }
    EXPECT_NE(testing_support::Run({exe, "--version"}).out.find("2.5"), std::string::npos);
}

TEST(PlainRun, OnlyTheFirstArgumentCountsAndOnlyAsWholeSlashC) {
    // Arguments that are not exactly /C in either case convert without the setup, which
    // would need a terminal (and stop with exit code 1 here).
    TempDir dir;
    MakeSampleAreas(dir.File("IMAIL.AR"), 2);
    const std::string exe = ConfiguredCopy(dir.Path(), AllOff);
    const std::vector<std::vector<std::string>> noSetup = {{"/CX"}, {"C"}, {"-C"}, {"x", "/C"}};
    for (const auto& args : noSetup) {
        std::vector<std::string> argv = {exe};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto r = testing_support::Run(argv, dir.Path());
        EXPECT_EQ(r.exitCode, 0) << args[0];
        EXPECT_NE(r.out.find("Finito"), std::string::npos) << args[0];
    }
    for (const char* arg : {"/C", "/c"})
        EXPECT_EQ(testing_support::Run({exe, arg}, dir.Path()).exitCode, 1) << arg;
}

}  // namespace
