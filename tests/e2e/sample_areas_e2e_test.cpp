// make-sample-areas checks its numbers before it opens FILE: a bad call leaves an existing
// file as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

struct SampleCall {
    std::vector<std::string> args;  // after FILE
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
    std::vector<std::string> argv = {SAMPLE_AREAS_EXE, file};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    const auto r = testing_support::Run(argv);
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(testing_support::ReadText(file), "the operator's areas");
}

INSTANTIATE_TEST_SUITE_P(Numbers, SampleAreasRefusal,
                         testing::Values(SampleCall{{"-5"},
                                                    "N is a whole number from 0 to 1000000, not '-5'"},
                                         SampleCall{{"abc"}, "not 'abc'"}, SampleCall{{"12x"}, "not '12x'"},
                                         SampleCall{{""}, "not ''"}, SampleCall{{"1000001"}, "not '1000001'"},
                                         SampleCall{{"3", "seed"}, "SEED is a whole number"},
                                         SampleCall{{}, "FILE and N are needed"},
                                         SampleCall{{"3", "1", "2"}, "FILE and N are needed"}));

TEST(SampleAreas, HelpGoesToStandardOutputAndZeroAreasIsAnEmptyFile) {
    const auto help = testing_support::Run({SAMPLE_AREAS_EXE, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: make-sample-areas FILE N [SEED]\n", 0), 0u) << help.out;
    testing_support::TempDir dir;
    testing_support::WriteText(dir.File("IMAIL.AR"), "old");
    EXPECT_EQ(testing_support::Run({SAMPLE_AREAS_EXE, dir.File("IMAIL.AR"), "0"}).exitCode, 0);
    EXPECT_EQ(testing_support::ReadText(dir.File("IMAIL.AR")), "");
}

}  // namespace
