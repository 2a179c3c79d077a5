// SPDX-License-Identifier: MIT
// make-sample-areas checks its arguments before it opens FILE: a bad call leaves an existing
// file as it was and makes no other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

struct SampleCall {
    std::vector<std::string> args;  // "FILE" standing for the file
    std::string message;
};

std::ostream& operator<<(std::ostream& os, const SampleCall& c) {
    for (const std::string& a : c.args)
        os << a << ' ';
    return os;
}

class SampleAreasRefusal : public testing::TestWithParam<SampleCall> {};

TEST_P(SampleAreasRefusal, LeavesTheFileAsItWas) {
    testing_support::TempDir dir;
    const std::string file = dir.File("IMAIL.AR");
    testing_support::WriteText(file, "the operator's areas");
    std::vector<std::string> argv = {SAMPLE_AREAS_EXE};
    for (const std::string& a : GetParam().args)
        argv.push_back(a == "FILE" ? file : a);
    const auto r = testing_support::Run(argv, dir.Path());
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(see make-sample-areas --help)"), std::string::npos) << r.err;
    EXPECT_EQ(testing_support::ReadText(file), "the operator's areas");
    EXPECT_EQ(testing_support::ListDir(dir.Path()), std::vector<std::string>{"IMAIL.AR"});
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, SampleAreasRefusal,
    testing::Values(SampleCall{{"FILE", "-5"}, "N is a whole number from 0 to 1000000, not '-5'"},
                    SampleCall{{"FILE", "abc"}, "not 'abc'"}, SampleCall{{"FILE", "12x"}, "not '12x'"},
                    SampleCall{{"FILE", ""}, "not ''"}, SampleCall{{"FILE", "1000001"}, "not '1000001'"},
                    SampleCall{{"FILE", "3", "seed"}, "SEED is a whole number"},
                    SampleCall{{"FILE"}, "FILE and N are needed"},
                    SampleCall{{"FILE", "3", "1", "2"}, "FILE and N are needed"}));

// An option the tool does not have, wherever it stands, is not taken for FILE.
INSTANTIATE_TEST_SUITE_P(Options, SampleAreasRefusal,
                         testing::Values(SampleCall{{"--bogus", "3"}, "unknown option '--bogus'"},
                                         SampleCall{{"-x", "3", "7"}, "unknown option '-x'"},
                                         SampleCall{{"-", "3"}, "unknown option '-'"},
                                         SampleCall{{"FILE", "3", "--seed"}, "unknown option '--seed'"},
                                         SampleCall{{"FILE", "3", "--shared"}, "unknown option '--shared'"},
                                         SampleCall{{"--shared", "--shared", "FILE", "3"},
                                                    "unknown option '--shared'"}));

TEST(SampleAreas, HelpGoesToStandardOutputAndZeroAreasIsAnEmptyFile) {
    const auto help = testing_support::Run({SAMPLE_AREAS_EXE, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: make-sample-areas [--shared] FILE N [SEED]\n", 0), 0u) << help.out;
    testing_support::TempDir dir;
    testing_support::WriteText(dir.File("IMAIL.AR"), "old");
    EXPECT_EQ(testing_support::Run({SAMPLE_AREAS_EXE, dir.File("IMAIL.AR"), "0"}).exitCode, 0);
    EXPECT_EQ(testing_support::ReadText(dir.File("IMAIL.AR")), "");
}

}  // namespace

namespace {

// The quick start's board: by default no board is named twice, so a run over it gives no
// warning; --shared makes the same areas but for their boards, which then warn.
TEST(SampleAreas, OnlyTheSharedFileGivesWarnings) {
    testing_support::TempDir dir;
    const std::string exe = testing_support::ConfiguredCopy(dir.Path(), {"--configured",
                                                                         "1",
                                                                         "--imail-ar",
                                                                         "IMAIL.AR",
                                                                         "--messages-ra",
                                                                         "on",
                                                                         "--messages-ra-path",
                                                                         "MESSAGES.RA",
                                                                         "--config-bbs",
                                                                         "on",
                                                                         "--config-bbs-path",
                                                                         "CONFIG.BBS",
                                                                         "--areas-bbs",
                                                                         "on",
                                                                         "--areas-bbs-path",
                                                                         "AREAS.BBS",
                                                                         "--folder-sys",
                                                                         "on",
                                                                         "--folder-sys-path",
                                                                         "FOLDER.SYS",
                                                                         "--default",
                                                                         "write=20",
                                                                         "--default",
                                                                         "sysop=100",
                                                                         "--groups-from-default"});
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "--shared" : "default");
        testing_support::MakeSampleAreas(dir.File("IMAIL.AR"), 250, 1993, shared);
        const auto r = testing_support::Run({exe}, dir.Path());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        if (shared) {
            EXPECT_NE(r.err.find(" [shared-board]\n"), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
        EXPECT_EQ(r.out.find("Processing") != std::string::npos, true);
    }
}

}  // namespace
