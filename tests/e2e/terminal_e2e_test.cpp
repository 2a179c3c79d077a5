// SPDX-License-Identifier: MIT
// The built keelswap on a real terminal: a detached tmux pane of 80x25 or 80x50 running a
// shell, on a private tmux server. The screen is read with capture-pane; the terminal's state
// after the run is read from tmux (mouse, cursor and keypad flags) and from the shell (stty,
// and a typed line that must echo and run as usual). The shell reports the exit code with
// printf, no line end, so that its prompt scrolls nothing away.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "support/tmux_pane.h"

namespace {

using testing_support::Run;

using testing_support::TmuxPane;
using testing_support::TmuxPath;

bool HasLineStarting(const std::vector<std::string>& screen, const std::string& start) {
    for (const std::string& line : screen)
        if (line.rfind(start, 0) == 0) return true;
    return false;
}

bool HasLineWith(const std::vector<std::string>& screen, const std::string& text) {
    for (const std::string& line : screen)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

std::string Row(const std::vector<std::string>& screen, int row) {
    return row <= static_cast<int>(screen.size()) ? screen[static_cast<size_t>(row - 1)] : "";
}

const std::string Rule = [] {
    std::string r;
    for (int i = 0; i < 80; ++i)
        r += "\u2500";
    return r;
}();

// An IMAIL.AR long enough that a run held at its first record (HeldRun) has most of its pass
// still to go: 40 sample areas, then a million empty records (a sparse file, no disk taken).
class LongImailAr {
  public:
    explicit LongImailAr(const testing_support::TempDir& dir) {
        testing_support::MakeSampleAreas(dir.File("IMAIL.AR"), 40);
        const int fd = ::open(dir.File("IMAIL.AR").c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            ok_ = ::ftruncate(fd, 674L * (40 + 1000000)) == 0;
            ::close(fd);
        }
    }
    bool Ok() const { return ok_; }

  private:
    bool ok_ = false;
};

// Holds a run of the pane still, found stopped (SIGSTOP). Where the build has stop points, in
// the middle of its pass over a LongImailAr: the run stops itself after the first record
// (KEELSWAP_STOP_AT=read, Prefix goes before the command). Elsewhere (the release build) at
// its wait for the board's lock, which the test takes before the run starts and lets go once
// the run stands still: the run has drawn its frame and put the terminal in its modes there,
// and says so on the screen. The object is made before the command is typed, and Wait finds
// the run; pid is 0 where it could not be held.
class HeldRun {
  public:
    explicit HeldRun(const testing_support::TempDir& dir) {
        if (testing_support::StopPointsBuilt()) return;
        const std::string lock = dir.File(testing_support::BoardLockName);
        const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
        lock_ = std::make_unique<testing_support::HeldFlock>(lock);
    }
    std::string Prefix() const { return lock_ == nullptr ? "KEELSWAP_STOP_AT=read " : ""; }
    void Wait(const TmuxPane& pane) {
        if (lock_ != nullptr) {
            const auto waiting = [](const auto& s) { return HasLineWith(s, "Waiting for the board's lock"); };
            if (!lock_->Held() || !waiting(pane.WaitFor(waiting))) return;
            const pid_t child = pane.ShellChild();
            if (child <= 0) return;
            ::kill(child, SIGSTOP);
            lock_.reset();  // taken by the run once it goes on
            if (StoppedState(child)) pid = child;
            return;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            const pid_t child = pane.ShellChild();
            if (child > 0 && StoppedState(child)) {
                pid = child;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Whether the process is stopped; waits a little for a stop just sent to take hold.
    static bool StoppedState(pid_t process) {
        for (int tries = 0; tries < 1000; ++tries) {
            std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
            std::string line;
            std::getline(stat, line);
            const size_t close = line.rfind(')');
            if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T') return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    pid_t pid = 0;

  private:
    std::unique_ptr<testing_support::HeldFlock> lock_;
};

class TerminalRun : public testing::Test {
  protected:
    void SetUp() override {
        if (TmuxPath().empty()) GTEST_SKIP() << "tmux is not installed";
        testing_support::ConfiguredCopy(
            dir_.Path(),
            {"--configured", "1", "--imail-ar", "IMAIL.AR", "--messages-ra", "on", "--messages-ra-path",
             "MESSAGES.RA", "--areas-bbs", "on", "--areas-bbs-path", "AREAS.BBS", "--config-bbs", "off",
             "--folder-sys", "off", "--default", "sysop=100", "--groups-from-default"});
    }
    testing_support::TempDir dir_;
};

TEST_F(TerminalRun, FrameLogAndTheTerminalLeftAsFound) {
    testing_support::MakeSampleAreas(dir_.File("IMAIL.AR"), 300);
    for (int rows : {25, 50}) {
        SCOPED_TRACE(rows);
        TmuxPane pane(dir_.Path(), rows);
        // The sample's shared boards give warnings on standard error, which would scroll the frame.
        pane.Type("stty -g > before; ./keelswap 2>warnings; printf EXIT=$?");
        auto screen = pane.WaitFor([](const auto& s) { return HasLineStarting(s, "EXIT="); });
        ASSERT_TRUE(HasLineStarting(screen, "EXIT=0")) << testing::PrintToString(screen);
        EXPECT_EQ(Row(screen, 1), "KEELSWAP converter II v2.5      by Brenvald");
        EXPECT_EQ(Row(screen, 2), Rule);
        EXPECT_EQ(Row(screen, rows - 6), " \u25A0 Writing NEW areas to MESSAGES.RA");
        EXPECT_EQ(Row(screen, rows - 5), " \u25A0 Finito!");
        EXPECT_EQ(Row(screen, rows - 7).rfind(" \u25A0 Processing  ", 0), 0u) << Row(screen, rows - 7);
        EXPECT_EQ(Row(screen, rows - 4), Rule);
        EXPECT_NE(Row(screen, rows - 3).find("Brenvald"), std::string::npos);
        // The run parked the cursor on the row above the last, and the end of the session gave
        // the shell a new line: its output stands on the last row, the bottom rule intact.
        EXPECT_EQ(Row(screen, rows - 1), Rule);
        EXPECT_EQ(Row(screen, rows).rfind("EXIT=0", 0), 0u) << Row(screen, rows);

        EXPECT_EQ(pane.Format("#{mouse_any_flag}#{mouse_sgr_flag}#{mouse_standard_flag}"), "000");
        EXPECT_EQ(pane.Format("#{cursor_flag}#{keypad_flag}"), "10");
        pane.Type("stty -g | cmp -s - before && echo SAME-MODES; echo typed-$((6*7))");
        screen = pane.WaitFor([](const auto& s) { return HasLineStarting(s, "typed-42"); });
        EXPECT_TRUE(HasLineStarting(screen, "SAME-MODES")) << testing::PrintToString(screen);
        EXPECT_TRUE(HasLineWith(screen, "$ stty -g | cmp")) << "the typed line was not echoed";
    }
}

TEST_F(TerminalRun, ARunTimeErrorIsReportedAfterTheTerminalIsRestored) {
    testing_support::MakeSampleAreas(dir_.File("IMAIL.AR"), 30);
    std::vector<uint8_t> bytes = testing_support::ReadBytes(dir_.File("IMAIL.AR"));
    bytes.resize(bytes.size() + 10, 0);  // a short last record
    testing_support::WriteBytes(dir_.File("IMAIL.AR"), bytes);
    TmuxPane pane(dir_.Path(), 25);
    pane.Type("stty -g > before; ./keelswap 2> err.txt; echo EXIT=$?");
    auto screen = pane.WaitFor([](const auto& s) { return HasLineStarting(s, "EXIT="); });
    EXPECT_TRUE(HasLineStarting(screen, "EXIT=100")) << testing::PrintToString(screen);
    // Standard error holds the message and what failed, none of the screen.
    EXPECT_EQ(testing_support::ReadText(dir_.File("err.txt")),
              "Runtime error 100 at ConvertAreas.\nkeelswap: " + dir_.File("IMAIL.AR") +
                  " ends in the middle of a record (byte 20,220 of 674-byte records)"
                  "; its size is a multiple of none of 674, 2,194 and 2,228 bytes, the records of IMAIL's "
                  "layouts: an IMAIL.CF beside it tells which it has\n");
    EXPECT_EQ(pane.Format("#{mouse_any_flag}#{cursor_flag}#{keypad_flag}"), "010");
    pane.Type("stty -g | cmp -s - before && echo SAME-MODES");
    screen = pane.WaitFor([](const auto& s) { return HasLineStarting(s, "SAME-MODES"); });
    EXPECT_TRUE(HasLineStarting(screen, "SAME-MODES")) << testing::PrintToString(screen);

    // With standard error on the terminal, the messages come below the frame, which stays
    // whole: they scroll it up, they do not write over its last rows.
    // A marker of its own: the first run's "EXIT=" may still be on the screen before the clear.
    pane.Type("clear; ./keelswap; echo SECOND-EXIT=$?");
    screen = pane.WaitFor([](const auto& s) { return HasLineStarting(s, "SECOND-EXIT="); });
    const auto message = std::find(screen.begin(), screen.end(), "Runtime error 100 at ConvertAreas.");
    ASSERT_NE(message, screen.end()) << testing_support::DumpScreen(screen);
    const int row = static_cast<int>(message - screen.begin()) + 1;
    ASSERT_GT(row, 4) << testing_support::DumpScreen(screen);
    EXPECT_EQ(Row(screen, row - 4), Rule) << testing_support::DumpScreen(screen);
    EXPECT_EQ(Row(screen, row - 3).rfind("    KEELSWAP converter II is written by", 0), 0u);
    EXPECT_EQ(Row(screen, row - 2).rfind("   Questions and reports reach", 0), 0u);
    EXPECT_EQ(Row(screen, row - 1), Rule);
    EXPECT_EQ(Row(screen, row + 1).rfind("keelswap: ", 0), 0u) << testing_support::DumpScreen(screen);
}

// A dry run's report follows the frame on the rows below it, where the shell's prompt would
// have come, and the frame stays whole above it.
TEST_F(TerminalRun, ADryRunReportsBelowTheFrame) {
    testing_support::MakeSampleAreas(dir_.File("IMAIL.AR"), 30);
    TmuxPane pane(dir_.Path(), 25);
    pane.Type("clear; ./keelswap --dry-run; echo EXIT=$?");
    const auto screen = pane.WaitFor([](const auto& s) { return HasLineStarting(s, "EXIT="); });
    const auto report =
        std::find(screen.begin(), screen.end(), "Dry run: nothing was written. What a run would do:");
    ASSERT_NE(report, screen.end()) << testing_support::DumpScreen(screen);
    const int row = static_cast<int>(report - screen.begin()) + 1;
    ASSERT_GT(row, 4) << testing_support::DumpScreen(screen);
    EXPECT_EQ(Row(screen, row - 1), Rule) << testing_support::DumpScreen(screen);
    EXPECT_EQ(Row(screen, row - 2).rfind("   Questions and reports reach", 0), 0u);
    EXPECT_EQ(Row(screen, row + 1).rfind("  MESSAGES.RA (", 0), 0u) << testing_support::DumpScreen(screen);
    EXPECT_TRUE(HasLineStarting(screen, "EXIT=0")) << testing_support::DumpScreen(screen);
}

TEST_F(TerminalRun, ASmallTerminalGetsThePlainLogOrRefusesTheSetup) {
    testing_support::MakeSampleAreas(dir_.File("IMAIL.AR"), 5);
    TmuxPane pane(dir_.Path(), 20);
    pane.Tmux({"resize-window", "-x", "70", "-y", "20"});
    pane.Type("./keelswap 2> note.txt; echo EXIT=$?");
    auto screen = pane.WaitFor([](const auto& s) { return HasLineStarting(s, "EXIT="); });
    EXPECT_TRUE(HasLineStarting(screen, "EXIT=0")) << testing::PrintToString(screen);
    EXPECT_TRUE(HasLineStarting(screen, " \u25A0 Finito!")) << testing::PrintToString(screen);
    EXPECT_NE(testing_support::ReadText(dir_.File("note.txt")).find("smaller than 80x24"), std::string::npos);
    const std::vector<std::string> files = testing_support::ListDir(dir_.Path());
    const std::vector<uint8_t> program = testing_support::ReadBytes(dir_.File("keelswap"));

    pane.Type("./keelswap /C 2> refusal.txt; echo SETUP-EXIT=$?");
    screen = pane.WaitFor([](const auto& s) { return HasLineStarting(s, "SETUP-EXIT="); });
    EXPECT_TRUE(HasLineStarting(screen, "SETUP-EXIT=1")) << testing::PrintToString(screen);
    EXPECT_NE(testing_support::ReadText(dir_.File("refusal.txt")).find("at least 80x24"), std::string::npos);
    std::vector<std::string> after = testing_support::ListDir(dir_.Path());
    std::erase(after, "refusal.txt");
    EXPECT_EQ(after, files);  // nothing written, the settings untouched
    EXPECT_EQ(testing_support::ReadBytes(dir_.File("keelswap")), program);
}

TEST_F(TerminalRun, CtrlCAndArrowKeysDuringTheRunDoNotStopIt) {
    LongImailAr imailAr(dir_);
    ASSERT_TRUE(imailAr.Ok());
    TmuxPane pane(dir_.Path(), 25);
    HeldRun held(dir_);
    pane.Type(held.Prefix() + "./keelswap 2>warnings; printf EXIT=$?");
    held.Wait(pane);
    ASSERT_GT(held.pid, 0);
    // The keys wait in the terminal until the run reads them.
    pane.Keys({"C-c", "Up", "Up", "Down", "Left", "Right", "C-c", "Up", "Down", "Escape", "a"});
    ::kill(held.pid, SIGCONT);
    // The exit code, and the shell's prompt after it.
    const auto screen = pane.WaitFor([](const auto& s) {
        return std::any_of(s.begin(), s.end(),
                           [](const std::string& l) { return l.rfind("EXIT=", 0) == 0 && l.ends_with("$"); });
    });
    EXPECT_TRUE(HasLineStarting(screen, "EXIT=0")) << testing::PrintToString(screen);
    EXPECT_EQ(Row(screen, 20), " \u25A0 Finito!");
    // All areas are in AREAS.BBS, and the keys went nowhere near the shell.
    const std::string areas = testing_support::ReadText(dir_.File("AREAS.BBS"));
    EXPECT_GE(std::count(areas.begin(), areas.end(), '\n'), 40);
    for (const std::string& line : screen)
        EXPECT_EQ(line.find("[A"), std::string::npos) << line;
    EXPECT_EQ(Row(screen, 24), Rule);
    EXPECT_EQ(Row(screen, 25), "EXIT=0$");
}

TEST_F(TerminalRun, TerminatingSignalsRestoreTheTerminalAndLeaveNoTemporaryFile) {
    // Held still (SIGSTOP) until the signal has been sent: where the build has stop points,
    // caught mid-pass, its new AREAS.BBS half written.
    LongImailAr imailAr(dir_);
    ASSERT_TRUE(imailAr.Ok());
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(sig);
        TmuxPane pane(dir_.Path(), 25);
        HeldRun held(dir_);
        pane.Type("ulimit -c 0; stty -g > before; " + held.Prefix() + "./keelswap; echo EXIT=$?");
        held.Wait(pane);
        const pid_t pid = held.pid;
        ASSERT_GT(pid, 0);
        ::kill(pid, sig);
        ::kill(pid, SIGCONT);
        auto screen = pane.WaitFor([](const auto& s) { return HasLineStarting(s, "EXIT="); });
        EXPECT_TRUE(HasLineStarting(screen, "EXIT=" + std::to_string(128 + sig)))
            << testing::PrintToString(screen);
        EXPECT_EQ(pane.Format("#{mouse_any_flag}#{cursor_flag}#{keypad_flag}"), "010");
        pane.Type("stty -g | cmp -s - before && echo SAME-MODES");
        screen = pane.WaitFor([](const auto& s) { return HasLineStarting(s, "SAME-MODES"); });
        EXPECT_TRUE(HasLineStarting(screen, "SAME-MODES")) << testing::PrintToString(screen);
        EXPECT_EQ(testing_support::ListDir(dir_.Path()),
                  (std::vector<std::string>{"IMAIL.AR", "before", "keelswap"}));
    }
}

TEST_F(TerminalRun, AStopGivesTheTerminalBackAndTheResumeDrawsTheScreenAgain) {
    // Stopped in the middle of the run: at its wait for the board's lock, which the test takes
    // before the run starts and lets go only once the run is stopped. There the run has drawn
    // its frame and put the terminal in its modes, says so on the screen, and cannot go on, so
    // the stop always finds it so. (A stop point would stop it under the shell's job control,
    // and a stop sent to a stopped job is dropped by the continue that resumes it.)
    testing_support::MakeSampleAreas(dir_.File("IMAIL.AR"), 40);
    const std::string lock = dir_.File(testing_support::BoardLockName);
    const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    auto held = std::make_unique<testing_support::HeldFlock>(lock);
    ASSERT_TRUE(held->Held());
    TmuxPane pane(dir_.Path(), 25, TmuxPane::JobControl);
    // The sample's shared boards give warnings on standard error, which would scroll the frame.
    pane.Type("stty -g > before; ./keelswap 2>warnings; echo EXIT=$?");
    auto screen = pane.WaitFor([](const auto& s) { return HasLineWith(s, "Waiting for the board's lock"); });
    ASSERT_TRUE(HasLineWith(screen, "Waiting for the board's lock")) << testing_support::DumpScreen(screen);
    EXPECT_EQ(pane.Format("#{keypad_flag}"), "1");  // the run's modes
    const pid_t pid = pane.ShellChild();
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGTSTP);
    screen = pane.WaitFor([](const auto& s) { return HasLineWith(s, "Stopped"); });
    EXPECT_TRUE(HasLineWith(screen, "Stopped")) << testing_support::DumpScreen(screen);
    EXPECT_EQ(pane.Format("#{mouse_any_flag}#{mouse_sgr_flag}#{cursor_flag}#{keypad_flag}"), "0010");
    pane.Type("stty -g | cmp -s - before && echo SAME-MODES");
    screen = pane.WaitFor([](const auto& s) { return HasLineStarting(s, "SAME-MODES"); });
    EXPECT_TRUE(HasLineStarting(screen, "SAME-MODES")) << testing::PrintToString(screen);
    held.reset();  // taken by the run once it goes on
    pane.Type("fg; printf EXIT=$?");
    // The line the stop gave (EXIT=148) may still stand on the screen: wait for the end's.
    screen = pane.WaitFor([](const auto& s) { return Row(s, 25).rfind("EXIT=", 0) == 0; });
    // The shell's lines scrolled the screen while the program was stopped; it is whole again.
    EXPECT_EQ(Row(screen, 1), "KEELSWAP converter II v2.5      by Brenvald");
    EXPECT_EQ(Row(screen, 2), Rule);
    EXPECT_EQ(Row(screen, 20), " \u25A0 Finito!");
    EXPECT_EQ(Row(screen, 21), Rule);
    EXPECT_EQ(Row(screen, 24), Rule);
    EXPECT_EQ(Row(screen, 25).rfind("EXIT=0", 0), 0u) << Row(screen, 25);
    EXPECT_EQ(pane.Format("#{mouse_any_flag}#{cursor_flag}#{keypad_flag}"), "010");
}

// Keypad Enter ends a field and every other question of the setup, as Enter does: the
// application keypad is on for the run (tmux sends keypad Enter as LF, Ctrl+Enter, without
// it) and normal again after it.
TEST_F(TerminalRun, KeypadEnterAnswersTheSetupAndTheKeypadIsNormalAfterwards) {
    testing_support::MakeSampleAreas(dir_.File("IMAIL.AR"), 5);
    TmuxPane pane(dir_.Path(), 25);
    pane.Type("./keelswap /C; printf EXIT=$?");
    const std::string field = "Name ... : " + dir_.File("IMAIL.AR");
    auto screen = pane.WaitFor([&](const auto& s) { return Row(s, 7).rfind(field, 0) == 0; });
    ASSERT_EQ(Row(screen, 7).rfind(field, 0), 0u) << testing_support::DumpScreen(screen);
    EXPECT_EQ(pane.Format("#{keypad_flag}"), "1");
    pane.Keys({"M-d"});
    pane.Text(dir_.File("imail.ar"));
    pane.Keys({"KPEnter"});
    screen = pane.WaitFor([](const auto& s) { return HasLineWith(s, "Messages.RA (Y/n) :"); }, 20);
    ASSERT_TRUE(HasLineWith(screen, "Messages.RA (Y/n) :")) << testing_support::DumpScreen(screen);
    // The remaining paths and switches, then the question for the default access.
    for (int i = 0; i < 6; ++i)
        pane.Keys({"KPEnter"});
    screen =
        pane.WaitFor([](const auto& s) { return HasLineWith(s, "global security/flag settings (y/N) :"); });
    pane.Keys({"KPEnter"});
    screen = pane.WaitFor([](const auto& s) { return HasLineWith(s, "flags and security assignments"); });
    pane.Keys({"Escape"});
    screen = pane.WaitFor([](const auto& s) { return HasLineStarting(s, "EXIT="); });
    EXPECT_EQ(Row(screen, 25), "EXIT=0$") << testing_support::DumpScreen(screen);
    EXPECT_EQ(Row(screen, 24), Rule);
    EXPECT_EQ(Row(screen, 21), Rule);
    EXPECT_EQ(pane.Format("#{keypad_flag}"), "0");
    const auto shown = testing_support::Run({KEELSWAP_CONFIG_EXE, dir_.File("keelswap"), "--show"});
    EXPECT_NE(shown.out.find("--imail-ar=" + dir_.File("imail.ar") + "\n"), std::string::npos) << shown.out;
}

}  // namespace
