// SPDX-License-Identifier: MIT
// The board's commit end to end, each run held still at a stop point (test builds only,
// host/system/stop_point.h): a terminating signal at any step leaves the four outputs all old
// or all new, no link and no journal, and the run dies of it; a kill -9 there leaves a
// journal from which the next run, or --undo, puts exactly the old set back; a dry run leaves
// the journal alone; a journal that is not the run's own stops it with 5; names planted
// beside the outputs by another user are never put back; a signal at the lock wait leaves
// the log's heading and a signal line; nohup's SIGHUP stays ignored; a shell loop stops at a
// Ctrl+C. The release build holds no stop point at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/tmux_pane.h"

namespace {

using testing_support::ListDir;
using testing_support::ReadBytes;
using testing_support::ReadText;
using testing_support::RunAtStopPoint;
using testing_support::TempDir;
using testing_support::WriteBytes;
using testing_support::WriteText;

const std::vector<std::string> Outputs = {"AREAS.BBS", "CONFIG.BBS", "FOLDER.SYS", "MESSAGES.RA"};
const std::vector<std::string> Settings = {"--configured",  "1",  "--imail-ar",         "IMAIL.AR",
                                           "--messages-ra", "on", "--messages-ra-path", "MESSAGES.RA",
                                           "--config-bbs",  "on", "--config-bbs-path",  "CONFIG.BBS",
                                           "--folder-sys",  "on", "--folder-sys-path",  "FOLDER.SYS",
                                           "--areas-bbs",   "on", "--areas-bbs-path",   "AREAS.BBS"};

using Set = std::map<std::string, std::vector<uint8_t>>;

// A board of four outputs in one directory with its program, an old set from one IMAIL.AR
// and the new set that a run makes of another.
class CommitRun : public testing::Test {
  protected:
    void SetUp() override {
        exe_ = testing_support::ConfiguredCopy(dir_.Path(), Settings);
        testing_support::MakeSampleAreas(dir_.File("IMAIL.AR"), 30, 1);
        ASSERT_EQ(testing_support::Run({exe_}, dir_.Path()).exitCode, 0);
        old_ = Outputs_();
        testing_support::MakeSampleAreas(dir_.File("IMAIL.AR"), 40, 2);
        ASSERT_EQ(testing_support::Run({exe_}, dir_.Path()).exitCode, 0);
        new_ = Outputs_();
        for (const std::string& name : Outputs)
            ASSERT_NE(old_[name], new_[name]) << name;
        PutOldSetBack();
    }
    Set Outputs_() const {
        Set set;
        for (const std::string& name : Outputs)
            set[name] = ReadBytes(dir_.File(name));
        return set;
    }
    void PutOldSetBack() const {
        for (const auto& [name, bytes] : old_)
            WriteBytes(dir_.File(name), bytes);
    }
    // The directory as a finished run leaves it: the outputs, IMAIL.AR and the program.
    std::vector<std::string> Clean() const {
        std::vector<std::string> names = Outputs;
        names.insert(names.end(), {"IMAIL.AR", "keelswap"});
        std::sort(names.begin(), names.end());
        return names;
    }
    // The same, but the temporary files that a killed run leaves (the next replacement of
    // their target removes them once they are stale).
    std::vector<std::string> WithoutTemporaryFiles() const {
        std::vector<std::string> names = ListDir(dir_.Path());
        std::erase_if(names, [](const std::string& n) { return n.ends_with(".tmp"); });
        return names;
    }
    TempDir dir_, logs_;
    std::string exe_;
    Set old_, new_;
};

// Every step of the commit: before it, and after each of the four renames.
const std::vector<std::string> CommitSteps = {"commit", "rename:1", "rename:2", "rename:3", "rename:4"};

TEST_F(CommitRun, ASignalAtAnyStepOfTheCommitLeavesTheSetWholeAndTheRunDiesOfIt) {
    if (!testing_support::StopPointsBuilt()) GTEST_SKIP() << "a build without the stop points";
    for (const std::string& step : CommitSteps) {
        for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            SCOPED_TRACE(testing::Message() << step << ", signal " << sig);
            PutOldSetBack();
            const std::string log = logs_.File(step + "-" + std::to_string(sig));
            RunAtStopPoint run({exe_, "--log", log}, dir_.Path(), step);
            ASSERT_TRUE(run.Stopped());
            ::kill(run.Pid(), sig);
            const testing_support::RunResult& r = run.Continue();
            ASSERT_TRUE(WIFSIGNALED(r.status)) << r.status << r.err;
            EXPECT_EQ(WTERMSIG(r.status), sig);
            const bool forward = step != "commit";
            EXPECT_EQ(Outputs_(), forward ? new_ : old_);
            EXPECT_EQ(ListDir(dir_.Path()), Clean());
            const std::string name = sig == SIGINT    ? "SIGINT"
                                     : sig == SIGTERM ? "SIGTERM"
                                     : sig == SIGHUP  ? "SIGHUP"
                                                      : "SIGQUIT";
            const std::string logged = ReadText(log);
            if (forward) {
                EXPECT_NE(r.err.find("keelswap: the new set is in place; ended by " + name + "\n"),
                          std::string::npos)
                    << r.err;
                EXPECT_NE(logged.find("] keelswap: the new set is in place; ended by " + name + "\n"),
                          std::string::npos)
                    << logged;
            } else {
                // Nothing changed; the log ends with the signal.
                EXPECT_TRUE(logged.ends_with("] ended by " + name + "\n")) << logged;
            }
        }
    }
}

// An undo puts a kept generation back as a set too: a signal after its first rename waits
// until the old set is back and the generation gone.
TEST_F(CommitRun, ASignalDuringAnUndoWaitsUntilTheKeptSetIsBack) {
    if (!testing_support::StopPointsBuilt()) GTEST_SKIP() << "a build without the stop points";
    ASSERT_EQ(testing_support::Run({exe_, "--backups", "2"}, dir_.Path()).exitCode, 0);
    ASSERT_EQ(Outputs_(), new_);
    RunAtStopPoint run({exe_, "--undo"}, dir_.Path(), "rename:1");
    ASSERT_TRUE(run.Stopped());
    ::kill(run.Pid(), SIGTERM);
    const testing_support::RunResult& r = run.Continue();
    ASSERT_TRUE(WIFSIGNALED(r.status)) << r.status << r.err;
    EXPECT_EQ(WTERMSIG(r.status), SIGTERM);
    EXPECT_NE(r.err.find("keelswap: the new set is in place; ended by SIGTERM\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(Outputs_(), old_);
    // No link and no journal (the board's count of generations to keep stays recorded).
    for (const std::string& name : ListDir(dir_.Path())) {
        EXPECT_FALSE(name.ends_with(".old") || name.ends_with(".bak") || name.ends_with(".journal") ||
                     name.ends_with(".tmp"))
            << name;
    }
    EXPECT_EQ(testing_support::Run({exe_, "--undo"}, dir_.Path()).exitCode, 66);
}

TEST_F(CommitRun, AKillAtAnyStepOfTheCommitIsPutBackByTheNextRunOrUndo) {
    if (!testing_support::StopPointsBuilt()) GTEST_SKIP() << "a build without the stop points";
    for (const bool undo : {false, true}) {
        for (const std::string& step : CommitSteps) {
            SCOPED_TRACE(testing::Message() << step << (undo ? ", then --undo" : ", then a run"));
            PutOldSetBack();
            {
                RunAtStopPoint run({exe_}, dir_.Path(), step);
                ASSERT_TRUE(run.Stopped());
                ::kill(run.Pid(), SIGKILL);
                ASSERT_EQ(WTERMSIG(run.Continue().status), SIGKILL);
            }
            const bool journal = step != "commit";
            EXPECT_EQ(testing_support::PathExists(dir_.File("keelswap.journal")), journal);
            // The repair comes before anything else: without IMAIL.AR the run then stops.
            ASSERT_EQ(::rename(dir_.File("IMAIL.AR").c_str(), logs_.File("IMAIL.AR").c_str()), 0);
            const auto r = testing_support::Run(
                undo ? std::vector<std::string>{exe_, "--undo"} : std::vector<std::string>{exe_},
                dir_.Path());
            ASSERT_EQ(::rename(logs_.File("IMAIL.AR").c_str(), dir_.File("IMAIL.AR").c_str()), 0);
            EXPECT_EQ(r.exitCode, undo ? 66 : 2) << r.err;
            EXPECT_EQ(Outputs_(), old_);
            EXPECT_EQ(WithoutTemporaryFiles(), Clean());
            const size_t putBack = step == "commit" ? 0 : static_cast<size_t>(step.back() - '0');
            size_t notes = 0;
            for (size_t at = 0;
                 (at = r.err.find("is put back as it was before that run", at)) != std::string::npos; ++at)
                ++notes;
            EXPECT_EQ(notes, putBack) << r.err;
        }
    }
}

// MESSAGES.RA and CONFIG.BBS as the operator's links to two files whose names share their
// first 250 bytes, so that every name made beside them is cut: killed between every pair of
// renames and repaired, each holds its own old bytes, never the other's.
TEST_F(CommitRun, TwoOutputsWhoseNamesShare250BytesKeepTheirOwnFilesThroughACrash) {
    if (!testing_support::StopPointsBuilt()) GTEST_SKIP() << "a build without the stop points";
    const std::string shared(250, 'L');
    const std::map<std::string, std::string> longNames = {{"MESSAGES.RA", shared + "1"},
                                                          {"CONFIG.BBS", shared + "2"}};
    for (const auto& [output, longName] : longNames) {
        ASSERT_EQ(::rename(dir_.File(output).c_str(), dir_.File(longName).c_str()), 0);
        ASSERT_EQ(::symlink(longName.c_str(), dir_.File(output).c_str()), 0);
    }
    for (const std::string step : {"rename:1", "rename:2", "rename:3", "rename:4"}) {
        SCOPED_TRACE(step);
        PutOldSetBack();
        {
            RunAtStopPoint run({exe_}, dir_.Path(), step);
            ASSERT_TRUE(run.Stopped());
            ::kill(run.Pid(), SIGKILL);
            run.Continue();
        }
        ASSERT_EQ(::rename(dir_.File("IMAIL.AR").c_str(), logs_.File("IMAIL.AR").c_str()), 0);
        const auto r = testing_support::Run({exe_}, dir_.Path());
        ASSERT_EQ(::rename(logs_.File("IMAIL.AR").c_str(), dir_.File("IMAIL.AR").c_str()), 0);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_EQ(Outputs_(), old_);
        for (const auto& [output, longName] : longNames)
            EXPECT_EQ(ReadBytes(dir_.File(longName)), old_[output]) << output;
    }
    const auto r = testing_support::Run({exe_}, dir_.Path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Outputs_(), new_);
}

TEST_F(CommitRun, ADryRunLeavesTheJournalAloneAndSaysARunWouldRepairIt) {
    if (!testing_support::StopPointsBuilt()) GTEST_SKIP() << "a build without the stop points";
    {
        RunAtStopPoint run({exe_}, dir_.Path(), "rename:2");
        ASSERT_TRUE(run.Stopped());
        ::kill(run.Pid(), SIGKILL);
        run.Continue();
    }
    const Set mixed = Outputs_();
    const std::string journal = ReadText(dir_.File("keelswap.journal"));
    const auto dry = testing_support::Run({exe_, "--dry-run"}, dir_.Path());
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_NE(dry.err.find("keelswap: an earlier run was interrupted between its renames (its journal is " +
                           dir_.File("keelswap.journal") + "); a run puts its set back first"),
              std::string::npos)
        << dry.err;
    EXPECT_EQ(Outputs_(), mixed);
    EXPECT_EQ(ReadText(dir_.File("keelswap.journal")), journal);
    const auto r = testing_support::Run({exe_}, dir_.Path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Outputs_(), new_);
    EXPECT_FALSE(testing_support::PathExists(dir_.File("keelswap.journal")));
}

// A journal that is not the run's own: planted by another user, the run's own of another
// mode, a second name of a file, a symbolic link, or no journal at all. The run stops with 5
// before anything is done, and the journal and the outputs stay as they are.
TEST_F(CommitRun, AJournalThatIsNotTheRunsOwnStopsItWith5AndIsLeftAlone) {
    if (!testing_support::NonOwnerIsAnotherUser()) GTEST_SKIP() << "needs root for another user's files";
    const std::string journal = dir_.File("keelswap.journal");
    const std::string valid = "keelswap commit journal 1\nend\n";
    const struct {
        const char* what;
        const char* words;
    } cases[] = {
        {"planted by nobody", "is not this run's user's; it belongs to nobody (uid 65534): only that user's"},
        {"root's, for a run of nobody",
         "is not this run's user's; it belongs to root (uid 0): only that user's"},
        {"mode 0644", "has mode 0644, not 0600"},
        {"a second name", "has 2 names (hard links), not one"},
        {"a symbolic link", "is a symbolic link"},
        {"not a journal", "cannot be read as a journal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string what = c.what;
        const bool asNobody = what == "root's, for a run of nobody";
        WriteText(journal, what == "not a journal" ? "MESSAGES.RA.keelswap-0123456789abcdef.old\n" : valid);
        ASSERT_EQ(::chmod(journal.c_str(), what == "mode 0644" ? 0644 : 0600), 0);
        if (what == "planted by nobody") {
            ASSERT_EQ(::chown(journal.c_str(), 65534, 65534), 0);
        }
        if (what == "a second name") {
            ASSERT_EQ(::link(journal.c_str(), logs_.File("second").c_str()), 0);
        }
        if (what == "a symbolic link") {
            ASSERT_EQ(::rename(journal.c_str(), dir_.File("journal.real").c_str()), 0);
            ASSERT_EQ(::symlink("journal.real", journal.c_str()), 0);
        }
        if (asNobody) {
            ASSERT_EQ(::chmod(dir_.Path().c_str(), 0777), 0);
            testing_support::HandLocksToNonOwner(dir_.Path());
            for (const std::string& name : Outputs)
                ASSERT_EQ(::chown(dir_.File(name).c_str(), 65534, 65534), 0);
        }
        const auto before = ListDir(dir_.Path());
        const std::string text = ReadText(journal);
        const auto r = asNobody ? testing_support::RunAsNonOwner({exe_}, dir_.Path())
                                : testing_support::Run({exe_}, dir_.Path());
        EXPECT_EQ(r.exitCode, 5);
        EXPECT_EQ(
            r.err.rfind("keelswap: the commit journal " + journal + " of an interrupted run " + c.words, 0),
            0u)
            << r.err;
        EXPECT_TRUE(r.err.ends_with("; nothing was done\n")) << r.err;
        EXPECT_EQ(ListDir(dir_.Path()), before);
        EXPECT_EQ(ReadText(journal), text);
        EXPECT_EQ(Outputs_(), old_);
        if (asNobody) {  // the board back to root's runs
            for (const std::string& name :
                 {std::string("keelswap.lock"), std::string(testing_support::BoardLockName)})
                ASSERT_EQ(::chown(dir_.File(name).c_str(), 0, 0), 0);
            for (const std::string& name : Outputs)
                ASSERT_EQ(::chown(dir_.File(name).c_str(), 0, 0), 0);
        }
        ::unlink(journal.c_str());
        ::unlink(dir_.File("journal.real").c_str());
        ::unlink(logs_.File("second").c_str());
    }
    // The run's own journal, whole and of nothing: the run goes on.
    WriteText(journal, valid);
    ASSERT_EQ(::chmod(journal.c_str(), 0600), 0);
    const auto r = testing_support::Run({exe_}, dir_.Path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(testing_support::PathExists(journal));
}

// As nobody in a sticky world-writable board directory: hard links to a root-owned 0666 file
// under every name a run could make beside an output (the kernel's protected_hardlinks allows
// that for a file nobody may read and write), with and without a journal of root's
// interrupted run. Root's runs never put the planted file in an output's place and never
// change it.
TEST_F(CommitRun, NamesPlantedBesideTheOutputsAreNeverPutBack) {
    if (!testing_support::NonOwnerIsAnotherUser()) GTEST_SKIP() << "needs root and nobody";
    ASSERT_EQ(::chmod(dir_.Path().c_str(), 01777), 0);
    ASSERT_EQ(::chmod(logs_.Path().c_str(), 0755), 0);
    const std::vector<uint8_t> victimBytes(25600, 0x5A);
    std::vector<std::string> planted;
    for (const std::string& name : Outputs)
        for (const char* kind : {"old", "bak", "tmp"})
            planted.push_back(name + ".keelswap-0123456789abcdef." + kind);
    planted.push_back("keelswap.journal.keelswap-0123456789abcdef.tmp");
    // A 0666 file nobody may link to; for the other modes the test makes the same links as root.
    for (const mode_t mode : {0666, 0644, 0600}) {
        for (const bool journal : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << std::oct << mode << (journal ? ", a journal" : ""));
            if (journal && !testing_support::StopPointsBuilt()) continue;  // made by a run killed at one
            const std::string victim = logs_.File("root-owned");
            WriteBytes(victim, victimBytes);
            ASSERT_EQ(::chmod(victim.c_str(), mode), 0);
            PutOldSetBack();
            if (journal) {
                RunAtStopPoint run({exe_}, dir_.Path(), "rename:2");
                ASSERT_TRUE(run.Stopped());
                ::kill(run.Pid(), SIGKILL);
                run.Continue();
            }
            for (const std::string& name : planted) {
                if (mode == 0666) {
                    const auto ln = testing_support::RunAsNonOwner({"/bin/ln", victim, name}, dir_.Path());
                    if (ln.exitCode != 0) GTEST_SKIP() << "the kernel refuses nobody's link: " << ln.err;
                } else {
                    ASSERT_EQ(::link(victim.c_str(), dir_.File(name).c_str()), 0);
                }
            }
            for (int pass = 0; pass < 2; ++pass) {
                const auto r = testing_support::Run({exe_}, dir_.Path());
                EXPECT_EQ(r.exitCode, 0) << r.err;
                EXPECT_EQ(Outputs_(), new_);
                EXPECT_EQ(ReadBytes(victim), victimBytes);
                struct stat st;
                ASSERT_EQ(::stat(victim.c_str(), &st), 0);
                EXPECT_EQ(st.st_uid, 0u);
                EXPECT_EQ(st.st_mode & 07777, mode);
                for (const std::string& name : Outputs) {
                    struct stat out;
                    ASSERT_EQ(::stat(dir_.File(name).c_str(), &out), 0);
                    EXPECT_NE(out.st_ino, st.st_ino) << name;
                }
                // Never put back, never removed but by the temporary files' own rule.
                for (const std::string& name : planted) {
                    if (!name.ends_with(".tmp")) {
                        EXPECT_TRUE(testing_support::PathExists(dir_.File(name))) << name;
                    }
                }
            }
            EXPECT_FALSE(testing_support::PathExists(dir_.File("keelswap.journal")));
            for (const std::string& name : planted)
                ::unlink(dir_.File(name).c_str());
            ::unlink(victim.c_str());
        }
    }
}

// Another holds the board's lock; the run waits for it with --log.
class CommitLockWait : public CommitRun {
  protected:
    void HoldBoardLock() {
        lock_ = ::open(dir_.File(testing_support::BoardLockName).c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(lock_, 0);
        ASSERT_EQ(::flock(lock_, LOCK_EX), 0);
    }
    void TearDown() override {
        if (lock_ >= 0) ::close(lock_);
    }
    int lock_ = -1;
};

TEST_F(CommitLockWait, ASignalAtTheLockWaitLeavesTheLogsHeadingAndASignalLine) {
    if (!testing_support::StopPointsBuilt()) GTEST_SKIP() << "a build without the stop points";
    HoldBoardLock();
    const std::string log = logs_.File("keelswap.log");
    RunAtStopPoint run({exe_, "--wait", "30", "--log", log}, dir_.Path(), "lock-wait");
    ASSERT_TRUE(run.Stopped());
    ::kill(run.Pid(), SIGTERM);
    const testing_support::RunResult& r = run.Continue();
    ASSERT_TRUE(WIFSIGNALED(r.status));
    EXPECT_EQ(WTERMSIG(r.status), SIGTERM);
    const std::string logged = ReadText(log);
    EXPECT_EQ(logged.rfind("----------  ", 0), 0u) << logged;
    EXPECT_NE(logged.find(", KEELSWAP 2.5, "), std::string::npos) << logged;
    EXPECT_TRUE(logged.ends_with("] ended by SIGTERM\n")) << logged;
    const size_t last = logged.rfind('\n', logged.size() - 2);
    EXPECT_EQ(logged.substr(last + 1, 2), "! ") << logged;
    EXPECT_EQ(Outputs_(), old_);
}

TEST_F(CommitLockWait, NohupsHangUpStaysIgnoredWhileTheRunWaits) {
    if (!testing_support::StopPointsBuilt()) GTEST_SKIP() << "a build without the stop points";
    HoldBoardLock();
    RunAtStopPoint run({exe_, "--wait", "10"}, dir_.Path(), "lock-wait", {},
                       RunAtStopPoint::Start::IgnoringHangUp);
    ASSERT_TRUE(run.Stopped());
    ::kill(run.Pid(), SIGHUP);
    ::close(lock_);
    lock_ = -1;
    const testing_support::RunResult& r = run.Continue();
    EXPECT_TRUE(WIFEXITED(r.status)) << r.status;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Outputs_(), new_);
}

// A Ctrl+C on a terminal reaches the whole foreground job: a plain run dies of the SIGINT,
// and the shell's loop around it stops there.
TEST_F(CommitLockWait, AShellLoopStopsAtCtrlC) {
    if (testing_support::TmuxPath().empty()) GTEST_SKIP() << "tmux is not installed";
    HoldBoardLock();
    testing_support::TmuxPane pane(dir_.Path(), 25);
    pane.Type("for i in 1 2 3; do ./keelswap --wait 60 > out.txt 2>&1; echo ROUND$i=$?; done; echo LOOP-END");
    // The run waits for the lock that the test holds, for as long as the test keeps it.
    for (int tries = 0; tries < 6000; ++tries) {
        const pid_t child = pane.ShellChild();
        char exe[4096];
        const std::string link = "/proc/" + std::to_string(child) + "/exe";
        const ssize_t n = child > 0 ? ::readlink(link.c_str(), exe, sizeof exe - 1) : -1;
        if (n > 0 && std::string(exe, static_cast<size_t>(n)).ends_with("/keelswap")) break;
        ::usleep(10000);
    }
    pane.Keys({"C-c"});
    pane.Type("echo AFTER");
    const auto screen = pane.WaitFor([](const auto& s) {
        return std::any_of(s.begin(), s.end(), [](const std::string& l) { return l.rfind("AFTER", 0) == 0; });
    });
    // The typed loop is on the screen; what it would print is not.
    for (const std::string& line : screen) {
        EXPECT_EQ(line.find("ROUND1="), std::string::npos) << line;
        EXPECT_NE(line.rfind("LOOP-END", 0), 0u) << line;
    }
    ::unlink(dir_.File("out.txt").c_str());
}

}  // namespace

// The release build and the package hold no stop point: not even the variable's name is in
// the program.
TEST(StopPoints, OnlyTheTestBuildsHaveThem) {
    const std::vector<uint8_t> program = ReadBytes(KEELSWAP_EXE);
    const std::string name = "KEELSWAP_STOP_AT";
    const bool found = std::search(program.begin(), program.end(), name.begin(), name.end()) != program.end();
    EXPECT_EQ(found, testing_support::StopPointsBuilt());
}
