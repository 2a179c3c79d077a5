// SPDX-License-Identifier: MIT
// Settings that would silently open or misplace a board: a sysop level of 0 ([sysop-zero]), in
// a run and in keelswap-config, and a relative path ([relative-path]) that a copy started in
// another directory finds there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using testing_support::TempDir;

std::vector<std::string> WarningLines(const std::string& err, const std::string& program) {
    std::vector<std::string> lines;
    const std::string mark = program + ": warning: ";
    for (size_t start = 0; start < err.size();) {
        size_t end = err.find('\n', start);
        if (end == std::string::npos) end = err.size();
        const std::string line = err.substr(start, end - start);
        if (line.rfind(mark, 0) == 0) lines.push_back(line.substr(mark.size()));
        start = end + 1;
    }
    return lines;
}

// Every file of the directory with its bytes.
std::map<std::string, std::vector<uint8_t>> Contents(const std::string& dir) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const std::string& name : testing_support::ListDir(dir))
        files[name] = testing_support::ReadBytes(dir + "/" + name);
    return files;
}

// The access of a case, the warnings of a run over the areas below (boards 1 and 2 in group A,
// 3 in group B, 4 in group "#", which takes the default access), and keelswap-config's.
struct AccessCase {
    const char* what;
    std::vector<std::string> access;  // keelswap-config options
    std::vector<std::string> run;
    std::vector<std::string> config;
};

const std::vector<testing_support::TestArea> Areas = {
    {"FIDO.ONE", "", 1, 'A'}, {"FIDO.TWO", "", 2, 'A'}, {"LOCAL.B", "", 3, 'B'}, {"ODD.GROUP", "", 4, '#'}};
const char* const OddGroup =
    "group \"#\" (23h) is not a letter from A to Z: 1 area (the first ODD.GROUP) gets the default access "
    "[odd-group]";

TEST(SysopZero, EachAccessGivesItsWarningsOrNoneInARunAndInKeelswapConfig) {
    const std::vector<std::string> real = {
        "--default", "read=10", "--default", "write=20", "--default", "sysop=100", "--groups-from-default"};
    const auto with = [&real](std::vector<std::string> more) {
        std::vector<std::string> o = real;
        o.insert(o.end(), more.begin(), more.end());
        return o;
    };
    const AccessCase cases[] = {
        {"real levels everywhere", real, {OddGroup}, {}},
        {"all zero, as Enter through the setup leaves them",
         {"--groups-from-default"},
         {OddGroup, "sysop level 0 (group A) makes every caller a sysop of boards 1-2 [sysop-zero]",
          "sysop level 0 (group B) makes every caller a sysop of board 3 [sysop-zero]",
          "sysop level 0 (the default access, for groups outside A to Z) makes every "
          "caller a sysop of board 4 [sysop-zero]"},
         {"sysop level 0 (groups A-Z and the default access) makes every caller a sysop of the boards that "
          "take that access [sysop-zero]"}},
        {"one group at 0, write level 0 too",
         with({"--group", "B:sysop=0", "--group", "B:write=0"}),
         {OddGroup, "sysop level 0 (group B) makes every caller a sysop of board 3 [sysop-zero]"},
         {"sysop level 0 (group B) makes every caller a sysop of the boards that take that access "
          "[sysop-zero]"}},
        {"an unused group at 0: only keelswap-config, which sees no areas, names it",
         with({"--group", "Q:sysop=0"}),
         {OddGroup},
         {"sysop level 0 (group Q) makes every caller a sysop of the boards that take that access "
          "[sysop-zero]"}},
        {"the default at 0, the groups not",
         with({"--default", "sysop=0"}),
         {OddGroup,
          "sysop level 0 (the default access, for groups outside A to Z) makes every "
          "caller a sysop of board 4 [sysop-zero]"},
         {"sysop level 0 (the default access) makes every caller a sysop of the boards that take that access "
          "[sysop-zero]"}},
        {"all zero, but no output that takes access",
         {"--groups-from-default", "--messages-ra", "off", "--areas-bbs", "on"},
         {OddGroup},
         {}},
    };
    for (const AccessCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        testing_support::WriteAreas(dir.File("IMAIL.AR"), Areas);
        const std::string copy = testing_support::ConfiguredCopy(dir.Path(), {});
        std::vector<std::string> argv = {KEELSWAP_CONFIG_EXE, copy, "--configured", "1"};
        argv.insert(argv.end(), c.access.begin(), c.access.end());
        const auto configured = testing_support::Run(argv, dir.Path());
        ASSERT_EQ(configured.exitCode, 0) << configured.err;
        EXPECT_EQ(WarningLines(configured.err, "keelswap-config"), c.config) << configured.err;

        const auto run = testing_support::Run({copy}, dir.Path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(WarningLines(run.err, "keelswap"), c.run) << run.err;
        // --strict turns them into 65 (the odd group warns in every case), nothing written.
        const auto before = Contents(dir.Path());
        const auto strict = testing_support::Run({copy, "--strict"}, dir.Path());
        EXPECT_EQ(strict.exitCode, 65) << strict.err;
        EXPECT_TRUE(Contents(dir.Path()) == before);
    }
}

// A copy set up with AREAS.BBS options only, MESSAGES.RA left on as shipped with its relative
// path, started from another directory (under cron, the home directory): keelswap-config warns
// at the set-up, the run warns naming that directory, and --strict writes nothing there.
TEST(RelativePath, ACopyStartedElsewhereWarnsAndStrictWritesNothingThere) {
    TempDir board, elsewhere;
    testing_support::MakeSampleAreas(board.File("IMAIL.AR"), 5);
    const std::string copy = board.File("keelswap");
    testing_support::WriteBytes(copy, testing_support::ReadBytes(KEELSWAP_EXE));
    ASSERT_EQ(::chmod(copy.c_str(), 0755), 0);
    const auto configured =
        testing_support::Run({KEELSWAP_CONFIG_EXE, copy, "--configured", "1", "--imail-ar",
                              board.File("IMAIL.AR"), "--areas-bbs", "on", "--areas-bbs-path",
                              board.File("AREAS.BBS"), "--default", "sysop=100", "--groups-from-default"},
                             elsewhere.Path());
    ASSERT_EQ(configured.exitCode, 0) << configured.err;
    EXPECT_EQ(
        WarningLines(configured.err, "keelswap-config"),
        std::vector<std::string>{"--messages-ra is still on as shipped, with the path "
                                 "MESSAGES.RA, found where keelswap is started: give --messages-ra-path a "
                                 "full path, or --messages-ra off [relative-path]"})
        << configured.err;

    const auto strict = testing_support::Run({copy, "--strict"}, elsewhere.Path());
    EXPECT_EQ(strict.exitCode, 65) << strict.err;
    EXPECT_EQ(testing_support::ListDir(elsewhere.Path()), std::vector<std::string>{});
    EXPECT_NE(strict.err.find("keelswap: warning: MESSAGES.RA's path MESSAGES.RA is relative: it "
                              "was found from " +
                              elsewhere.Path() + ", the directory keelswap was started in [relative-path]\n"),
              std::string::npos)
        << strict.err;

    const auto run = testing_support::Run({copy}, elsewhere.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(WarningLines(run.err, "keelswap"),
              std::vector<std::string>{"MESSAGES.RA's path MESSAGES.RA is relative: it was found "
                                       "from " +
                                       elsewhere.Path() +
                                       ", the directory keelswap was started in [relative-path]"})
        << run.err;
    EXPECT_EQ(testing_support::ListDir(elsewhere.Path()), std::vector<std::string>{"MESSAGES.RA"});

    // A failing run: the "Runtime error" line first on standard error, the warnings after it.
    ASSERT_EQ(::truncate(elsewhere.File("MESSAGES.RA").c_str(), 100), 0);
    const auto failed = testing_support::Run({copy}, elsewhere.Path());
    EXPECT_EQ(failed.exitCode, 100) << failed.err;
    EXPECT_EQ(failed.err.rfind("Runtime error 100 at ", 0), 0u) << failed.err;
    const std::string warning = "keelswap: warning: MESSAGES.RA's path MESSAGES.RA is relative";
    EXPECT_NE(failed.err.find("\n" + warning), std::string::npos) << failed.err;
    ASSERT_EQ(::unlink(elsewhere.File("MESSAGES.RA").c_str()), 0);

    // The README's one-liner switches off what it does not set: no warning at all.
    const auto mended =
        testing_support::Run({KEELSWAP_CONFIG_EXE, copy, "--messages-ra", "off"}, elsewhere.Path());
    EXPECT_EQ(mended.err, "");
    EXPECT_EQ(testing_support::Run({copy, "--strict"}, elsewhere.Path()).exitCode, 0);
}

}  // namespace
