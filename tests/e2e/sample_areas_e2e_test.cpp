// SPDX-License-Identifier: MIT
// make-sample-areas checks its arguments before it opens FILE: a bad call leaves an existing
// file as it was and makes no other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// Runs the sample-area tool as a separate process and judges it by its exit code, its two output
// streams and the files it leaves. Rows of refused command lines pass through one parameterised
// body, which puts a known text in the file first and compares it, and the directory listing,
// afterwards. The other tests take accepted calls: help, zero areas, the later record layouts, and
// boards shared or not. Where a test goes on to a configured keelswap copy, the sample file must
// be made before that copy runs, since it is the copy's input.
struct SampleCall {
    std::vector<std::string> args;  // "FILE" standing for the file
    // A piece of standard error, not the whole line: "not 'abc'" is enough to show that the bad
    // value is quoted back.
    std::string message;
};

// GoogleTest prints a parameter through this operator, found because it stands in the namespace of
// SampleCall. An empty argument shows up only as an extra blank.
std::ostream& operator<<(std::ostream& os, const SampleCall& c) {
    for (const std::string& a : c.args)
        os << a << ' ';
    return os;
}

class SampleAreasRefusal : public testing::TestWithParam<SampleCall> {};

TEST_P(SampleAreasRefusal, LeavesTheFileAsItWas) {
    testing_support::TempDir dir;
    const std::string file = dir.File("IMAIL.AR");
    // The text is not a valid sample, so a file rewritten by the tool cannot pass for the
    // untouched one.
    testing_support::WriteText(file, "the operator's areas");
    std::vector<std::string> argv = {SAMPLE_AREAS_EXE};
    // Only an argument equal to FILE as a whole is replaced; the rows with an unknown option in
    // its place go through unchanged.
    for (const std::string& a : GetParam().args)
        argv.push_back(a == "FILE" ? file : a);
    const auto r = testing_support::Run(argv, dir.Path());
    // One exit code serves for all rows, so the message is what tells the causes apart.
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(see make-sample-areas --help)"), std::string::npos) << r.err;
    EXPECT_EQ(testing_support::ReadText(file), "the operator's areas");
    // A stray file left beside IMAIL.AR fails here, even if IMAIL.AR itself is intact.
    EXPECT_EQ(testing_support::ListDir(dir.Path()), std::vector<std::string>{"IMAIL.AR"});
}

// The rows sit at the edges of the rule: 1000001 is one past the largest N, 12x begins as a
// number, and the empty string is an argument that is present but holds none. One argument and
// four get the same message.
INSTANTIATE_TEST_SUITE_P(
    Numbers, SampleAreasRefusal,
    testing::Values(SampleCall{{"FILE", "-5"}, "N is a whole number from 0 to 1000000, not '-5'"},
                    SampleCall{{"FILE", "abc"}, "not 'abc'"}, SampleCall{{"FILE", "12x"}, "not '12x'"},
                    SampleCall{{"FILE", ""}, "not ''"}, SampleCall{{"FILE", "1000001"}, "not '1000001'"},
                    SampleCall{{"FILE", "3", "seed"}, "SEED is a whole number"},
                    SampleCall{{"FILE"}, "FILE and N are needed"},
                    SampleCall{{"FILE", "3", "1", "2"}, "FILE and N are needed"}));

// An option the tool does not have, wherever it stands, is not taken for FILE.
INSTANTIATE_TEST_SUITE_P(
    Options, SampleAreasRefusal,
    testing::Values(SampleCall{{"--bogus", "3"}, "unknown option '--bogus'"},
                    SampleCall{{"-x", "3", "7"}, "unknown option '-x'"},
                    SampleCall{{"-", "3"}, "unknown option '-'"},
                    SampleCall{{"FILE", "3", "--seed"}, "unknown option '--seed'"},
                    SampleCall{{"FILE", "3", "--shared"}, "unknown option '--shared'"},
                    SampleCall{{"--shared", "--shared", "FILE", "3"}, "unknown option '--shared'"},
                    SampleCall{{"--format", "1.65", "FILE", "3"}, "--format takes 1.60 or 1.70, not '1.65'"},
                    SampleCall{{"--format"}, "--format needs 1.60 or 1.70"},
                    SampleCall{{"--format", "1.60", "--shared", "FILE", "3"}, "unknown option '--shared'"},
                    SampleCall{{"FILE", "3", "--format", "1.60"}, "unknown option '--format'"}));

TEST(SampleAreas, HelpGoesToStandardOutputAndZeroAreasIsAnEmptyFile) {
    const auto help = testing_support::Run({SAMPLE_AREAS_EXE, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    // With 0 as its start, rfind can match only at the first character, so this is a prefix test:
    // 0 if the help begins with the usage line, npos otherwise.
    EXPECT_EQ(help.out.rfind("Usage: make-sample-areas [--shared] FILE N [SEED]\n", 0), 0u) << help.out;
    testing_support::TempDir dir;
    // The old text makes the empty result below mean something: the run has to clear the file, not
    // just accept 0 and leave it.
    testing_support::WriteText(dir.File("IMAIL.AR"), "old");
    EXPECT_EQ(testing_support::Run({SAMPLE_AREAS_EXE, dir.File("IMAIL.AR"), "0"}).exitCode, 0);
    EXPECT_EQ(testing_support::ReadText(dir.File("IMAIL.AR")), "");
}

// The later layouts' samples, at the sizes where they meet the 674-byte records: keelswap
// reads them by their records, in their own layout.
TEST(SampleAreas, LaterFormatsAreReadInTheirLayout) {
    const struct {
        const char* format;
        // 337 records of 2,194 bytes make 739,378, which is also 1,097 records of 674; 337 of
        // 2,228 make 750,836, or 1,114 of 674. The size alone therefore cannot tell the layouts
        // apart. Another count of areas needs new sizes here and would lose this overlap unless it
        // is a multiple of 337.
        size_t size;
        const char* named;
    } cases[] = {
        {"1.60", 739378, "  IMAIL.AR: IMAIL 1.60 (structure revision 4, 2,194-byte records)"},
        {"1.70", 750836, "  IMAIL.AR: IMAIL 1.70 to 1.80 (structure revision 5, 2,228-byte records)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // A new directory for each format, so that no file of the first pass can stand in for one
        // of the second.
        testing_support::TempDir dir;
        const std::string exe = testing_support::ConfiguredCopy(
            dir.Path(), {"--configured", "1", "--imail-ar", dir.File("IMAIL.AR"), "--messages-ra", "on",
                         "--messages-ra-path", dir.File("MESSAGES.RA"), "--areas-bbs", "on",
                         "--areas-bbs-path", dir.File("AREAS.BBS")});
        const auto made =
            testing_support::Run({SAMPLE_AREAS_EXE, "--format", c.format, dir.File("IMAIL.AR"), "337", "5"});
        // ASSERT leaves the whole test, so a failure for 1.60 means that 1.70 is not tried.
        ASSERT_EQ(made.exitCode, 0) << made.err;
        EXPECT_EQ(testing_support::ReadBytes(dir.File("IMAIL.AR")).size(), c.size);
        const auto dry = testing_support::Run({exe, "--dry-run"}, dir.Path());
        EXPECT_EQ(dry.exitCode, 0) << dry.err;
        EXPECT_NE(dry.out.find(c.named), std::string::npos) << dry.out;
        // At least one record must be reported as skipped; how many is left open.
        EXPECT_NE(dry.out.find(" skipped: inactive or deleted\n"), std::string::npos) << dry.out;
    }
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
    // Both passes use one directory and one program, with the same 250 and 1993, so the last
    // argument is the only difference between the two sample files. The second pass writes over
    // the first one's IMAIL.AR.
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "--shared" : "default");
        testing_support::MakeSampleAreas(dir.File("IMAIL.AR"), 250, 1993, shared);
        const auto r = testing_support::Run({exe}, dir.Path());
        // Warnings do not change the exit code: the shared pass must end with 0 too.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        if (shared) {
            EXPECT_NE(r.err.find(" [shared-board]\n"), std::string::npos) << r.err;
        } else {
            // Standard error must be wholly empty, so a warning of any other kind fails the
            // default pass as well.
            EXPECT_EQ(r.err, "");
        }
        // Checked in both passes, so that a silent default run cannot pass by having done nothing.
        EXPECT_EQ(r.out.find("Processing") != std::string::npos, true);
    }
}

}  // namespace
