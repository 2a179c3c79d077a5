// SPDX-License-Identifier: MIT
// keelswap-config as an operator scripts it: every bad invocation refused before the file is
// touched, and --show as a list of options that sets another copy up byte for byte the same.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using testing_support::ReadBytes;
using testing_support::TempDir;

// One refused command line and what it must yield. The arguments follow the program's own path;
// the exit code is compared exactly, the message only as a part of standard error, so a case may
// quote just the words that tell its fault from the others.
struct BadCall {
    std::vector<std::string> args;  // COPY, MISSING, PLAIN and SELF stand for the test's files
    int exitCode;
    std::string message;
};

// googletest prints a failing case's parameter through this operator, found by argument-dependent
// lookup because it shares BadCall's namespace. The case without arguments prints as nothing.
std::ostream& operator<<(std::ostream& os, const BadCall& c) {
    for (const std::string& a : c.args)
        os << a << ' ';
    return os;
}

class ConfigRefusal : public testing::TestWithParam<BadCall> {};

TEST_P(ConfigRefusal, NamesTheFaultAndLeavesTheFileAlone) {
    TempDir dir;
    const std::string copy = testing_support::ConfiguredCopy(dir.Path(), {"--imail-ar", "OLD.AR"},
                                                             testing_support::Paths::AsGiven);
    testing_support::WriteText(dir.File("plain"), "no settings in here\n");
    const auto before = ReadBytes(copy);
    std::vector<std::string> argv = {KEELSWAP_CONFIG_EXE};
    for (const std::string& a : GetParam().args) {
        argv.push_back(a == "COPY"      ? copy
                       : a == "MISSING" ? dir.File("missing")
                       : a == "PLAIN"   ? dir.File("plain")
                       : a == "SELF"    ? KEELSWAP_CONFIG_EXE
                                        : a);
    }
    const auto r = testing_support::Run(argv, dir.Path());
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err;
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadBytes(copy), before);
    EXPECT_EQ(testing_support::ListDir(dir.Path()), (std::vector<std::string>{"keelswap", "plain"}));
}

// One character more than the 127 the message allows, so a limit that is off by one shows up as an
// accepted path.
const std::string LongPath(128, 'p');

INSTANTIATE_TEST_SUITE_P(
    Invocations, ConfigRefusal,
    testing::Values(
        BadCall{{}, 64, "no program FILE given (see keelswap-config --help)"},
        BadCall{{"COPY", "--bogus"}, 64, "unknown option '--bogus' (see keelswap-config --help)"},
        BadCall{{"COPY", "--bogus=1"}, 64, "unknown option '--bogus'"},
        BadCall{{"COPY", "--imail-ar"}, 64, "option '--imail-ar' needs a value: PATH"},
        BadCall{{"COPY", "--imail-ar", "--show"}, 64, "option '--imail-ar' needs a value: PATH"},
        BadCall{{"COPY", "--show=yes"}, 64, "option '--show' takes no value"},
        BadCall{{"COPY", "--configured", "2"}, 64, "--configured: a switch is on or off, not '2'"},
        BadCall{{"COPY", "--group", "A:read=70000"}, 64, "'70000' is not a number from -32768 to 65535"},
        BadCall{{"COPY", "--default", "sysop=10/1/2/3/256"}, 64, "'256' is not a number from 0 to 255"},
        BadCall{{"COPY", "--default", "read=12x"}, 64, "'12x' is not a number from -32768 to 65535"},
        BadCall{{"COPY", "--default", "admin=10"}, 64, "read, write or sysop, not 'admin'"},
        BadCall{{"COPY", "--group", "a:read=10"}, 64, "LETTER from A to Z, not 'a:read=10'"},
        BadCall{{"COPY", "--imail-ar", LongPath}, 64, "at most 127 characters, this one 128"},
        // A good change before a bad one is not written either.
        BadCall{{"COPY", "--imail-ar", "NEW.AR", "--folder-sys", "maybe"}, 64, "not 'maybe'"},
        BadCall{{"COPY", "COPY"}, 64, "one FILE only"}, BadCall{{"MISSING", "--show"}, 66, "cannot open"},
        BadCall{{"PLAIN"}, 78, "plain:1: unknown setting 'no'"},
        BadCall{{"SELF", "--show"}, 64, "is keelswap-config itself"},
        BadCall{{"COPY", "--upgrade", "--show"}, 64, "option '--upgrade' goes with no other option"},
        BadCall{{"--upgrade", "COPY", "--imail-ar", "X"}, 64, "option '--upgrade' goes with no other option"},
        BadCall{{"COPY", "--upgrade", "--upgrade"}, 64, "option '--upgrade' is given twice"},
        BadCall{{"--upgrade"}, 64, "no program FILE given"}));

TEST(KeelswapConfig, AReadOnlyCopyIsNotReplaced) {
    TempDir dir;
    const std::string copy = testing_support::ConfiguredCopy(dir.Path(), {}, testing_support::Paths::AsGiven);
    ASSERT_EQ(::chmod(copy.c_str(), 0555), 0);
    const auto before = ReadBytes(copy);
    const auto r = testing_support::Run({KEELSWAP_CONFIG_EXE, copy, "--configured", "1"});
    EXPECT_EQ(r.exitCode, 73);
    // In the file service's own words.
    EXPECT_EQ(r.err, "keelswap-config: cannot replace " + copy + ": read-only (no write permission bits)\n");
    EXPECT_EQ(ReadBytes(copy), before);
}

// What may stand at FILE when keelswap-config reads it: put there before it starts, or while it
// waits for the program file's lock (held by the test, the run stopped at its wait), after
// which a change reads FILE again. FILE is reached through the trusted walk both times: what
// is not a regular file is never opened (a FIFO would hold it for good), a link of another
// user to a file not theirs is not followed, a file gone is told as such (not as a file
// without a settings block), and nothing is written.
TEST(KeelswapConfig, WhatStandsAtFileBeforeOrDuringTheLockWaitIsReadThroughTheWalk) {
    constexpr uid_t Nobody = 65534;
    struct Hostile {
        const char* what;
        std::function<void(const std::string& copy, const std::string& real)> put;  // at copy
        int exitCode;
        // What standard error ends in, read at the first look or again after the lock.
        std::function<std::string(const std::string& copy, const std::string& real, bool again)> message;
        bool needsRoot = false;
    };
    const Hostile cases[] = {
        {"a FIFO",
         [](const std::string& copy, const std::string&) { ASSERT_EQ(::mkfifo(copy.c_str(), 0644), 0); }, 66,
         [](const std::string& copy, const std::string&, bool) {
             return "keelswap-config: " + copy + " is not a program file or a settings file\n";
         }},
        {"a directory",
         [](const std::string& copy, const std::string&) { ASSERT_EQ(::mkdir(copy.c_str(), 0755), 0); }, 66,
         [](const std::string& copy, const std::string&, bool) {
             return "keelswap-config: " + copy + " is not a program file or a settings file\n";
         }},
        {"another user's link to the operator's copy",
         [](const std::string& copy, const std::string& real) {
             ASSERT_EQ(::symlink(real.c_str(), copy.c_str()), 0);
             ASSERT_EQ(::lchown(copy.c_str(), Nobody, Nobody), 0);
         },
         5,
         [](const std::string& copy, const std::string& real, bool) {
             return "the symbolic link " + copy + " of nobody (uid 65534) points to " + real +
                    ", and the file " + real +
                    " belongs to root (uid 0); a link of another user than the run's or root's is followed "
                    "only to that user's own files\n";
         },
         true},
        {"nothing, the file moved away", [](const std::string&, const std::string&) {}, 66,
         [](const std::string& copy, const std::string&, bool again) {
             return "keelswap-config: " + std::string(again ? "cannot read " : "cannot open ") + copy +
                    (again ? ": no such file\n" : ": No such file or directory\n");
         }},
    };
    for (const Hostile& c : cases) {
        if (c.needsRoot && ::geteuid() != 0) continue;
        for (const bool duringTheWait : {false, true}) {
            SCOPED_TRACE(std::string(c.what) +
                         (duringTheWait ? ", during the lock wait" : ", before the start"));
            if (duringTheWait && !testing_support::StopPointsBuilt()) continue;
            TempDir dir;
            const std::string copy =
                testing_support::ConfiguredCopy(dir.Path(), {}, testing_support::Paths::AsGiven);
            const std::string real = dir.File("real");
            const auto bytes = ReadBytes(copy);
            std::vector<std::string> names;  // in the directory once the case is in place
            const auto put = [&] {
                ASSERT_EQ(::rename(copy.c_str(), real.c_str()), 0);
                c.put(copy, real);
                names = testing_support::ListDir(dir.Path());
            };
            std::vector<testing_support::RunResult> results;
            if (duringTheWait) {
                testing_support::WriteText(copy + ".lock", "");
                std::optional<testing_support::HeldFlock> lock(std::in_place, copy + ".lock");
                ASSERT_TRUE(lock->Held());
                testing_support::RunAtStopPoint run({KEELSWAP_CONFIG_EXE, copy, "--configured", "1"},
                                                    dir.Path(), "lock-wait");
                ASSERT_TRUE(run.Stopped());
                put();
                lock.reset();
                results.push_back(run.Continue());
            } else {
                put();
                results.push_back(testing_support::Run({KEELSWAP_CONFIG_EXE, copy, "--show"}));
                results.push_back(testing_support::Run({KEELSWAP_CONFIG_EXE, copy, "--configured", "1"}));
            }
            for (const testing_support::RunResult& r : results) {
                EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
                const std::string message = c.message(copy, real, duringTheWait);
                EXPECT_TRUE(r.err.ends_with(message)) << r.err << "\nnot ending in\n" << message;
                EXPECT_EQ(r.out, "");
            }
            EXPECT_EQ(ReadBytes(real), bytes);
            EXPECT_EQ(testing_support::ListDir(dir.Path()), names);  // nothing left beside them
        }
    }
}

// --version, switches in any case, a warning for a path whose directory is not there (the
// setting made all the same), and a lost standard output as exit 74.
TEST(KeelswapConfig, VersionSwitchesInAnyCaseMissingDirectoriesAndALostOutput) {
    TempDir dir;
    const std::string copy = testing_support::ConfiguredCopy(dir.Path(), {}, testing_support::Paths::AsGiven);
    const auto version = testing_support::Run({KEELSWAP_CONFIG_EXE, "--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "keelswap-config 2.5\n");
    const auto on = testing_support::Run({KEELSWAP_CONFIG_EXE, copy, "--messages-ra", "ON", "--areas-bbs=Off",
                                          "--folder-sys", "oN", "--messages-ra-path",
                                          dir.File("no/MESSAGES.RA"), "--imail-ar", dir.File("IMAIL.AR")});
    EXPECT_EQ(on.exitCode, 0) << on.err;
    EXPECT_EQ(on.err, "keelswap-config: warning: --messages-ra-path: cannot find " +
                          dir.File("no/MESSAGES.RA") + ": the directory " + dir.File("no") +
                          " does not exist\n"
                          "keelswap-config: warning: --folder-sys-path FOLDER.SYS is relative: "
                          "keelswap finds it from the directory it is started in (under cron, the home "
                          "directory); give a full path [relative-path]\n");
    const std::string shown = testing_support::Run({KEELSWAP_CONFIG_EXE, copy}).out;
    EXPECT_NE(shown.find("--messages-ra=on\n--messages-ra-path=" + dir.File("no/MESSAGES.RA") + "\n"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("--areas-bbs=off\n"), std::string::npos);
    EXPECT_NE(shown.find("--folder-sys=on\n"), std::string::npos);
    for (const std::string& args : {copy + " --show", std::string("--help"), std::string("--version")}) {
        const auto lost = testing_support::Run(
            {"/bin/sh", "-c", std::string(KEELSWAP_CONFIG_EXE) + " " + args + " > /dev/full"});
        EXPECT_EQ(lost.exitCode, 74) << args;
        EXPECT_EQ(lost.err, "keelswap-config: standard output: No space left on device\n") << args;
    }
}

TEST(KeelswapConfig, WithoutAnOptionItShowsAndHelpGoesToStandardOutput) {
    TempDir dir;
    const std::string copy =
        testing_support::ConfiguredCopy(dir.Path(), {"--configured", "1"}, testing_support::Paths::AsGiven);
    const auto bare = testing_support::Run({KEELSWAP_CONFIG_EXE, copy});
    EXPECT_EQ(bare.exitCode, 0);
    EXPECT_EQ(bare.out, testing_support::Run({KEELSWAP_CONFIG_EXE, copy, "--show"}).out);
    EXPECT_EQ(bare.out.rfind("--configured=1\n", 0), 0u) << bare.out;
    const auto help = testing_support::Run({KEELSWAP_CONFIG_EXE, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: keelswap-config FILE [options]\n", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
}

// --outputs lists what a run writes, for the scripts that stand up a board (bench/lib.sh).
TEST(KeelswapConfig, OutputsListsWhatARunWritesOneALine) {
    const auto listed = testing_support::Run({KEELSWAP_CONFIG_EXE, "--outputs"});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.out,
              "MESSAGES.RA messages-ra load save size=25600\n"
              "CONFIG.BBS config-bbs load save size=9711\n"
              "FOLDER.SYS folder-sys load save records=122\n"
              "AREAS.BBS areas-bbs pass\n");
    EXPECT_EQ(listed.err, "");
}

// Every setting away from the shipped values: texts with blanks, backslashes and "=", an
// empty path, negative and high levels, flag bytes, each switch both ways.
std::vector<std::string> EverySetting() {
    // Both ways of giving a value are mixed here. The path a=b/AREAS.BBS comes back from --show
    // behind a second "=", so a replay works only if the argument is split at the first one.
    std::vector<std::string> o = {"--configured",
                                  "1",
                                  "--imail-ar",
                                  "C:\\IMAIL\\IMAIL.AR",
                                  "--messages-ra",
                                  "off",
                                  "--messages-ra-path=/bbs/ra dir/MESSAGES.RA",
                                  "--config-bbs",
                                  "on",
                                  "--config-bbs-path",
                                  "",
                                  "--areas-bbs=1",
                                  "--areas-bbs-path",
                                  "a=b/AREAS.BBS",
                                  "--folder-sys",
                                  "on",
                                  "--folder-sys-path",
                                  "..\\FD\\FOLDER.SYS"};
    const char* kinds[] = {"read", "write", "sysop"};
    // Levels -5, -6 and -7 for read, write and sysop.
    for (int k = 0; k < 3; ++k)
        o.push_back(std::string("--default=") + kinds[k] + "=" + std::to_string(-5 - k) + "/1/2/3/4");
    // The level falls by one from each kind to the next, from A:read=65535 to Z:sysop=65458, so
    // all 78 differ and a mix-up of groups or kinds shows. The last flag byte reaches 25 * 9 + 2 =
    // 227 and stays within 255.
    for (int g = 0; g < 26; ++g) {
        for (int k = 0; k < 3; ++k) {
            o.push_back("--group");
            o.push_back(std::string(1, static_cast<char>('A' + g)) + ":" + kinds[k] + "=" +
                        std::to_string(65535 - g * 3 - k) + "/" + std::to_string(g) + "/" +
                        std::to_string(k) + "/255/" + std::to_string(g * 9 + k));
        }
    }
    return o;
}

TEST(KeelswapConfig, ShowReplayedOntoAFreshCopyGivesTheSameProgramFile) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("old"));
    std::filesystem::create_directory(dir.File("new"));
    // Each path first set longer: what is left of it after the shorter text must not count.
    std::vector<std::string> settings;
    for (const char* path :
         {"--imail-ar", "--messages-ra-path", "--config-bbs-path", "--areas-bbs-path", "--folder-sys-path"})
        settings.push_back(std::string(path) + "=" + std::string(120, 'x'));
    const std::vector<std::string> every = EverySetting();
    settings.insert(settings.end(), every.begin(), every.end());
    const std::string old =
        testing_support::ConfiguredCopy(dir.File("old"), settings, testing_support::Paths::AsGiven);
    const std::string fresh =
        testing_support::ConfiguredCopy(dir.File("new"), {}, testing_support::Paths::AsGiven);
    ASSERT_NE(ReadBytes(old), ReadBytes(fresh));

    const auto shown = testing_support::Run({KEELSWAP_CONFIG_EXE, old, "--show"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    std::vector<std::string> replay = {KEELSWAP_CONFIG_EXE, fresh};
    std::istringstream lines(shown.out);
    for (std::string line; std::getline(lines, line);)
        replay.push_back(line);
    EXPECT_EQ(replay.size(), 2u + 10 + 3 + 26 * 3);  // one line per setting
    const auto r = testing_support::Run(replay);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(fresh), ReadBytes(old));
    EXPECT_EQ(testing_support::Run({KEELSWAP_CONFIG_EXE, fresh}).out, shown.out);
}

// Default levels 17987, 17987 and 33 spell the marker inside the settings: the next change
// still lands in the copy's own block, and the rest of the file stays byte for byte.
TEST(KeelswapConfig, SettingsThatSpellTheMarkerAreNotTakenForIt) {
    TempDir dir;
    const std::string copy = testing_support::ConfiguredCopy(
        dir.Path(), {"--default=read=17987", "--default=write=17987", "--default=sysop=33"},
        testing_support::Paths::AsGiven);
    const auto before = ReadBytes(copy);
    const auto r = testing_support::Run({KEELSWAP_CONFIG_EXE, copy, "--imail-ar=/bbs/IMAIL.AR"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto shown = testing_support::Run({KEELSWAP_CONFIG_EXE, copy, "--show"});
    EXPECT_NE(shown.out.find("--imail-ar=/bbs/IMAIL.AR\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("--default=read=17987/"), std::string::npos) << shown.out;
    const auto after = ReadBytes(copy);
    ASSERT_EQ(after.size(), before.size());
    size_t differing = 0;
    for (size_t i = 0; i < after.size(); ++i)
        differing += after[i] != before[i];
    EXPECT_GT(differing, 0u);
    EXPECT_LE(differing, std::string("/bbs/IMAIL.AR").size() + 1);  // the path's bytes and its length
}

}  // namespace
