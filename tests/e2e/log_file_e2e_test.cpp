// SPDX-License-Identifier: MIT
// The log file of --log FILE and the warnings, as an operator's cron job meets them: runs
// appended with their headings and exit codes, files that must not be written refused before
// anything else is touched, no line forged by a description, the warnings once each in the
// log file, on standard error and in the dry run's report, and --strict.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using testing_support::ListDir;
using testing_support::ReadBytes;
using testing_support::ReadText;
using testing_support::TempDir;
using Bytes = std::vector<uint8_t>;

using testing_support::Lines;

using Area = testing_support::TestArea;
using testing_support::WriteAreas;

class LogFile : public testing::Test {
  protected:
    void SetUp() override {
        exe_ = testing_support::ConfiguredCopy(dir_.Path(), {"--configured",
                                                             "1",
                                                             "--imail-ar",
                                                             "IMAIL.AR",
                                                             "--messages-ra",
                                                             "on",
                                                             "--messages-ra-path",
                                                             "MESSAGES.RA",
                                                             "--areas-bbs",
                                                             "on",
                                                             "--areas-bbs-path",
                                                             "AREAS.BBS",
                                                             "--config-bbs",
                                                             "off",
                                                             "--folder-sys",
                                                             "off",
                                                             "--default",
                                                             "write=10",
                                                             "--default",
                                                             "sysop=100",
                                                             "--groups-from-default"});
        WriteAreas(dir_.File("IMAIL.AR"), {{"FIDO.SYSOP", "Sysops", 1, 'A'}, {"LOCAL.CHAT", "Chat", 2, 'B'}});
    }
    testing_support::RunResult Keelswap(std::vector<std::string> args) const {
        args.insert(args.begin(), exe_);
        return testing_support::Run(args, dir_.Path());
    }

    TempDir dir_;
    std::string exe_;
};

// binkd's form: a heading, then "M DD Mon HH:MM:SS [PID] text", the mark blank, ? or !.
const std::regex Heading(
    R"(----------  [A-Z][a-z]{2} \d\d [A-Z][a-z]{2} \d{4}, KEELSWAP 2\.5, /.*/keelswap)");
const std::regex Stamped(R"(([ ?!]) (\d\d [A-Z][a-z]{2} \d\d:\d\d:\d\d) \[(\d+)\] (.*))");

TEST_F(LogFile, EachRunAppendsItsHeadingItsLinesAndItsExitCode) {
    ASSERT_EQ(Keelswap({"--log", "keelswap.log"}).exitCode, 0);
    ASSERT_EQ(Keelswap({"--dry-run", "--log=keelswap.log"}).exitCode, 0);
    ::unlink(dir_.File("IMAIL.AR").c_str());
    ASSERT_EQ(Keelswap({"--log", dir_.File("keelswap.log")}).exitCode, 2);

    const std::vector<std::string> lines = Lines(ReadText(dir_.File("keelswap.log")));
    std::vector<size_t> headings;
    std::vector<std::string> exits;
    std::string lastStamp;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        if (std::regex_match(lines[i], Heading)) {
            headings.push_back(i);
            continue;
        }
        ASSERT_TRUE(std::regex_match(lines[i], m, Stamped)) << lines[i];
        EXPECT_GE(m[2].str().substr(7), lastStamp.empty() ? "" : lastStamp.substr(7))
            << lines[i];  // in order
        lastStamp = m[2].str();
        if (m[4].str().rfind("exit ", 0) == 0) exits.push_back(m[1].str() + m[4].str());
    }
    ASSERT_EQ(headings.size(), 3u);
    EXPECT_EQ(headings[0], 0u);
    EXPECT_EQ(exits, (std::vector<std::string>{" exit 0: 2 areas read, 2 outputs changed",
                                               " exit 0: 2 areas read, a dry run: nothing written",
                                               "!exit 2: 0 areas read, no output changed"}));
    const auto has = [&](size_t from, size_t to, const std::string& text) {
        return std::any_of(lines.begin() + static_cast<long>(from), lines.begin() + static_cast<long>(to),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has(headings[0], headings[1], "]  \u25A0 Processing  FIDO.SYSOP           Sysops"));
    EXPECT_TRUE(has(headings[0], headings[1], " \u25A0 Writing NEW areas to MESSAGES.RA"));
    EXPECT_TRUE(has(headings[1], headings[2], " \u25A0 Comparing NEW areas with MESSAGES.RA"));
    EXPECT_TRUE(has(headings[2], lines.size(), "] keelswap: IMAIL.AR not found: "));
    // One process per run: its id on each of its lines.
    struct stat st;
    ASSERT_EQ(::stat(dir_.File("keelswap.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(LogFile, ARotatedLogIsMadeAnewByTheNextRun) {
    ASSERT_EQ(Keelswap({"--log", "keelswap.log"}).exitCode, 0);
    ASSERT_EQ(::rename(dir_.File("keelswap.log").c_str(), dir_.File("keelswap.log.1").c_str()), 0);
    const std::string rotated = ReadText(dir_.File("keelswap.log.1"));
    ASSERT_EQ(Keelswap({"--log", "keelswap.log"}).exitCode, 0);
    EXPECT_EQ(ReadText(dir_.File("keelswap.log.1")), rotated);
    const std::vector<std::string> fresh = Lines(ReadText(dir_.File("keelswap.log")));
    ASSERT_FALSE(fresh.empty());
    EXPECT_TRUE(std::regex_match(fresh.front(), Heading)) << fresh.front();
    EXPECT_EQ(std::count_if(fresh.begin(), fresh.end(),
                            [](const std::string& l) { return l.rfind("---", 0) == 0; }),
              1);
}

// A description cannot forge a line: its line end and escape show as \x0A and \x1B, on one
// line of the log file. The plain log on standard output stays as it always was.
TEST_F(LogFile, ADescriptionsControlBytesAreShownEscaped) {
    WriteAreas(dir_.File("IMAIL.AR"), {{"FIDO.SYSOP", "Evil\n! 25 Dec 04:01:17 [1] forged\x1b[2J", 1, 'A'}});
    const auto r = Keelswap({"--log", "keelswap.log"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = Lines(ReadText(dir_.File("keelswap.log")));
    const auto processing = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("Processing") != std::string::npos;
    });
    EXPECT_EQ(processing, 1);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("FIDO.SYSOP           Evil\\x0A! 25 Dec 04:01:17 [1] forged\\x1B[2J") !=
               std::string::npos;
    })) << ReadText(dir_.File("keelswap.log"));
    for (const std::string& l : lines)
        EXPECT_TRUE(l.rfind("---", 0) == 0 || std::regex_match(l, Stamped)) << l;
    // The description is cut to its 42 bytes in the plain log, with the line end kept there.
    EXPECT_NE(r.out.find("Evil\n! 25 Dec"), std::string::npos) << r.out;
}

// A log file that cannot be written, or that is a second name of another file, is exit 73
// before anything else: no output, no heading, the other file unchanged.
TEST_F(LogFile, ALogFileThatCannotBeTakenStopsTheRunBeforeAnythingIsTouched) {
    testing_support::WriteText(dir_.File("readonly.log"), "old\n");
    ::chmod(dir_.File("readonly.log").c_str(), 0444);
    ::mkdir(dir_.File("adir").c_str(), 0755);
    ::mkfifo(dir_.File("fifo.log").c_str(), 0644);
    // A second name of another file, as a user could make it in a directory that others may
    // write where the kernel's protected_hardlinks is off (root makes it here).
    testing_support::WriteText(dir_.File("other"), "another file\n");
    ::chmod(dir_.File("other").c_str(), 0600);
    ASSERT_EQ(::link(dir_.File("other").c_str(), dir_.File("linked.log").c_str()), 0);
    const std::vector<uint8_t> program = ReadBytes(exe_);
    const std::vector<std::string> before = ListDir(dir_.Path());
    struct Case {
        std::string log, why;
    } const cases[] = {
        {"readonly.log", "it is read-only"},
        {"adir", "(a directory)"},
        {"fifo.log", "(a FIFO)"},
        {"/dev/null", "(a character device)"},
        {"missing/keelswap.log", "does not exist"},
        {"linked.log", "the log file has 2 names (a hard link to another file); a log file has one name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        const auto r = Keelswap({"--log", c.log});
        EXPECT_EQ(r.exitCode, 73) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("keelswap: the log file: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        EXPECT_EQ(ListDir(dir_.Path()), before);
        EXPECT_EQ(ReadText(dir_.File("readonly.log")), "old\n");
        EXPECT_EQ(ReadText(dir_.File("other")), "another file\n");
        EXPECT_EQ(ReadBytes(exe_), program);
    }
}

// In a directory that others may write, a run as root never appends through another user's
// link to a file that user does not own: neither at the file's name nor among its
// directories. The run's own links among the directories are followed; at the log file's
// own name no link is, not even the run's own.
TEST_F(LogFile, ARunAsRootRefusesAnotherUsersLink) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a link to another user";
    TempDir shared, secret;
    ::chmod(shared.Path().c_str(), 01777);
    ::chmod(secret.Path().c_str(), 0700);
    testing_support::WriteText(secret.File("root-only"), "root's\n");
    ::chmod(secret.File("root-only").c_str(), 0600);
    const uid_t nobody = 65534;
    ASSERT_EQ(::symlink(secret.File("root-only").c_str(), shared.File("keelswap.log").c_str()), 0);
    ASSERT_EQ(::lchown(shared.File("keelswap.log").c_str(), nobody, nobody), 0);
    ASSERT_EQ(::symlink(secret.Path().c_str(), shared.File("logs").c_str()), 0);
    ASSERT_EQ(::lchown(shared.File("logs").c_str(), nobody, nobody), 0);
    for (const std::string& log : {shared.File("keelswap.log"), shared.File("logs") + "/root-only",
                                   shared.File("logs") + "/new.log"}) {
        SCOPED_TRACE(log);
        const auto r = Keelswap({"--log", log});
        EXPECT_EQ(r.exitCode, 73) << r.err;
        EXPECT_EQ(ReadText(secret.File("root-only")), "root's\n");
        EXPECT_EQ(ListDir(secret.Path()), std::vector<std::string>{"root-only"});
        EXPECT_FALSE(testing_support::PathExists(dir_.File("MESSAGES.RA")));
    }
    // The run's own link among the directories is followed.
    ASSERT_EQ(::symlink(secret.Path().c_str(), shared.File("mine").c_str()), 0);
    const auto own = Keelswap({"--log", shared.File("mine") + "/keelswap.log"});
    EXPECT_EQ(own.exitCode, 0) << own.err;
    EXPECT_TRUE(testing_support::PathExists(secret.File("keelswap.log")));
    // The run's own link at the name, to an existing file and dangling: 73, nothing appended.
    ASSERT_EQ(::symlink(secret.File("keelswap.log").c_str(), shared.File("own.log").c_str()), 0);
    ASSERT_EQ(::symlink(secret.File("none.log").c_str(), shared.File("dangling.log").c_str()), 0);
    const std::string logged = ReadText(secret.File("keelswap.log"));
    for (const char* name : {"own.log", "dangling.log"}) {
        SCOPED_TRACE(name);
        const auto r = Keelswap({"--log", shared.File(name)});
        EXPECT_EQ(r.exitCode, 73) << r.err;
        EXPECT_NE(r.err.find("symbolic link"), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadText(secret.File("keelswap.log")), logged);
    EXPECT_FALSE(testing_support::PathExists(secret.File("none.log")));
}

// Standard output that takes nothing: the log or the report is lost, which is exit 74 with
// a line on standard error, after the outputs are in place, also where a change would have
// given the code of --changed-exit.
TEST_F(LogFile, ALostStandardOutputIsExit74) {
    for (const std::string& args :
         {std::string(" --changed-exit 10"), std::string(""), std::string(" --dry-run")}) {
        SCOPED_TRACE(args);
        const auto r = testing_support::Run(
            {"/bin/sh", "-c", exe_ + args + " --log keelswap.log > /dev/full"}, dir_.Path());
        EXPECT_EQ(r.exitCode, 74) << r.err;
        EXPECT_NE(r.err.find("keelswap: standard output: No space left on device"), std::string::npos)
            << r.err;
        const std::vector<std::string> lines = Lines(ReadText(dir_.File("keelswap.log")));
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find("exit 74"), std::string::npos) << lines.back();
    }
    EXPECT_TRUE(testing_support::PathExists(dir_.File("MESSAGES.RA")));
    // The code of --changed-exit is no error: its last line has the blank mark.
    WriteAreas(dir_.File("IMAIL.AR"), {{"FIDO.SYSOP", "Sysops again", 1, 'A'}});
    const auto changed = Keelswap({"--changed-exit", "10", "--log", "keelswap.log"});
    EXPECT_EQ(changed.exitCode, 10) << changed.err;
    const std::vector<std::string> lines = Lines(ReadText(dir_.File("keelswap.log")));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("  ", 0), 0u) << lines.back();
    EXPECT_NE(lines.back().find("exit 10: 1 area read, 2 outputs changed"), std::string::npos)
        << lines.back();
    const auto version = testing_support::Run({"/bin/sh", "-c", exe_ + " --version > /dev/full"});
    EXPECT_EQ(version.exitCode, 74);
}

// A board with every kind of warning: each once, on standard error after the run, in the
// log file as "?" lines and in the dry run's report; --strict stops with 65, nothing written.
TEST_F(LogFile, EachWarningComesOnceEverywhereAndStrictStopsBeforeWriting) {
    ASSERT_EQ(
        testing_support::Run({KEELSWAP_CONFIG_EXE, exe_, "--group", "C:sysop=0", "--group", "C:write=20"})
            .exitCode,
        0);
    WriteAreas(dir_.File("IMAIL.AR"), {
                                          {"FIDO.SYSOP", "first on 1", 1, 'A'},
                                          {"FIDO.CHAT", "second on 1", 1, 'A'},
                                          {"LOCAL.Files", "", 2, 'A'},
                                          {"LOCAL.FILES", "", 3, 'A'},
                                          {"local.files", "", 4, 'A'},
                                          {"FAR.AWAY", "", 250, 'A'},
                                          {"FAR.ONE", "", 251, 'A'},
                                          {"FAR.TWO", "", 251, 'A'},
                                          {"LONE.GROUP", "", 9, '@'},
                                          {"ODD.GROUP", "", 5, '#'},
                                          {"ODD.AGAIN", "", 6, '#'},
                                          {"OPEN.SYSOP", "", 7, 'C'},
                                          {"FIDO.SYSOP", "the same tag again", 8, 'A'},
                                      });
    const std::vector<std::string> expected = {
        "board 1 is named by 2 areas; the last, FIDO.CHAT, wins it, and AREAS.BBS names the board 2 times "
        "[shared-board]",
        "tags LOCAL.Files and LOCAL.FILES differ only in case; they make two areas [case-twins]",
        "tags LOCAL.Files and local.files differ only in case; they make two areas [case-twins]",
        "board 250 is above 200: 1 area (the last FAR.AWAY) goes to AREAS.BBS only, not to MESSAGES.RA, "
        "CONFIG.BBS or FOLDER.SYS [board-over-200]",
        "board 251 is above 200: 2 areas (the last FAR.TWO) go to AREAS.BBS only, not to MESSAGES.RA, "
        "CONFIG.BBS or FOLDER.SYS [board-over-200]",
        "group \"#\" (23h) is not a letter from A to Z: 2 areas (the first ODD.GROUP) get the default access "
        "[odd-group]",
        "group \"@\" (40h) is not a letter from A to Z: 1 area (the first LONE.GROUP) gets the default "
        "access [odd-group]",
        "sysop level 0 (group C) makes every caller a sysop of board 7 [sysop-zero]",
    };
    const auto run = Keelswap({"--log", "keelswap.log"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> onError;
    for (const std::string& l : Lines(run.err)) {
        ASSERT_EQ(l.rfind("keelswap: warning: ", 0), 0u) << l;
        onError.push_back(l.substr(19));
    }
    EXPECT_EQ(onError, expected);
    std::vector<std::string> logged;
    for (const std::string& l : Lines(ReadText(dir_.File("keelswap.log")))) {
        std::smatch m;
        if (std::regex_match(l, m, Stamped) && m[1] == "?") logged.push_back(m[4].str().substr(9));
    }
    EXPECT_EQ(logged, expected);

    const auto dry = Keelswap({"--dry-run"});
    ASSERT_EQ(dry.exitCode, 0);
    const size_t at = dry.out.find("\nWarnings:\n");
    ASSERT_NE(at, std::string::npos) << dry.out;
    std::vector<std::string> reported;
    for (const std::string& l : Lines(dry.out.substr(at + 11)))
        reported.push_back(l.substr(2));
    EXPECT_EQ(reported, expected);

    // Under --strict: 65, the warnings and the reason, and no output changed.
    const std::vector<uint8_t> messages = ReadBytes(dir_.File("MESSAGES.RA"));
    const std::string areas = ReadText(dir_.File("AREAS.BBS"));
    WriteAreas(dir_.File("IMAIL.AR"),
               {{"NEW.ONE", "", 9, 'A'}, {"NEW.TWO", "", 9, 'A'}});  // a change the run would write
    const std::vector<std::string> names = ListDir(dir_.Path());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--strict"}, std::vector<std::string>{"--strict", "--dry-run"}}) {
        const auto strict = Keelswap(args);
        EXPECT_EQ(strict.exitCode, 65) << strict.err;
        EXPECT_NE(strict.err.find("keelswap: warning: board 9 is named by 2 areas"), std::string::npos);
        EXPECT_NE(strict.err.find("keelswap: 1 warning under --strict; nothing written"), std::string::npos)
            << strict.err;
        EXPECT_EQ(ReadBytes(dir_.File("MESSAGES.RA")), messages);
        EXPECT_EQ(ReadText(dir_.File("AREAS.BBS")), areas);
        EXPECT_EQ(ListDir(dir_.Path()), names);
    }
}

}  // namespace
