// SPDX-License-Identifier: MIT
// One run at a time on a board: runs that meet wait for each other's locks and end in one
// IMAIL.AR's outputs; a run held mid-pass makes the next one give up with 75 after its wait;
// keelswap-config changes made at once both survive; a script's flock on IMAIL.AR is waited
// for; and a lock file that another user could redirect or hold is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace {

using testing_support::ReadBytes;
using testing_support::TempDir;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

const char* const Outputs[] = {"MESSAGES.RA", "CONFIG.BBS", "FOLDER.SYS", "AREAS.BBS"};

std::vector<std::string> AllOutputs() {
    return {"--configured", "1", "--imail-ar", "IMAIL.AR", "--messages-ra", "on", "--messages-ra-path",
            "MESSAGES.RA", "--config-bbs", "on", "--config-bbs-path", "CONFIG.BBS", "--areas-bbs", "on",
            "--areas-bbs-path",
            // AREAS.BBS in a directory of its own: two directories to lock.
            "lists/AREAS.BBS", "--folder-sys", "on", "--folder-sys-path", "FOLDER.SYS", "--default",
            "sysop=100", "--groups-from-default"};
}

Bytes SampleAreas(const std::string& dir, int n, int seed) {
    testing_support::MakeSampleAreas(dir + "/sample", n, seed);
    const Bytes areas = ReadBytes(dir + "/sample");
    ::unlink((dir + "/sample").c_str());
    return areas;
}

// A keelswap started and not waited for, its standard output into a pipe that is read at its
// end.
struct Started {
    pid_t pid = -1;
    int log = -1;

    Started(const std::vector<std::string>& argv, const std::string& cwd) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(fds[1], 1);
            ::dup2(null, 2);
            ::close(fds[0]);
            testing_support::ExecIn(argv, cwd);
        }
        ::close(fds[1]);
        log = fds[0];
    }
    // Reads the rest of the log and waits for the end.
    int Finish() {
        char buffer[4096];
        while (::read(log, buffer, sizeof buffer) > 0) {
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ~Started() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            Finish();
        }
        if (log >= 0) ::close(log);
    }
};

// The test's user as a lock holder's line names it: "root (uid 0)".
std::string ThisUser() {
    const passwd* entry = ::getpwuid(::geteuid());
    const std::string number = "uid " + std::to_string(::geteuid());
    return entry != nullptr ? std::string(entry->pw_name) + " (" + number + ")" : number;
}

class Locks : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::mkdir(File("lists").c_str(), 0755), 0);
        exe_ = testing_support::ConfiguredCopy(dir_.Path(), AllOutputs());
    }
    std::string File(const std::string& name) const { return dir_.File(name); }
    testing_support::RunResult Keelswap(std::vector<std::string> args = {}) const {
        args.insert(args.begin(), exe_);
        return testing_support::Run(args, dir_.Path());
    }
    std::map<std::string, Bytes> Contents() const {
        std::map<std::string, Bytes> files;
        for (const char* name : Outputs)
            files[name] = ReadBytes(File(std::string(name) == "AREAS.BBS" ? "lists/AREAS.BBS" : name));
        return files;
    }
    // The outputs a clean run over these areas writes.
    std::map<std::string, Bytes> OutputsOf(const Bytes& areas) {
        testing_support::WriteBytes(File("IMAIL.AR"), areas);
        EXPECT_EQ(Keelswap().exitCode, 0);
        return Contents();
    }
    // Puts these areas in IMAIL.AR's place, as a mail program does: a new file renamed over it.
    void ReplaceImailAr(const Bytes& areas) const {
        testing_support::WriteBytes(File("IMAIL.NEW"), areas);
        ASSERT_EQ(::rename(File("IMAIL.NEW").c_str(), File("IMAIL.AR").c_str()), 0);
    }

    TempDir dir_;
    std::string exe_;
};

TEST_F(Locks, TheLockFilesAreMadeOnceWithMode0600AndADryRunMakesNone) {
    testing_support::WriteBytes(File("IMAIL.AR"), SampleAreas(dir_.Path(), 5, 1));
    ::unlink(File("keelswap.lock").c_str());  // keelswap-config's, from the set-up
    const auto dry = Keelswap({"--dry-run"});
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    for (const char* lock : {"keelswap.lock", ".keelswap.lock", "lists/.keelswap.lock"})
        EXPECT_FALSE(testing_support::PathExists(File(lock))) << lock;
    ASSERT_EQ(Keelswap().exitCode, 0);
    for (const char* lock : {"keelswap.lock", ".keelswap.lock", "lists/.keelswap.lock"}) {
        SCOPED_TRACE(lock);
        struct stat st;
        ASSERT_EQ(::stat(File(lock).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(st.st_uid, ::geteuid());
        // The next run uses the same file; a dry run takes it shared.
        ASSERT_EQ(Keelswap().exitCode, 0);
        ASSERT_EQ(Keelswap({"--dry-run"}).exitCode, 0);
        struct stat again;
        ASSERT_EQ(::stat(File(lock).c_str(), &again), 0);
        EXPECT_EQ(again.st_ino, st.st_ino);
    }
}

// Two runs started together, IMAIL.AR replaced between their starts: the second started
// after the replacement, so the outputs are always all of the new IMAIL.AR, whichever run
// takes the board first.
TEST_F(Locks, TwoRunsThatMeetLeaveTheOutputsOfTheNewerImailAr) {
    const Bytes a = SampleAreas(dir_.Path(), 20000, 31), b = SampleAreas(dir_.Path(), 20000, 32);
    const auto outputsA = OutputsOf(a), outputsB = OutputsOf(b);
    ASSERT_NE(outputsA, outputsB);
    const auto until = Clock::now() + std::chrono::seconds(20);
    int rounds = 0;
    for (int round = 0; round < 40 && Clock::now() < until; ++round, ++rounds) {
        SCOPED_TRACE(round);
        const Bytes& older = round % 2 == 0 ? a : b;
        const Bytes& newer = round % 2 == 0 ? b : a;
        ReplaceImailAr(older);
        testing_support::RunResult first, second;
        std::thread one([&] { first = Keelswap(); });
        std::this_thread::sleep_for(std::chrono::microseconds(1000 * (round * 7 % 40)));
        ReplaceImailAr(newer);
        std::thread two([&] { second = Keelswap(); });
        one.join();
        two.join();
        // The first may have met the replacement while it read (75, nothing written); the
        // second started after it.
        EXPECT_TRUE(first.exitCode == 0 || first.exitCode == 75) << first.err;
        ASSERT_EQ(second.exitCode, 0) << second.err;
        EXPECT_TRUE(Contents() == (round % 2 == 0 ? outputsB : outputsA))
            << "the outputs are not the newer ones";
    }
    EXPECT_GT(rounds, 0);  // a slow build (the sanitizers) makes fewer rounds in the time
}

// A run held in the middle of its pass (stopped at its first record, its locks taken) makes
// the next wait and give up with 75. The wait shows as its operator sees it: the waiting line,
// told once the wait has lasted a second (a wait of two seconds meets that second at one of
// its tries), and the seconds waited in the last line.
TEST_F(Locks, ARunHeldMidPassMakesTheNextWaitAndGiveUpWith75) {
    if (!testing_support::StopPointsBuilt()) GTEST_SKIP() << "a build without the stop points";
    testing_support::WriteBytes(File("IMAIL.AR"), SampleAreas(dir_.Path(), 3000, 3));
    ASSERT_EQ(Keelswap().exitCode, 0);
    const auto before = Contents();
    testing_support::WriteBytes(File("IMAIL.AR"), SampleAreas(dir_.Path(), 3000, 4));
    testing_support::RunAtStopPoint held({exe_}, dir_.Path(), "read");
    ASSERT_TRUE(held.Stopped());
    const auto r = Keelswap({"--wait", "2"});
    EXPECT_EQ(r.exitCode, 75);
    // It names a lock file that the held run holds, and the holder.
    // After the second's wait said so.
    EXPECT_EQ(r.err.rfind(
                  "keelswap: Waiting for the board's lock (held by " + std::to_string(held.Pid()) + ", ", 0),
              0u)
        << r.err;
    EXPECT_NE(r.err.find("\nkeelswap: the board is in use: " + dir_.Path() + "/"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(".lock is locked by process " + std::to_string(held.Pid()) + " (keelswap) of user " +
                         ThisUser() +
                         "; waited 2 s; "
                         "nothing touched\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(Contents() == before);  // the held run has written nothing yet either
    // Not waiting at all.
    const auto now = Keelswap({"--wait=0"});
    EXPECT_EQ(now.exitCode, 75);
    EXPECT_NE(now.err.find("; waited 0 s; nothing touched\n"), std::string::npos) << now.err;
    EXPECT_EQ(held.Continue().exitCode, 0);
    EXPECT_FALSE(Contents() == before);
}

// A script's flock on IMAIL.AR (as flock -x IMAIL.AR COMMAND takes it: a process of that
// name) that lasts the whole wait ends the run with 75, naming the script; one that the
// script lets go while the run waits (stopped at its wait, lock-wait, where the build has the
// stop points) is waited for, and the run goes on.
TEST_F(Locks, AScriptsFlockOnImailArIsWaitedFor) {
    testing_support::WriteBytes(File("IMAIL.AR"), SampleAreas(dir_.Path(), 50, 5));
    {
        testing_support::HeldFlock script(File("IMAIL.AR"), "flock");
        ASSERT_TRUE(script.Held());
        const auto before = Contents();
        const auto r = Keelswap({"--wait", "1"});
        EXPECT_EQ(r.exitCode, 75);
        EXPECT_EQ(r.err, "keelswap: IMAIL.AR is in use: " + File("IMAIL.AR") + " is locked by process " +
                             std::to_string(script.Pid()) + " (flock) of user " + ThisUser() +
                             "; waited 1 s; nothing written\n");
        EXPECT_TRUE(Contents() == before);
    }
    if (!testing_support::StopPointsBuilt())
        GTEST_SKIP() << "the wait that the script ends needs the stop points";
    std::optional<testing_support::HeldFlock> script(std::in_place, File("IMAIL.AR"), "flock");
    ASSERT_TRUE(script->Held());
    testing_support::RunAtStopPoint run({exe_}, dir_.Path(), "lock-wait");
    ASSERT_TRUE(run.Stopped());  // waiting for the script's lock
    script.reset();
    const auto& r = run.Continue();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Finito"), std::string::npos);
}

TEST_F(Locks, TwoKeelswapConfigChangesAtOnceBothSurvive) {
    const auto until = Clock::now() + std::chrono::seconds(20);
    int rounds = 0;
    for (int round = 0; round < 30 && Clock::now() < until; ++round, ++rounds) {
        SCOPED_TRACE(round);
        const std::string imail = "IMAIL" + std::to_string(round) + ".AR";
        const std::string list = "lists/AREAS" + std::to_string(round) + ".BBS";
        testing_support::RunResult one, two;
        std::thread first([&] {
            one = testing_support::Run({KEELSWAP_CONFIG_EXE, exe_, "--imail-ar", imail});
        });
        std::thread second([&] {
            two = testing_support::Run({KEELSWAP_CONFIG_EXE, exe_, "--areas-bbs-path", list});
        });
        first.join();
        second.join();
        ASSERT_EQ(one.exitCode, 0) << one.err;
        ASSERT_EQ(two.exitCode, 0) << two.err;
        const std::string shown = testing_support::Run({KEELSWAP_CONFIG_EXE, exe_, "--show"}).out;
        EXPECT_NE(shown.find("--imail-ar=" + imail + "\n"), std::string::npos) << shown;
        EXPECT_NE(shown.find("--areas-bbs-path=" + list + "\n"), std::string::npos) << shown;
    }
    EXPECT_GT(rounds, 0);  // a slow build (the sanitizers) makes fewer rounds in the time
}

TEST_F(Locks, ALockFileThatCouldBeRedirectedOrHeldByAnotherIsRefused) {
    testing_support::WriteBytes(File("IMAIL.AR"), SampleAreas(dir_.Path(), 5, 7));
    testing_support::WriteText(File("elsewhere"), "not a lock\n");
    const struct {
        const char* what;
        bool needsRoot;
        std::function<void(const std::string&)> plant;
    } cases[] = {
        {"another user's link", true,
         [&](const std::string& lock) {
             ASSERT_EQ(::symlink(File("elsewhere").c_str(), lock.c_str()), 0);
             ASSERT_EQ(::lchown(lock.c_str(), 65534, 65534), 0);
         }},
        // Even the run's own link: followed, the run would lock, and make private, the file it
        // names (a root link to /etc/passwd).
        {"the run's own link", false,
         [&](const std::string& lock) { ASSERT_EQ(::symlink(File("elsewhere").c_str(), lock.c_str()), 0); }},
        {"the run's own dangling link", false,
         [&](const std::string& lock) { ASSERT_EQ(::symlink(File("made").c_str(), lock.c_str()), 0); }},
        {"a FIFO", false, [](const std::string& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }},
        {"another user's file", true,
         [](const std::string& lock) {
             testing_support::WriteText(lock, "");
             ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);  // readable: it could be held
             ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
         }},
        {"another user's lock file of mode 0600", true,
         [](const std::string& lock) {
             testing_support::WriteText(lock, "");
             ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);
             ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
         }},
        {"a hard link to another file", false,
         [&](const std::string& lock) { ASSERT_EQ(::link(File("elsewhere").c_str(), lock.c_str()), 0); }},
    };
    for (const auto& c : cases) {
        if (c.needsRoot && ::geteuid() != 0) continue;
        for (const char* at : {"keelswap.lock", "lists/.keelswap.lock"}) {
            SCOPED_TRACE(std::string(c.what) + " as " + at);
            const std::string lock = File(at);
            ::unlink(lock.c_str());
            c.plant(lock);
            const auto before = Contents();
            const auto r = Keelswap();
            EXPECT_EQ(r.exitCode, 5);
            EXPECT_EQ(r.err.rfind("Runtime error 005 at LockBoard.\nkeelswap: ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(lock), std::string::npos) << r.err;
            EXPECT_TRUE(Contents() == before);
            EXPECT_EQ(testing_support::ReadText(File("elsewhere")), "not a lock\n");
            struct stat st;
            ASSERT_EQ(::stat(File("elsewhere").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0644u);
            EXPECT_FALSE(testing_support::PathExists(File("made")));
            ::unlink(lock.c_str());
        }
    }
}

// A run as an ordinary user (nobody, when the tests run as root) that finds a lock file it
// cannot take part in stops with 5 and names it: skipping it would let that user's run go
// beside the other user's. Its own lock file that others may open is made private again.
TEST_F(Locks, ALockFileOfAnotherUserStopsAnOrdinaryUsersRun) {
    if (!testing_support::NonOwnerIsAnotherUser()) GTEST_SKIP() << "needs root to run as nobody";
    testing_support::WriteBytes(File("IMAIL.AR"), SampleAreas(dir_.Path(), 5, 8));
    ASSERT_EQ(::chmod(dir_.Path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(File("lists").c_str(), 0777), 0);
    const struct {
        const char* what;
        uid_t owner;
        mode_t mode;
        const char* note;
    } cases[] = {
        {"root's lock file, which nobody cannot open", 0, 0600,
         "belongs to root and this run's user cannot open it"},
        {"root's lock file that others may open", 0, 0644, "others may open it"},
        {"a third user's lock file", 4242, 0600, "belongs to uid 4242, neither the run's user nor root"},
    };
    const char* const locks[] = {"keelswap.lock", ".keelswap.lock", "lists/.keelswap.lock"};
    for (const auto& c : cases) {
        for (const char* at : locks) {
            SCOPED_TRACE(std::string(c.what) + " as " + at);
            // The other lock files are nobody's own, so that this one is the one met.
            for (const char* other : locks) {
                ::unlink(File(other).c_str());
                if (std::string(other) == at) continue;
                testing_support::WriteText(File(other), "");
                ASSERT_EQ(::chmod(File(other).c_str(), 0600), 0);
                ASSERT_EQ(::chown(File(other).c_str(), 65534, 65534), 0);
            }
            const std::string lock = File(at);
            testing_support::WriteText(lock, "");
            ASSERT_EQ(::chmod(lock.c_str(), c.mode), 0);
            ASSERT_EQ(::chown(lock.c_str(), c.owner, c.owner), 0);
            const auto before = Contents();
            const auto r = testing_support::RunAsNonOwner({exe_}, dir_.Path());
            EXPECT_EQ(r.exitCode, 5) << r.err;
            EXPECT_EQ(r.err.rfind("Runtime error 005 at LockBoard.\nkeelswap: cannot lock " + lock + ": ", 0),
                      0u)
                << r.err;
            EXPECT_NE(r.err.find(c.note), std::string::npos) << r.err;
            EXPECT_TRUE(Contents() == before);
        }
    }
    // nobody's own lock files, one of them readable by others: the run goes on, and the file
    // is private again.
    for (const char* at : locks) {
        ::unlink(File(at).c_str());
        testing_support::WriteText(File(at), "");
        ASSERT_EQ(::chown(File(at).c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(File(at).c_str(), 0600), 0);
    }
    ASSERT_EQ(::chmod(File("lists/.keelswap.lock").c_str(), 0644), 0);
    for (const char* name : Outputs) {
        const std::string path = File(std::string(name) == "AREAS.BBS" ? "lists/AREAS.BBS" : name);
        if (testing_support::PathExists(path)) {
            ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        }
    }
    const auto r = testing_support::RunAsNonOwner({exe_}, dir_.Path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    struct stat st;
    ASSERT_EQ(::stat(File("lists/.keelswap.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

}  // namespace

// The README's recipe run by root on a board user's copy: keelswap-config gives the lock file
// it makes to the directory's owner, so that the board user's run, and root's after it, take
// it. A root-owned lock file left by an older set-up is refused with the chown that mends it.
TEST(RootsSetUp, TheBoardUsersRunAndRootsRunBothTakeTheLocks) {
    if (!testing_support::NonOwnerIsAnotherUser()) GTEST_SKIP() << "needs root and the user nobody";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string board = dir.File("board"), copy = board + "/keelswap", lock = copy + ".lock";
    ASSERT_EQ(::mkdir(board.c_str(), 0755), 0);
    testing_support::MakeSampleAreas(board + "/IMAIL.AR", 5);
    testing_support::WriteBytes(copy, ReadBytes(KEELSWAP_EXE));
    for (const std::string& path : {board, copy, board + "/IMAIL.AR"})
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0) << path;
    ASSERT_EQ(::chmod(copy.c_str(), 0755), 0);
    const auto configured = testing_support::Run({KEELSWAP_CONFIG_EXE,
                                                  copy,
                                                  "--configured",
                                                  "1",
                                                  "--imail-ar",
                                                  board + "/IMAIL.AR",
                                                  "--messages-ra",
                                                  "on",
                                                  "--messages-ra-path",
                                                  board + "/MESSAGES.RA",
                                                  "--config-bbs",
                                                  "off",
                                                  "--areas-bbs",
                                                  "off",
                                                  "--folder-sys",
                                                  "off",
                                                  "--default",
                                                  "read=10",
                                                  "--default",
                                                  "write=20",
                                                  "--default",
                                                  "sysop=100",
                                                  "--groups-from-default"});
    ASSERT_EQ(configured.exitCode, 0) << configured.err;
    EXPECT_EQ(configured.err, "");
    struct stat st {};
    ASSERT_EQ(::stat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const auto users = testing_support::RunAsNonOwner({copy}, board);
    EXPECT_EQ(users.exitCode, 0) << users.err;
    const auto roots = testing_support::Run({copy}, board);
    EXPECT_EQ(roots.exitCode, 0) << roots.err;
    for (const std::string& made : {lock, board + "/.keelswap.lock"}) {
        ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_uid, 65534u) << made;
    }

    ASSERT_EQ(::chown(lock.c_str(), 0, 0), 0);
    const auto refused = testing_support::RunAsNonOwner({copy}, board);
    EXPECT_EQ(refused.exitCode, 5) << refused.err;
    EXPECT_NE(refused.err.find("give it to the directory's owner: chown 65534:65534 " + lock),
              std::string::npos)
        << refused.err;
}

namespace {

// The log file's text once it holds what, read while the run is held at a lock that the test
// holds (so the run cannot get past it); at most ten seconds.
std::string LogOnceItHolds(const std::string& path, const std::string& what) {
    std::string text;
    for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
        text = testing_support::ReadText(path);
        if (text.find(what) != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return text;
}

}  // namespace

// A run that waits for a lock has written out its log so far: the heading before the board's
// locks, the lines of the pass's start before IMAIL.AR's.
TEST_F(Locks, ARunWaitingForALockHasWrittenItsLogSoFar) {
    testing_support::WriteBytes(File("IMAIL.AR"), SampleAreas(dir_.Path(), 5, 9));
    ASSERT_EQ(Keelswap().exitCode, 0);  // the lock files are there
    const struct {
        const char* lock;
        const char* logged;
    } cases[] = {
        {".keelswap.lock", ", KEELSWAP 2.5, "},
        {"IMAIL.AR", "Reading area configuration from IMAIL.AR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lock);
        ::unlink(File("run.log").c_str());
        std::optional<Started> run;
        {
            testing_support::HeldFlock held(File(c.lock));
            ASSERT_TRUE(held.Held());
            run.emplace(std::vector<std::string>{exe_, "--wait", "60", "--log", "run.log"}, dir_.Path());
            const std::string log = LogOnceItHolds(File("run.log"), c.logged);
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
            EXPECT_EQ(log.find("exit "), std::string::npos) << log;  // it still waits
        }
        EXPECT_EQ(run->Finish(), 0);
    }
}

// Anyone who may read IMAIL.AR may lock it. A holder that is neither the run's user, root, nor
// IMAIL.AR's owner or in its group is named in a warning and not waited for, and the warning
// does not count for --strict; any other holder is waited for, and named with its user.
TEST_F(Locks, AStrangersLockOnImailArIsNamedAndNotWaitedFor) {
    if (!testing_support::NonOwnerIsAnotherUser()) GTEST_SKIP() << "needs root, to lock as another user";
    testing_support::WriteBytes(File("IMAIL.AR"),
                                SampleAreas(dir_.Path(), 3, 12));  // no area of 60 links, whose line warns
    ASSERT_EQ(::chmod(dir_.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(File("IMAIL.AR").c_str(), 0644), 0);
    const struct {
        const char* what;
        uid_t owner;
        gid_t group;
        bool stranger;
    } cases[] = {
        {"IMAIL.AR root's, group root", 0, 0, true},
        {"IMAIL.AR in the holder's group", 0, 65534, false},
        {"IMAIL.AR the holder's", 65534, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::chown(File("IMAIL.AR").c_str(), c.owner, c.group), 0);
        ::unlink(File("run.log").c_str());
        ::unlink(File("MESSAGES.RA").c_str());
        testing_support::HeldFlock held(File("IMAIL.AR"), "holder", true);
        ASSERT_TRUE(held.Held());
        const std::string holder =
            "process " + std::to_string(held.Pid()) + " (holder) of user nobody (uid 65534)";
        // --wait 1: a wait ends in 75.
        const auto r = Keelswap({"--strict", "--wait", "1", "--log", "run.log"});
        const std::string log = testing_support::ReadText(File("run.log"));
        if (!c.stranger) {
            EXPECT_EQ(r.exitCode, 75) << r.err;
            EXPECT_EQ(r.err, "keelswap: IMAIL.AR is in use: " + File("IMAIL.AR") + " is locked by " + holder +
                                 "; waited 1 s; nothing written\n");
            EXPECT_FALSE(testing_support::PathExists(File("MESSAGES.RA")));
            continue;
        }
        const std::string warning = File("IMAIL.AR") + " is locked by " + holder +
                                    ", neither this run's user, root, nor the file's owner or group; read "
                                    "without waiting for the lock [stranger-lock]";
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "keelswap: warning: " + warning + "\n");
        EXPECT_NE(log.find("] warning: " + warning + "\n"), std::string::npos) << log;
        EXPECT_TRUE(testing_support::PathExists(File("MESSAGES.RA")));
        // A dry run lists it after its report.
        const auto dry = Keelswap({"--dry-run", "--wait", "1"});
        EXPECT_EQ(dry.exitCode, 0) << dry.err;
        EXPECT_NE(dry.out.find("Warnings:\n  " + warning + "\n"), std::string::npos) << dry.out;
    }
}
