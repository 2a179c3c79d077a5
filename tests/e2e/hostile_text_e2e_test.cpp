// SPDX-License-Identifier: MIT
// Names that others choose, shown by a run: a board directory that another user named, a
// process name a lock holder set. Through every place a run shows text from outside (the dry
// run's report, --report, --undo's report, standard error, the log file, the warnings and the
// screen) no raw control byte and no byte outside valid UTF-8 arrives, and each name is shown
// in the one escaped form.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/visible_text.h"
#include "support/test_support.h"
#include "support/tmux_pane.h"

namespace {

using testing_support::RunResult;
using testing_support::TempDir;

// The names, each a directory name and (its first 15 bytes, as the system keeps them) a
// process name.
const struct {
    const char* what;
    std::string name;
} HostileNames[] = {
    {"ESC",
     "esc\x1B"
     "c"},
    {"BEL", "bel\x07"},
    {"CSI", "csi\x1B[31m\x1B[2J"},
    {"OSC", "osc\x1B]2;owned\x07"},
    {"a lone 9Bh",
     "c1\x9B"
     "31m"},
    {"UTF-8 C1",
     "utf8\xC2\x9B"
     "31m\xC2\x85"},
    {"a lone lead byte", "lead\xE2z"},
    {"a newline", "one\n! forged"},
    {"a backslash", "back\\x1Bslash"},
};

// Where text that reached a terminal could act on it: a C0 control but the line end, DEL, a
// byte outside valid UTF-8 or a C1 control in UTF-8. Empty when there is none.
std::string Unsafe(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        // Made for a failure alone: the whole text shown again for every byte would take
        // seconds in the sanitizer builds.
        const auto at = [&] { return "byte " + std::to_string(i) + " of: " + base::VisibleHost(text); };
        if ((c < 0x20 && c != '\n') || c == 0x7F) return "a control at " + at();
        if (c < 0x80) continue;
        // The rest must be a valid sequence: base::VisibleHost changes none but a backslash.
        size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (c < 0xC2 || c > 0xF4 || i + length > text.size()) return "not UTF-8 at " + at();
        const std::string sequence = text.substr(i, length);
        if (base::VisibleHost(sequence) != sequence) return "not UTF-8, or a C1 control, at " + at();
        i += length - 1;
    }
    return {};
}

class HostileText : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(::chmod(top_.Path().c_str(), 0755), 0); }
    // A board in a directory of that name: the program, IMAIL.AR and its outputs.
    std::string Board(const std::string& name) {
        const std::string dir = top_.File("b" + name);
        EXPECT_EQ(::mkdir(dir.c_str(), 0755), 0);
        testing_support::ConfiguredCopy(dir, {"--configured",  "1",  "--imail-ar",         "IMAIL.AR",
                                              "--messages-ra", "on", "--messages-ra-path", "MESSAGES.RA",
                                              "--areas-bbs",   "on", "--areas-bbs-path",   "AREAS.BBS",
                                              "--config-bbs",  "on", "--config-bbs-path",  "CONFIG.BBS",
                                              "--folder-sys",  "on", "--folder-sys-path",  "FOLDER.SYS"},
                                        // Relative: a backslash in the directory's name is no DOS path.
                                        testing_support::Paths::AsGiven);
        testing_support::MakeSampleAreas(dir + "/IMAIL.AR", 20, 3);
        return dir;
    }
    RunResult Keelswap(const std::string& dir, std::vector<std::string> args) {
        args.insert(args.begin(), dir + "/keelswap");
        args.insert(args.end(), {"--log", "run.log"});
        RunResult r = testing_support::Run(args, dir);
        // Each run's own part of the log file.
        const std::string log = testing_support::ReadText(dir + "/run.log");
        logged_ = log.substr(std::min(logSeen_, log.size()));
        logSeen_ = log.size();
        return r;
    }
    // Nothing unsafe on standard output, standard error or in this run's log lines.
    void ExpectSafe(const RunResult& r) const {
        EXPECT_EQ(Unsafe(r.out), "");
        EXPECT_EQ(Unsafe(r.err), "");
        EXPECT_EQ(Unsafe(logged_), "");
    }

    TempDir top_;
    std::string logged_;
    size_t logSeen_ = 0;
};

TEST_F(HostileText, EveryPlaceShowsAHostileNameEscaped) {
    for (const auto& hostile : HostileNames) {
        SCOPED_TRACE(hostile.what);
        logSeen_ = 0;
        const std::string dir = Board(hostile.name);
        const std::string shown = base::VisibleHost(dir);
        ASSERT_NE(shown, dir);
        // The dry run's report.
        RunResult r = Keelswap(dir, {"--dry-run"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        ExpectSafe(r);
        EXPECT_NE(r.out.find("  MESSAGES.RA (" + shown + "/MESSAGES.RA): "), std::string::npos) << r.out;
        // --report, kept for an undo, and the undo's report.
        EXPECT_EQ(Keelswap(dir, {}).exitCode, 0);
        testing_support::MakeSampleAreas(dir + "/IMAIL.AR", 25, 4);
        r = Keelswap(dir, {"--report", "--backups", "1"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        ExpectSafe(r);
        EXPECT_NE(r.out.find("  AREAS.BBS (" + shown + "/AREAS.BBS): "), std::string::npos) << r.out;
        r = Keelswap(dir, {"--undo"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        ExpectSafe(r);
        EXPECT_NE(r.out.find("  FOLDER.SYS (" + shown + "/FOLDER.SYS): as it was"), std::string::npos)
            << r.out;
        // A message on standard error and in the log file.
        ASSERT_EQ(::rename((dir + "/IMAIL.AR").c_str(), (dir + "/IMAIL.OLD").c_str()), 0);
        r = Keelswap(dir, {});
        EXPECT_EQ(r.exitCode, 2) << r.err;
        ExpectSafe(r);
        EXPECT_NE(r.err.find(shown + "/IMAIL.AR"), std::string::npos) << r.err;
        EXPECT_NE(logged_.find(shown + "/IMAIL.AR"), std::string::npos) << logged_;
        ASSERT_EQ(::rename((dir + "/IMAIL.OLD").c_str(), (dir + "/IMAIL.AR").c_str()), 0);
        // A lock holder's process name, in the line of a lock not had.
        {
            testing_support::HeldFlock held(dir + "/.keelswap.lock", hostile.name.substr(0, 15));
            ASSERT_TRUE(held.Held());
            r = Keelswap(dir, {"--wait", "0"});
            EXPECT_EQ(r.exitCode, 75) << r.err;
            ExpectSafe(r);
            EXPECT_NE(r.err.find("is locked by process " + std::to_string(held.Pid()) + " ("),
                      std::string::npos)
                << r.err;
        }
        // A stranger's process name, in a warning on standard error, in the log file and in
        // the dry run's report.
        if (testing_support::NonOwnerIsAnotherUser()) {
            testing_support::HeldFlock held(dir + "/IMAIL.AR", hostile.name.substr(0, 15), true);
            ASSERT_TRUE(held.Held());
            r = Keelswap(dir, {"--dry-run", "--wait", "0"});
            EXPECT_EQ(r.exitCode, 0) << r.err;
            ExpectSafe(r);
            const std::string holder = "is locked by process " + std::to_string(held.Pid()) + " (";
            EXPECT_NE(r.err.find(holder), std::string::npos) << r.err;
            EXPECT_NE(r.out.find(holder), std::string::npos) << r.out;
            EXPECT_NE(logged_.find(holder), std::string::npos) << logged_;
        }
    }
}

// On a terminal: what a run shows below its screen cannot set the terminal's title or move
// its cursor.
TEST_F(HostileText, ATerminalRunSetsNoTitle) {
    if (testing_support::TmuxPath().empty()) GTEST_SKIP() << "tmux is not installed";
    const std::string osc = "osc\x1B]2;owned\x07";
    const std::string dir = Board(osc);
    std::optional<testing_support::HeldFlock> held;
    if (testing_support::NonOwnerIsAnotherUser()) held.emplace(dir + "/IMAIL.AR", osc, true);
    testing_support::TmuxPane pane(dir, 25);
    const std::string title = pane.Format("#{pane_title}");
    pane.Type("./keelswap --dry-run --wait 0; echo EXIT=$?");
    const auto screen = pane.WaitFor([](const auto& s) {
        return std::any_of(s.begin(), s.end(),
                           [](const std::string& row) { return row.rfind("EXIT=", 0) == 0; });
    });
    EXPECT_NE(std::find(screen.begin(), screen.end(), "EXIT=0"), screen.end())
        << testing_support::DumpScreen(screen);
    EXPECT_EQ(pane.Format("#{pane_title}"), title);
    const auto shows = [&](const std::string& text) {
        return std::any_of(screen.begin(), screen.end(),
                           [&](const std::string& row) { return row.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(shows("osc\\u001B]2;owned\\u0007")) << testing_support::DumpScreen(screen);
}

}  // namespace
