// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "host/files/dos_error.h"
#include "host/files/dos_file.h"
#include "host/files/dos_path.h"
#include "host/files/replacing_file.h"
#include "support/test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteText;

// Expected paths depend on what is on disk, since each part of a typed name is matched against the
// real directories. With no match for the last part, the directory still takes its real case:
// \BBS\AREAS.BBS gives Bbs/AREAS.BBS. With two matches the typed case stays for the directory as
// well: \bbs\config.bbs gives bbs/config.bbs, although Bbs alone would have matched.
TEST(DosPath, NamesAreFoundRegardlessOfCaseAndNewNamesKeptAsWritten) {
    TempDir dir;
    ::mkdir(dir.File("Bbs").c_str(), 0755);
    WriteText(dir.File("Bbs/messages.ra"), "x");
    WriteText(dir.File("Bbs/Config.Bbs"), "x");
    WriteText(dir.File("Bbs/CONFIG.BBS"), "x");  // two matches: neither is taken
    const struct {
        std::string typed, expected;
    } cases[] = {
        {dir.Path() + "\\BBS\\MESSAGES.RA", dir.Path() + "/Bbs/messages.ra"},
        {dir.Path() + "/bbs/Messages.Ra", dir.Path() + "/Bbs/messages.ra"},
        {dir.Path() + "\\bbs\\config.bbs", dir.Path() + "/bbs/config.bbs"},  // as typed
        {dir.Path() + "\\bbs\\Config.Bbs", dir.Path() + "/bbs/Config.Bbs"},  // even where one is exact
        {dir.Path() + "\\BBS\\AREAS.BBS", dir.Path() + "/Bbs/AREAS.BBS"},    // new file: as written
        {dir.Path() + "\\NEWDIR\\X", dir.Path() + "/NEWDIR/X"},
        {dir.Path() + "//Bbs\\\\messages.ra", dir.Path() + "/Bbs/messages.ra"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::ResolveDosPath(c.typed), c.expected) << c.typed;
    // A leading backslash means the root of the host's file system, and the name comes back as
    // written when nothing there matches it.
    EXPECT_EQ(host::ResolveDosPath("\\MESSAGES.RA"), "/MESSAGES.RA");
    // The colon has no meaning here: C: is an ordinary directory name, and just the backslash is
    // turned.
    EXPECT_EQ(host::ResolveDosPath("C:\\X"), "C:/X");  // no drive letters
}

TEST(DosFile, ExistingFilesOpenForReadingAndWritingOnly) {
    TempDir dir;
    WriteText(dir.File("rw"), "abc");
    WriteText(dir.File("ro"), "abc");
    ::chmod(dir.File("ro").c_str(), 0444);
    ::mkdir(dir.File("d").c_str(), 0755);
    WriteText(dir.File("plainfile"), "abc");
    // The last two cases tell the two "not found" numbers apart. A name absent from a directory
    // that exists is file not found; a name below something that is no directory is path not
    // found.
    const struct {
        std::string path;
        int expected;
    } cases[] = {
        {dir.File("rw"), host::DosOk},
        {dir.File("RW"), host::DosOk},
        {dir.File("ro"), host::DosAccessDenied},  // even for root: no write bit
        {dir.File("d"), host::DosAccessDenied},
        {dir.File("missing"), host::DosFileNotFound},
        {dir.File("plainfile/x"), host::DosPathNotFound},
    };
    for (const auto& c : cases) {
        // A new object for each case, so that a file opened by one case cannot affect the next.
        host::DosFile f;
        EXPECT_EQ(f.OpenExisting(c.path).code, c.expected) << c.path;
    }
}

TEST(RecordReader, ReadsWholeRecordsAndReportsAShortLastOne) {
    TempDir dir;
    // 674 bytes do not divide a power of two, so records straddle the edges of a buffer of such a
    // size instead of lining up with them.
    const size_t size = 674;
    std::string data;
    // Each record is filled with one letter, its number modulo 26: record 0 is 'a', record 25 'z',
    // record 26 'a' again. A record skipped, repeated or read from the wrong offset therefore
    // shows in its bytes.
    for (int i = 0; i < 200; ++i)
        data += std::string(size, static_cast<char>('a' + i % 26));
    WriteText(dir.File("whole"), data);  // 134,800 bytes: crosses the reader's buffer
    // 1,358 bytes: two whole records and 10 bytes of a third.
    WriteText(dir.File("cut"), data.substr(0, size * 2 + 10));
    // Read here and on the second thread alike.
    for (const auto ahead : {host::RecordReader::Ahead::No, host::RecordReader::Ahead::OnSecondThread}) {
        SCOPED_TRACE(ahead == host::RecordReader::Ahead::No ? "read here" : "read ahead");
        {
            host::DosFile f;
            ASSERT_EQ(f.OpenExisting(dir.File("whole")).code, 0);
            // The reader is declared after the file it reads from, so it is destroyed first. Keep
            // that order: with reading ahead, its second thread must be gone before the file goes.
            host::RecordReader reader(f, size, ahead);
            uint8_t record[674];
            int count = 0;
            // The end comes as a call that succeeds, sets atEnd and brings no record. So the code
            // is checked first, then atEnd, and the record is looked at last.
            for (bool atEnd = false;;) {
                ASSERT_EQ(reader.Next(record, atEnd).code, 0);
                if (atEnd) break;
                // The first and the last byte are both checked, so a record joined wrongly from
                // two buffers is noticed at either end.
                ASSERT_EQ(record[0], 'a' + count % 26) << count;
                ASSERT_EQ(record[673], 'a' + count % 26) << count;
                ++count;
            }
            EXPECT_EQ(count, 200);
        }
        host::DosFile f;
        ASSERT_EQ(f.OpenExisting(dir.File("cut")).code, 0);
        host::RecordReader reader(f, size, ahead);
        uint8_t record[674];
        bool atEnd = false;
        EXPECT_EQ(reader.Next(record, atEnd).code, 0);
        EXPECT_EQ(reader.Next(record, atEnd).code, 0);
        // The 10 bytes left over are an error, not a quiet end: a cut file must not pass for a
        // shorter whole one.
        EXPECT_EQ(reader.Next(record, atEnd).code, host::DosReadFault);
    }
}

TEST(RecordReader, ReadsNoFurtherThanTheSizeAtTheOpen) {
    TempDir dir;
    const size_t size = 674;
    const std::string first(size * 3, 'a');
    for (const auto ahead : {host::RecordReader::Ahead::No, host::RecordReader::Ahead::OnSecondThread}) {
        SCOPED_TRACE(ahead == host::RecordReader::Ahead::No ? "read here" : "read ahead");
        // Written anew for each way of reading, because the pass before left the file grown, and
        // the size at the open has to be three records.
        WriteText(dir.File("grows"), first);
        host::DosFile f;
        ASSERT_EQ(f.OpenExisting(dir.File("grows")).code, 0);
        // Grown after the open, by whole records and by a part of one.
        WriteText(dir.File("grows"), first + std::string(size * 100 + 7, 'b'));
        // Made after the file has grown, so the limit has to come from the open and not from the
        // size when the reader is created.
        host::RecordReader reader(f, size, ahead);
        uint8_t record[674];
        int count = 0;
        for (bool atEnd = false;;) {
            ASSERT_EQ(reader.Next(record, atEnd).code, 0);
            if (atEnd) break;
            EXPECT_EQ(record[673], 'a');
            ++count;
        }
        // Had the reader gone on into the added bytes, it would have counted 103 records and then
        // failed on the 7 bytes after them.
        EXPECT_EQ(count, 3);
    }
}

// A pass that stops early drops its reader with the second thread still reading, or waiting
// on a full ring of buffers: the drop stops it at once.
TEST(RecordReader, DroppedEarlyStopsItsSecondThread) {
    TempDir dir;
    const size_t size = 674;
    WriteText(dir.File("areas"), std::string(size * 20000, 'a'));  // many buffers' worth
    // With 0 the reader is dropped right after its first record, while the second thread is likely
    // still reading; with 50 the thread gets time to fill its buffers and wait for room.
    for (const int waitMs : {0, 50}) {
        SCOPED_TRACE(waitMs);
        // The rounds run in a child process, so a drop that hangs ends the child and not the whole
        // test program. The child leaves by _exit, which skips the exit handlers and buffered
        // output it inherited; its exit code tells which step failed.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::alarm(30);  // a bound of its own: a thread that never stops ends the child
            // Repeated because the moment of the drop against the second thread's progress differs
            // from round to round.
            for (int round = 0; round < 100; ++round) {
                host::DosFile f;
                if (f.OpenExisting(dir.File("areas")).code != 0) ::_exit(10);
                host::RecordReader reader(f, size, host::RecordReader::Ahead::OnSecondThread);
                uint8_t record[674];
                bool atEnd = false;
                // Reaching the end on the first record counts as a failure too, as the file holds
                // 20,000 of them.
                if (reader.Next(record, atEnd).code != 0 || atEnd) ::_exit(11);
                // Waiting in the first round alone keeps the test short: 50 ms in total, not 5
                // seconds over 100 rounds.
                if (waitMs > 0 && round == 0) ::usleep(waitMs * 1000);  // the ring fills up
            }
            ::_exit(0);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child ended by its alarm did not exit, so WIFEXITED is false and the test fails. The
        // number printed is the raw wait status: on Linux exit code 10 shows as 2560.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

// Where no second thread can be started (the user's process limit reached), the reads are
// made on the caller's thread, and the signals the run catches still reach it.
TEST(RecordReader, WithoutASecondThreadReadsHereAndKeepsTheSignalMask) {
    TempDir dir;
    const size_t size = 674;
    WriteText(dir.File("areas"), std::string(size * 200, 'a'));
    // Opened before the fork and before the child gives up root. The child reads through the
    // inherited descriptor, so it needs no access to the directory under its new user.
    host::DosFile f;
    ASSERT_EQ(f.OpenExisting(dir.File("areas")).code, 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(30);  // a bound of its own
        // The process limit does not bind root, so a root child first becomes an ordinary user.
        // The group is changed before the user, since after setuid it would no longer have the
        // right to change it.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
        const rlimit none{0, 0};
        if (::setrlimit(RLIMIT_NPROC, &none) != 0) ::_exit(11);
        pthread_t probe;
        // Shows that the limit really holds before anything is concluded from the reader. If a
        // thread still starts, the child exits with 12, which the parent turns into a skip.
        if (::pthread_create(
                &probe, nullptr, [](void*) -> void* { return nullptr; }, nullptr) == 0) {
            ::pthread_join(probe, nullptr);
            ::_exit(12);  // threads are still to be had here
        }
        // The mask is taken before the reader is made and again after its block has ended, so a
        // change left behind by its construction, its reads or its destruction would show.
        sigset_t before, after;
        ::pthread_sigmask(SIG_SETMASK, nullptr, &before);
        int count = 0;
        {
            host::RecordReader reader(f, size, host::RecordReader::Ahead::OnSecondThread);
            uint8_t record[674];
            for (bool atEnd = false;;) {
                if (reader.Next(record, atEnd).code != 0) ::_exit(13);
                if (atEnd) break;
                ++count;
            }
        }
        ::pthread_sigmask(SIG_SETMASK, nullptr, &after);
        if (count != 200) ::_exit(14);
        // Just membership of these five signals is compared: one that was blocked before must
        // still be blocked, and one that was not must still get through.
        for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP})
            if (sigismember(&after, sig) != sigismember(&before, sig)) ::_exit(15);
        ::_exit(0);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Checked first because WEXITSTATUS means something only for a child that exited by itself.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == 12) GTEST_SKIP() << "this user's threads are not limited";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ReplacingFile, ReplacesWholeKeepingPermissionsAndLeavesNoTemporaryFile) {
    TempDir dir;
    WriteText(dir.File("OUT.BBS"), "old");
    ::chmod(dir.File("OUT.BBS").c_str(), 0640);
    host::ReplacingFile out;
    // Begun under the name in lower case: the lookup finds OUT.BBS, and that file is the one
    // replaced.
    ASSERT_EQ(out.Begin(dir.File("out.bbs")).code, 0);
    ASSERT_EQ(out.Write("new content", 11).code, 0);
    EXPECT_EQ(testing_support::ReadText(dir.File("OUT.BBS")), "old");  // untouched until the commit
    ASSERT_EQ(out.Commit().code, 0);
    EXPECT_EQ(testing_support::ReadText(dir.File("OUT.BBS")), "new content");
    struct stat st;
    ::stat(dir.File("OUT.BBS").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // One entry shows two things: the temporary file is gone, and no second file named out.bbs was
    // made beside the old one.
    EXPECT_EQ(testing_support::ListDir(dir.Path()), std::vector<std::string>{"OUT.BBS"});
}

TEST(ReplacingFile, RefusesReadOnlyTargetsAndMissingDirectoriesBeforeWriting) {
    TempDir dir;
    WriteText(dir.File("RO"), "old");
    ::chmod(dir.File("RO").c_str(), 0444);
    WriteText(dir.File("file"), "x");
    const struct {
        std::string path;
        int expected;
    } cases[] = {
        {dir.File("RO"), host::DosAccessDenied},
        {dir.Path(), host::DosAccessDenied},
        {dir.File("nodir/X"), host::DosPathNotFound},
        {dir.File("file/X"), host::DosPathNotFound},
    };
    // The refusal has to come from Begin, before a caller has produced any output. Each object is
    // then destroyed without a commit, which must leave the directory as it was.
    for (const auto& c : cases) {
        host::ReplacingFile out;
        EXPECT_EQ(out.Begin(c.path).code, c.expected) << c.path;
    }
    EXPECT_EQ(testing_support::ReadText(dir.File("RO")), "old");
    EXPECT_EQ(testing_support::ListDir(dir.Path()), (std::vector<std::string>{"RO", "file"}));
}

TEST(ReplacingFile, AbandonedReplacementRemovesTheTemporaryFile) {
    TempDir dir;
    WriteText(dir.File("X"), "old");
    {
        // Leaving this block without Commit is what abandons the replacement: the destructor drops
        // the bytes written so far and removes their file.
        host::ReplacingFile out;
        ASSERT_EQ(out.Begin(dir.File("X")).code, 0);
        ASSERT_EQ(out.Write("partial", 7).code, 0);
    }
    EXPECT_EQ(testing_support::ReadText(dir.File("X")), "old");
    EXPECT_EQ(testing_support::ListDir(dir.Path()), std::vector<std::string>{"X"});
}

// A write (of bytes given or made in place) or commit with no replacement under way is refused with 5 and
// says so, never silently.
TEST(ReplacingFile, WritingOrCommittingWithoutABegunReplacementIsRefusedInWords) {
    TempDir dir;
    WriteText(dir.File("X"), "old");
    host::ReplacingFile never;
    const base::DosResult write = never.Write("x", 1);
    EXPECT_EQ(write.code, 5);
    EXPECT_EQ(write.note, "cannot write the new file: no replacement is under way");
    // Bytes made in place are refused alike.
    std::memset(never.Room(1), 'x', 1);
    // Room hands out space to fill and Took reports how many bytes were put there. Room gives
    // usable space even with nothing begun, so the refusal comes from Took.
    const base::DosResult took = never.Took(1);
    EXPECT_EQ(took.code, 5);
    EXPECT_EQ(took.note, "cannot write the new file: no replacement is under way");
    host::ReplacingFile done;
    ASSERT_EQ(done.Begin(dir.File("X")).code, 0);
    ASSERT_EQ(done.Commit().code, 0);
    // A successful commit ends the replacement, so a second one finds none under way. The object
    // still knows its target and names it, whereas the one never begun can speak only of "the new
    // file".
    const base::DosResult again = done.Commit();
    EXPECT_EQ(again.code, 5);
    EXPECT_EQ(again.note, "cannot replace " + dir.File("X") + ": no replacement is under way");
    EXPECT_EQ(testing_support::ListDir(dir.Path()), std::vector<std::string>{"X"});
}

// A link to an output stays a link; the file it finally names is replaced where it lies.
TEST(ReplacingFile, ALinkStaysALinkAndItsTargetIsReplaced) {
    const struct {
        const char* what;
        std::string link;    // the name replaced
        std::string points;  // what the link holds ("" for none: the chain's middle link)
        bool targetExists;
    } cases[] = {
        {"relative link", "OUT.BBS", "real/OUT.BBS", true},
        {"absolute link", "OUT.BBS", "", true},  // filled in below
        {"dangling link", "OUT.BBS", "real/NEW.BBS", false},
        {"link to a link", "OUT.BBS", "MIDDLE", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ::mkdir(dir.File("real").c_str(), 0755);
        // An absolute link needs the path of the temporary directory, which exists only inside the
        // loop, so an empty entry in the table stands for it.
        const std::string points = c.points.empty() ? dir.File("real/OUT.BBS") : c.points;
        if (points == "MIDDLE") {
            ASSERT_EQ(::symlink("real/OUT.BBS", dir.File("MIDDLE").c_str()), 0);
        }
        // A relative link counts from the directory that holds it, so real/NEW.BBS is found below
        // dir. For the dangling link the replacement has to create that file.
        const std::string target = c.targetExists ? dir.File("real/OUT.BBS") : dir.File(c.points);
        if (c.targetExists) WriteText(target, "old");
        ASSERT_EQ(::symlink(points.c_str(), dir.File(c.link).c_str()), 0);
        ASSERT_EQ(host::ReplaceWholeFile(dir.File(c.link), "new", 3).code, 0);
        struct stat st;
        // lstat looks at the link itself; stat would follow it and report the regular file behind
        // it.
        ASSERT_EQ(::lstat(dir.File(c.link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        char held[4096] = {};
        // readlink writes no closing zero byte, so the string is built from the length it returns.
        EXPECT_EQ(
            std::string(held, static_cast<size_t>(::readlink(dir.File(c.link).c_str(), held, sizeof held))),
            points);
        EXPECT_EQ(testing_support::ReadText(target), "new");
        ASSERT_EQ(::lstat(target.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // Looked for in the target's directory, not the link's, because the file is replaced where
        // it lies.
        EXPECT_EQ(testing_support::ListDir(dir.File("real")).size(), 1u);  // no temporary file left
    }
}

TEST(ReplacingFile, AnOwnersFileStaysItsOwnersWhenRootReplacesIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    TempDir dir;
    WriteText(dir.File("OUT.BBS"), "old");
    // Gives the old file to a user other than root, so that an owner of 65534 afterwards can only
    // have been carried over: a file root creates would be root's.
    ASSERT_EQ(::chown(dir.File("OUT.BBS").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(dir.File("OUT.BBS").c_str(), 0640), 0);
    ASSERT_EQ(host::ReplaceWholeFile(dir.File("OUT.BBS"), "new", 3).code, 0);
    struct stat st;
    ASSERT_EQ(::stat(dir.File("OUT.BBS").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(testing_support::ReadText(dir.File("OUT.BBS")), "new");
    // A new file is the replacing user's.
    ASSERT_EQ(host::ReplaceWholeFile(dir.File("NEW.BBS"), "new", 3).code, 0);
    ASSERT_EQ(::stat(dir.File("NEW.BBS").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
}

// Backs a file's times by a minute: older than any live run's fresh temporary file.
void MakeOld(const std::string& path) {
    // Access time first, then modification time, both in whole seconds.
    const timespec old[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    // A failed ASSERT in a helper returns from the helper alone; the test is marked failed but
    // goes on.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
}

// A temporary name of the pattern for target, as a run makes it.
std::string TempName(const std::string& target, const char* random = "0123456789abcdef") {
    // TempName("OUT.BBS") gives OUT.BBS.keelswap-0123456789abcdef.tmp. The random part is 16
    // characters long, in digits and small letters.
    return target + ".keelswap-" + random + ".tmp";
}

TEST(ReplacingFile, UnlockedOldTemporaryFilesOfTheSameTargetAreRemoved) {
    TempDir dir;
    WriteText(dir.File("OUT.BBS"), "old");
    // Both names fit the pattern for OUT.BBS, and both are made old below, so the replacement has
    // to remove them.
    const std::vector<std::string> stale = {TempName("OUT.BBS"), TempName("OUT.BBS", "zzzzzzzzzzzzzzzz")};
    const std::vector<std::string> kept = {
        TempName("OTHER.BBS"),                    // another target's
        TempName("OUT.BBS") + ".bak",             // not the pattern
        TempName("OUT.BBS", "0123456789ABCDEF"),  // not the alphabet
        TempName("OUT.BBS", "0123"),              // not the length
        "OUT.BBS.keelswap-1234-0.tmp",
    };
    for (const auto& name : stale)
        WriteText(dir.File(name), "partial");
    for (const auto& name : kept)
        WriteText(dir.File(name), "someone's");
    const std::string young = TempName("OUT.BBS", "youngyoungyoung0");  // may be a run's, not locked yet
    WriteText(dir.File(young), "being made");
    const std::string fifo = TempName("OUT.BBS", "fifofifofifofifo");  // never opened
    ASSERT_EQ(::mkfifo(dir.File(fifo).c_str(), 0644), 0);
    ::mkdir(dir.File("sub").c_str(), 0755);
    WriteText(dir.File("sub/" + TempName("OUT.BBS")), "another directory's");
    // The names in kept are made old as well, so they survive because of their names and not their
    // age. The young file keeps its fresh time, which is what protects it.
    for (const auto& name : testing_support::ListDir(dir.Path()))
        if (name != young && name != fifo) MakeOld(dir.File(name));
    MakeOld(dir.File("sub/" + TempName("OUT.BBS")));
    ASSERT_EQ(host::ReplaceWholeFile(dir.File("OUT.BBS"), "new", 3).code, 0);
    std::vector<std::string> expected = kept;
    // Nine names are left: the five kept, the output, the subdirectory, the young file and the
    // FIFO. Both stale names must be missing.
    expected.insert(expected.end(), {"OUT.BBS", "sub", young, fifo});
    // Sorted because the listing is compared entry by entry, in order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(testing_support::ListDir(dir.Path()), expected);
    EXPECT_EQ(testing_support::ListDir(dir.File("sub")).size(), 1u);
}

// The replacement is renamed into place and the directory flushed; a second name of the old
// file keeps the old bytes, as the replaced file is a new one.
TEST(ReplacingFile, AHardLinkToTheOldFileKeepsTheOldBytes) {
    TempDir dir;
    WriteText(dir.File("OUT.BBS"), "old");
    // Two names for one file: had the new bytes been written into the old file, SECOND would read
    // "new" as well.
    ASSERT_EQ(::link(dir.File("OUT.BBS").c_str(), dir.File("SECOND").c_str()), 0);
    ASSERT_EQ(host::ReplaceWholeFile(dir.File("OUT.BBS"), "new", 3).code, 0);
    EXPECT_EQ(testing_support::ReadText(dir.File("OUT.BBS")), "new");
    EXPECT_EQ(testing_support::ReadText(dir.File("SECOND")), "old");
}

}  // namespace
