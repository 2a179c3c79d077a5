// SPDX-License-Identifier: MIT
// The trusted walk and what is built on it, in process: a link or a directory swapped
// between the check and the use, twin names, temporary files that a live run holds, long
// target names, a terminating signal at the temporary file's open, the run's own files.
#include "host/files/trusted_walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/files/dos_error.h"
#include "host/files/dos_file.h"
#include "host/files/replacing_file.h"
#include "host/system/system_calls.h"
#include "support/system_faults.h"
#include "support/test_support.h"

namespace {

using testing_support::ListDir;
using testing_support::ReadText;
using testing_support::TempDir;
using testing_support::WriteText;

// A system table that does something of the test's own just before a chosen call, once.
class Interposer : public host::SystemCalls {
  public:
    // Before the first openat whose flags hold all of these.
    Interposer(int openFlags, std::function<void()> act) : flags_(openFlags), act_(std::move(act)) {
        host::UseSystemCalls(this);
    }
    ~Interposer() override { host::UseSystemCalls(nullptr); }
    Interposer(const Interposer&) = delete;
    Interposer& operator=(const Interposer&) = delete;

    int Openat(int dirFd, const char* name, int flags, mode_t mode) override {
        if (act_ && (flags & flags_) == flags_) std::exchange(act_, nullptr)();
        return SystemCalls::Openat(dirFd, name, flags, mode);
    }

  private:
    int flags_;
    std::function<void()> act_;
};

void Backdate(const std::string& path) {
    const timespec old[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
}

std::vector<std::string> TempFilesIn(const std::string& dir) {
    std::vector<std::string> temps;
    for (const std::string& name : ListDir(dir))
        if (name.find(".keelswap-") != std::string::npos) temps.push_back(name);
    return temps;
}

// A link or a directory of the path swapped, after the walk, for one that leads to a file
// outside the board: the replacement still lands in the board, and the outside file stays.
TEST(TrustedWalk, ALinkOrADirectorySwappedAfterTheCheckCannotRedirectTheReplacement) {
    for (const bool swapDirectory : {false, true}) {
        SCOPED_TRACE(swapDirectory ? "a directory of the path" : "the target");
        TempDir dir;
        ASSERT_EQ(::mkdir(dir.File("outside").c_str(), 0700), 0);
        WriteText(dir.File("outside/OUT.BBS"), "root only");
        ASSERT_EQ(::mkdir(dir.File("board").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(dir.File("board/sub").c_str(), 0755), 0);
        WriteText(dir.File("board/sub/OUT.BBS"), "old");
        const auto swap = [&] {
            if (swapDirectory) {
                ASSERT_EQ(::rename(dir.File("board/sub").c_str(), dir.File("board/moved").c_str()), 0);
                ASSERT_EQ(::symlink(dir.File("outside").c_str(), dir.File("board/sub").c_str()), 0);
            } else {
                ASSERT_EQ(::symlink(dir.File("outside/OUT.BBS").c_str(), dir.File("board/link").c_str()), 0);
                ASSERT_EQ(::rename(dir.File("board/link").c_str(), dir.File("board/sub/OUT.BBS").c_str()), 0);
            }
        };
        base::DosResult got;
        {
            Interposer racer(O_TMPFILE, swap);
            got = host::ReplaceWholeFile(dir.File("board/sub/OUT.BBS"), "new", 3);
        }
        EXPECT_EQ(got.code, 0) << got.note;
        EXPECT_EQ(ReadText(dir.File("outside/OUT.BBS")), "root only");
        EXPECT_EQ(ListDir(dir.File("outside")), std::vector<std::string>{"OUT.BBS"});
        const std::string landed = dir.File(swapDirectory ? "board/moved/OUT.BBS" : "board/sub/OUT.BBS");
        struct stat st;
        ASSERT_EQ(::lstat(landed.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(ReadText(landed), "new");
    }
}

// While the walks of a run share their directories, a directory of the path put in another's
// place after the first walk (another directory, a link of root's or of another user to a
// directory outside) is not followed: a later walk reaches the directory first reached.
TEST(SharedWalks, ADirectoryOrLinkPutInPlaceOfASharedOneIsNotFollowed) {
    enum class Swap { Directory, RootsLink, OthersLink };
    // The first walk of either style: a DOS-style walk goes on from a host-style one's directories.
    const struct Case {
        host::PathStyle first;
        Swap swap;
    } cases[] = {
        {host::PathStyle::Dos, Swap::Directory},  {host::PathStyle::Dos, Swap::RootsLink},
        {host::PathStyle::Dos, Swap::OthersLink}, {host::PathStyle::Host, Swap::Directory},
        {host::PathStyle::Host, Swap::RootsLink}, {host::PathStyle::Host, Swap::OthersLink},
    };
    for (const auto& [first, swap] : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(swap) << (first == host::PathStyle::Host ? " host" : ""));
        if (swap == Swap::OthersLink && ::geteuid() != 0) continue;  // needs root for the link's owner
        TempDir dir;
        ASSERT_EQ(::mkdir(dir.File("outside").c_str(), 0755), 0);
        WriteText(dir.File("outside/OUT.BBS"), "outside");
        ASSERT_EQ(::mkdir(dir.File("board").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(dir.File("board/sub").c_str(), 0755), 0);
        WriteText(dir.File("board/sub/OUT.BBS"), "old");
        host::SharedWalks walks;
        ASSERT_EQ(host::LookAtPath(dir.File("board/sub/OUT.BBS"), first), host::PathFinding::Found);
        ASSERT_EQ(::rename(dir.File("board/sub").c_str(), dir.File("board/moved").c_str()), 0);
        if (swap == Swap::Directory) {
            ASSERT_EQ(::mkdir(dir.File("board/sub").c_str(), 0755), 0);
            WriteText(dir.File("board/sub/OUT.BBS"), "planted");
        } else {
            ASSERT_EQ(::symlink(dir.File("outside").c_str(), dir.File("board/sub").c_str()), 0);
            if (swap == Swap::OthersLink) {
                ASSERT_EQ(::lchown(dir.File("board/sub").c_str(), 65534, 65534), 0);
            }
        }
        const base::DosResult got = host::ReplaceWholeFile(dir.File("board/sub/OUT.BBS"), "new", 3);
        EXPECT_EQ(got.code, 0) << got.note;
        EXPECT_EQ(ReadText(dir.File("board/moved/OUT.BBS")), "new");
        EXPECT_EQ(ReadText(dir.File("outside/OUT.BBS")), "outside");
        if (swap == Swap::Directory) {
            EXPECT_EQ(ReadText(dir.File("board/sub/OUT.BBS")), "planted");
        }
    }
}

// A shared directory is listed once: a twin name made after that listing is not taken for the
// name the run found (that one is still reached), and once the listings are forgotten (after a
// wait for the board's lock) the twins are refused again.
TEST(SharedWalks, ANameIsMatchedInTheRunsOneListingUntilItIsForgotten) {
    TempDir dir;
    WriteText(dir.File("MESSAGES.RA"), "old");
    host::SharedWalks walks;
    ASSERT_EQ(host::LookAtPath(dir.File("Messages.Ra"), host::PathStyle::Dos), host::PathFinding::Found);
    WriteText(dir.File("messages.ra"), "planted");
    host::FilePlace place;
    const base::DosResult listed =
        host::WalkToPlace(dir.File("Messages.Ra"), host::PathStyle::Dos, "open", place);
    EXPECT_EQ(listed.code, 0) << listed.note;
    EXPECT_EQ(place.name, "MESSAGES.RA");
    walks.ForgetListings();
    host::FilePlace again;
    const base::DosResult relisted =
        host::WalkToPlace(dir.File("Messages.Ra"), host::PathStyle::Dos, "open", again);
    EXPECT_EQ(relisted.code, host::DosAccessDenied) << relisted.note;
    EXPECT_NE(relisted.note.find("messages.ra"), std::string::npos) << relisted.note;
}

// A walk of a path walked already goes on from the place the first one found, held by the
// share: it looks at the final name again, so what was put there meanwhile is judged as a walk
// judges it, and the place keeps its directory open after the sharing has ended.
TEST(SharedWalks, APathWalkedAgainLooksAtItsNameAgainAndItsPlaceOutlivesTheSharing) {
    enum class Put { Nothing, Fifo, RootsLink, OthersLink };
    const struct Case {
        Put put;
        int code;      // of the second walk
        bool regular;  // what it found there is a regular file
    } cases[] = {
        {Put::Nothing, 0, true},
        {Put::Fifo, 0, false},
        {Put::RootsLink, 0, true},
        {Put::OthersLink, host::DosAccessDenied, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.put));
        if (c.put == Put::OthersLink && ::geteuid() != 0) continue;  // needs root for the link's owner
        TempDir dir;
        ASSERT_EQ(::mkdir(dir.File("board").c_str(), 0755), 0);
        WriteText(dir.File("board/OUT.BBS"), "old");
        WriteText(dir.File("board/ROOTS.BBS"), "root's");
        host::FilePlace first, again;
        {
            host::SharedWalks walks;
            ASSERT_EQ(host::WalkToPlace(dir.File("board/OUT.BBS"), host::PathStyle::Dos, "open", first).code,
                      0);
            const std::string out = dir.File("board/OUT.BBS");
            if (c.put != Put::Nothing) {
                ASSERT_EQ(::unlink(out.c_str()), 0);
            }
            if (c.put == Put::Fifo) {
                ASSERT_EQ(::mkfifo(out.c_str(), 0644), 0);
            }
            if (c.put == Put::RootsLink || c.put == Put::OthersLink) {
                ASSERT_EQ(::symlink("ROOTS.BBS", out.c_str()), 0);
            }
            if (c.put == Put::OthersLink) {
                ASSERT_EQ(::lchown(out.c_str(), 65534, 65534), 0);
            }
            const base::DosResult walked =
                host::WalkToPlace(dir.File("board/OUT.BBS"), host::PathStyle::Dos, "open", again);
            EXPECT_EQ(walked.code, c.code) << walked.note;
            EXPECT_EQ(again.refused, c.code != 0);
            EXPECT_EQ(c.code == 0 && again.exists && S_ISREG(again.st.st_mode), c.regular);
        }
        if (c.code != 0) continue;
        // The first place goes; the second still holds the directory the walks shared.
        first = {};
        struct stat st;
        ASSERT_EQ(::fstatat(again.dir.Get(), again.name.c_str(), &st, AT_SYMLINK_NOFOLLOW), 0) << again.name;
        EXPECT_EQ(again.name, c.put == Put::RootsLink ? "ROOTS.BBS" : "OUT.BBS");
    }
}

// A DOS-style walk of the directories that a host-style walk has reached goes on from that
// walk's descriptors: it opens and looks at no directory again, but lists each one it matches a
// name in, so that twin names are refused there as ever, even where both walks name one of
// them exactly.
TEST(SharedWalks, ADosStyleWalkGoesOnFromTheHostStyleWalksDirectoriesAndStillRefusesTwins) {
    const struct Case {
        const char* what;
        const char* twin;  // made beside, "" for none
        int code;
    } cases[] = {
        {"no twins", "", 0},
        {"a twin of a directory on the way", "BOARD", host::DosAccessDenied},
        {"a twin of the file", "Board/out.bbs", host::DosAccessDenied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_EQ(::mkdir(dir.File("Board").c_str(), 0755), 0);
        WriteText(dir.File("Board/keelswap"), "the program");
        WriteText(dir.File("Board/OUT.BBS"), "old");
        if (c.twin == std::string("BOARD")) {
            ASSERT_EQ(::mkdir(dir.File(c.twin).c_str(), 0755), 0);
        } else if (*c.twin != '\0') {
            WriteText(dir.File(c.twin), "planted");
        }
        host::SharedWalks walks;
        host::FilePlace program, out;
        ASSERT_EQ(host::WalkToPlace(dir.File("Board/keelswap"), host::PathStyle::Host, "find", program).code,
                  0);
        const std::string board = dir.File("Board");
        const int directories = 1 + static_cast<int>(std::count(board.begin(), board.end(), '/'));
        testing_support::FaultySystem counting({testing_support::Call::Clock, 1, 0});
        const base::DosResult walked =
            host::WalkToPlace(dir.File("Board/out.bbs"), host::PathStyle::Dos, "open", out);
        EXPECT_EQ(walked.code, c.code) << walked.note;
        if (c.code != 0) continue;
        EXPECT_EQ(out.name, "OUT.BBS");
        EXPECT_EQ(out.dir.Get(), program.dir.Get());  // the one descriptor, shared
        // Each directory's listing, and the one look at the file's name.
        EXPECT_EQ(counting.Count(testing_support::Call::Openat), directories);
        EXPECT_EQ(counting.Count(testing_support::Call::Fstatat), 1);
    }
}

// A walk that another user's link led through shares nothing: each walk checks the link
// again, so a link that no longer leads to its owner's own directory is refused the next time.
TEST(SharedWalks, ALinkOfAnotherUserIsCheckedByEveryWalk) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the link and its directory to another user";
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("theirs").c_str(), 0755), 0);
    WriteText(dir.File("theirs/OUT.BBS"), "old");
    ASSERT_EQ(::chown(dir.File("theirs").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::lchown(dir.File("theirs/OUT.BBS").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::symlink(dir.File("theirs").c_str(), dir.File("link").c_str()), 0);
    ASSERT_EQ(::lchown(dir.File("link").c_str(), 65534, 65534), 0);
    host::SharedWalks walks;
    EXPECT_EQ(host::LookAtPath(dir.File("link/OUT.BBS"), host::PathStyle::Dos), host::PathFinding::Found);
    ASSERT_EQ(::chown(dir.File("theirs").c_str(), 0, 0),
              0);  // now root's: the link leads to no file of its owner's
    host::FilePlace place;
    const base::DosResult walked =
        host::WalkToPlace(dir.File("link/OUT.BBS"), host::PathStyle::Dos, "open", place);
    EXPECT_EQ(walked.code, host::DosAccessDenied) << walked.note;
    EXPECT_TRUE(place.refused);
}

// Names that match regardless of case: none is picked, with or without one written exactly
// as configured, and the note names them all.
TEST(TrustedWalk, TwinNamesAreRefusedAndNamed) {
    const std::vector<std::vector<std::string>> twins = {{"Messages.ra", "messages.ra"},
                                                         {"MESSAGES.RA", "Messages.ra"}};
    for (const auto& names : twins) {
        SCOPED_TRACE(names[0]);
        TempDir dir;
        for (const auto& name : names)
            WriteText(dir.File(name), name);
        host::OldFile found;
        host::DosFile opened;
        const base::DosResult looked = host::LookAtOldFile(dir.File("MESSAGES.RA"), found, opened);
        EXPECT_EQ(looked.code, host::DosAccessDenied);
        for (const auto& name : names)
            EXPECT_NE(looked.note.find(name), std::string::npos) << looked.note;
        EXPECT_EQ(host::ReplaceWholeFile(dir.File("MESSAGES.RA"), "new", 3).code, host::DosAccessDenied);
        EXPECT_EQ(host::CheckReplaceable(dir.File("MESSAGES.RA")).code, host::DosAccessDenied);
        for (const auto& name : names)
            EXPECT_EQ(ReadText(dir.File(name)), name);
        EXPECT_EQ(ListDir(dir.Path()).size(), names.size());
    }
}

// A live replacement's temporary file is locked from before it has a name: another
// replacement of the same target leaves it, however old it looks, and it is in place after.
TEST(TemporaryFiles, ALiveRunsFileIsLockedAndKept) {
    TempDir dir;
    WriteText(dir.File("OUT.BBS"), "old");
    host::ReplacingFile first;
    ASSERT_EQ(first.Begin(dir.File("OUT.BBS")).code, 0);
    ASSERT_EQ(first.Write("first", 5).code, 0);
    const auto temps = TempFilesIn(dir.Path());
    ASSERT_EQ(temps.size(), 1u);
    Backdate(dir.File(temps[0]));
    const int probe = ::open(dir.File(temps[0]).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);
    ::close(probe);
    ASSERT_EQ(host::ReplaceWholeFile(dir.File("OUT.BBS"), "second", 6).code, 0);
    EXPECT_EQ(TempFilesIn(dir.Path()), temps);
    ASSERT_EQ(first.Commit().code, 0);
    EXPECT_EQ(ReadText(dir.File("OUT.BBS")), "first");
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"OUT.BBS"});
}

// A process of another PID namespace that holds a temporary file's lock: its file is kept,
// and removed once the process is gone. (A process id tells nothing across namespaces.)
TEST(TemporaryFiles, AFileHeldInAnotherPidNamespaceIsKeptUntilItsHolderIsGone) {
    for (const bool otherNamespace : {false, true}) {
        SCOPED_TRACE(otherNamespace ? "another PID namespace" : "this PID namespace");
        TempDir dir;
        WriteText(dir.File("OUT.BBS"), "old");
        const std::string temp = dir.File("OUT.BBS.keelswap-0123456789abcdef.tmp");
        WriteText(temp, "a live run's");
        Backdate(temp);
        const pid_t holder = ::fork();
        if (holder == 0) {
            ::setpgid(0, 0);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            if (otherNamespace) {
                ::execlp("unshare", "unshare", "--pid", "--fork", "flock", "-x", temp.c_str(), "sleep", "60",
                         static_cast<char*>(nullptr));
            } else {
                ::execlp("flock", "flock", "-x", temp.c_str(), "sleep", "60", static_cast<char*>(nullptr));
            }
            ::_exit(127);
        }
        bool held = false;
        int status = 0;
        for (int waited = 0; waited < 1000 && !held; ++waited) {  // at most ten seconds
            if (::waitpid(holder, &status, WNOHANG) == holder) break;
            const int probe = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
            held = probe >= 0 && ::flock(probe, LOCK_EX | LOCK_NB) != 0;
            ::close(probe);
            if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!held) {
            ::kill(-holder, SIGKILL);
            ::waitpid(holder, &status, 0);
            if (otherNamespace) GTEST_SKIP() << "unshare --pid --fork is not permitted here";
            FAIL() << "flock never took the lock";
        }
        ASSERT_EQ(host::ReplaceWholeFile(dir.File("OUT.BBS"), "new", 3).code, 0);
        EXPECT_TRUE(testing_support::PathExists(temp));
        ::kill(-holder, SIGKILL);
        ::waitpid(holder, &status, 0);
        for (int waited = 0; waited < 1000; ++waited) {  // the lock goes with the last holder
            const int probe = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
            const bool free = probe >= 0 && ::flock(probe, LOCK_EX | LOCK_NB) == 0;
            ::close(probe);
            if (free) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(host::ReplaceWholeFile(dir.File("OUT.BBS"), "again", 5).code, 0);
        EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"OUT.BBS"});
    }
}

// A target whose name is 240 bytes (and one of 255): its temporary name still fits NAME_MAX,
// and the check that the dry run makes agrees.
TEST(TemporaryFiles, ALongTargetNameIsReplaced) {
    for (const size_t length : {size_t{240}, size_t{255}}) {
        SCOPED_TRACE(length);
        TempDir dir;
        const std::string target = dir.File(std::string(length, 'L'));
        WriteText(target, "old");
        EXPECT_EQ(host::CheckReplaceable(target).code, 0);
        const base::DosResult got = host::ReplaceWholeFile(target, "new", 3);
        EXPECT_EQ(got.code, 0) << got.note;
        EXPECT_EQ(ReadText(target), "new");
        EXPECT_EQ(ListDir(dir.Path()).size(), 1u);
    }
}

// A terminating signal that comes just as the temporary file is opened, or named, or (where
// unnamed files cannot be made) made under its name, waits until the file is registered,
// and then removes it: no temporary file is left, the old file whole.
class SignalAt : public host::SystemCalls {
  public:
    enum Where { UnnamedOpen, Naming, NamedOpen };
    explicit SignalAt(Where where) : where_(where) { host::UseSystemCalls(this); }
    ~SignalAt() override { host::UseSystemCalls(nullptr); }
    SignalAt(const SignalAt&) = delete;
    SignalAt& operator=(const SignalAt&) = delete;

    int Openat(int dirFd, const char* name, int flags, mode_t mode) override {
        if ((flags & O_TMPFILE) == O_TMPFILE) {
            if (where_ != UnnamedOpen) {
                if (where_ == NamedOpen) {
                    errno = EOPNOTSUPP;
                    return -1;
                }
                return SystemCalls::Openat(dirFd, name, flags, mode);
            }
            const int fd = SystemCalls::Openat(dirFd, name, flags, mode);
            ::raise(SIGTERM);
            return fd;
        }
        const int fd = SystemCalls::Openat(dirFd, name, flags, mode);
        if (where_ == NamedOpen && (flags & O_EXCL) != 0) ::raise(SIGTERM);
        return fd;
    }
    int Linkat(int fromDir, const char* from, int toDir, const char* to, int flags) override {
        const int done = SystemCalls::Linkat(fromDir, from, toDir, to, flags);
        if (where_ == Naming) ::raise(SIGTERM);
        return done;
    }

  private:
    Where where_;
};

TEST(TemporaryFiles, ASignalAtTheTemporaryFilesOpenLeavesNoTemporaryFile) {
    // The child must be a fork of this test at the EXPECT_EXIT, as the "fast" style makes it: in
    // the "threadsafe" style it runs the test again from its start, in a directory of its own,
    // and the looks below would be at a directory that no signal ever touched.
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const SignalAt::Where where : {SignalAt::UnnamedOpen, SignalAt::Naming, SignalAt::NamedOpen}) {
        SCOPED_TRACE(static_cast<int>(where));
        TempDir dir;
        WriteText(dir.File("OUT.BBS"), "old");
        EXPECT_EXIT(
            {
                host::RemoveTempFilesOnTerminatingSignals();
                SignalAt signal(where);
                (void)host::ReplaceWholeFile(dir.File("OUT.BBS"), "new", 3);
                std::_Exit(0);
            },
            testing::KilledBySignal(SIGTERM), "");
        EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"OUT.BBS"});
        EXPECT_EQ(ReadText(dir.File("OUT.BBS")), "old");
    }
}

// The run's own file (a lock or a log): made with the mode asked, opened again where it is
// the run's; another user's file, a link to one, or a FIFO in its place is refused.
TEST(OwnFile, MadeWithItsModeAndRefusedWhereSomethingElseStands) {
    TempDir dir;
    host::FileDescriptor file;
    ASSERT_EQ(host::OpenOwnFile(dir.File("run.lock"), host::PathStyle::Host, O_RDWR, 0600, file).code, 0);
    struct stat st;
    ASSERT_EQ(::fstat(file.Get(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    file.Reset();
    ASSERT_EQ(host::OpenOwnFile(dir.File("run.lock"), host::PathStyle::Host, O_RDWR, 0600, file).code, 0);
    file.Reset();
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    const base::DosResult fifo =
        host::OpenOwnFile(dir.File("fifo"), host::PathStyle::Host, O_RDWR, 0600, file);
    EXPECT_EQ(fifo.code, host::DosAccessDenied);
    EXPECT_EQ(fifo.note, "not a regular file: " + dir.File("fifo") + " (a FIFO)");
    if (::geteuid() == 0) {
        WriteText(dir.File("others"), "");
        ASSERT_EQ(::chown(dir.File("others").c_str(), 65533, 65533), 0);
        const base::DosResult others =
            host::OpenOwnFile(dir.File("others"), host::PathStyle::Host, O_RDWR, 0600, file);
        EXPECT_EQ(others.code, host::DosAccessDenied);
        EXPECT_NE(others.note.find("uid 65533"), std::string::npos) << others.note;
    }
    EXPECT_FALSE(file.Valid());
}

}  // namespace
