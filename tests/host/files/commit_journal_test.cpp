// SPDX-License-Identifier: MIT
// The journal of a board's commit: a run killed at any step of the commit (kill -9: no
// handler runs) leaves what its journal records, and the repair puts exactly the old set
// back, two outputs whose names share 250 bytes included; a journal that is not the run's
// own to act on is refused and left alone; a name that only looks like a run's is never
// acted on.
#include "host/files/commit_journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/files/replacement_set.h"
#include "host/files/replacing_file.h"
#include "host/files/temp_names.h"
#include "host/files/trusted_walk.h"
#include "host/system/signals.h"
#include "host/system/system_calls.h"
#include "support/test_support.h"

namespace {

using testing_support::ListDir;
using testing_support::ReadText;
using testing_support::TempDir;
using testing_support::WriteText;

// Kills the process (SIGKILL: nothing of it runs on) at the nth rename, before it is made
// or, with after, once it is made.
class KillAtRename : public host::SystemCalls {
  public:
    KillAtRename(int nth, bool after) : nth_(nth), after_(after) { host::UseSystemCalls(this); }
    ~KillAtRename() override { host::UseSystemCalls(nullptr); }
    int Renameat(int fromDir, const char* from, int toDir, const char* to) override {
        const bool here = ++count_ == nth_;
        if (here && !after_) ::raise(SIGKILL);
        const int done = SystemCalls::Renameat(fromDir, from, toDir, to);
        if (here) ::raise(SIGKILL);
        return done;
    }

  private:
    int nth_, count_ = 0;
    bool after_;
};

// Two outputs whose names share their first 250 bytes, a third in another directory and a
// fourth that the set makes anew.
struct CrashBoard {
    TempDir dir;
    std::string board = dir.File("board"), other = dir.File("other");
    std::string program = dir.File("keelswap");
    const std::string longName = std::string(250, 'L');
    struct Output {
        std::string path, old;  // old "": none before the set
    };
    std::vector<Output> outputs;

    CrashBoard() {
        ::mkdir(board.c_str(), 0755);
        ::mkdir(other.c_str(), 0755);
        outputs = {{board + "/" + longName + "1", "the first long one's old bytes"},
                   {board + "/" + longName + "2", "the second long one's old bytes"},
                   {other + "/CONFIG.BBS", "old config"},
                   {board + "/NEW.BBS", ""}};
        for (const Output& o : outputs)
            if (!o.old.empty()) WriteText(o.path, o.old);
    }
    static std::string NewBytes(const Output& o) { return "new bytes of " + o.path; }

    // The set of new files, each finished, with its journal beside the program; false where
    // one could not be made.
    bool MakeSet(host::ReplacementSet& set) const {
        set.JournalAt(host::JournalPath(program));
        for (const Output& o : outputs) {
            auto file = std::make_unique<host::ReplacingFile>();
            const std::string bytes = NewBytes(o);
            if (file->BeginHostPath(o.path).Failed() || file->Write(bytes.data(), bytes.size()).Failed() ||
                file->Finish().Failed())
                return false;
            set.Add(std::move(file), o.path, "Test");
        }
        return true;
    }

    // In a child: the set of new files put in place, killed at the nth rename.
    int CommitKilledAt(int nth, bool after) const {
        const pid_t child = ::fork();
        if (child == 0) {
            host::ReplacementSet set;
            if (!MakeSet(set)) ::_exit(3);
            KillAtRename kill(nth, after);
            ::_exit(set.Commit().result.Failed() ? 4 : 0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return status;
    }

    // The names in both directories but the temporary files a killed run leaves (the next
    // replacement of their target removes them).
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const std::string& d : {dir.Path(), board, other})
            for (const std::string& name : ListDir(d))
                if (name.size() < 4 || name.substr(name.size() - 4) != ".tmp") names.push_back(name);
        return names;
    }
};

TEST(CommitJournal, AKillAtAnyStepOfTheCommitIsRepairedToExactlyTheOldSet) {
    // Rename 1 is the journal's own; 2 to 5 are the outputs'.
    for (int nth = 1; nth <= 6; ++nth) {
        for (const bool after : {false, true}) {
            if (nth == 6 && after) continue;
            SCOPED_TRACE(testing::Message()
                         << "killed " << (after ? "after" : "before") << " rename " << nth);
            CrashBoard b;
            const int status = b.CommitKilledAt(nth, after);
            if (nth == 6) {  // no sixth rename: the set went in whole
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
                for (const auto& o : b.outputs)
                    EXPECT_EQ(ReadText(o.path), CrashBoard::NewBytes(o));
                EXPECT_FALSE(host::LookForJournal(host::JournalPath(b.program)).present);
                continue;
            }
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
            const std::string journalPath = host::JournalPath(b.program);
            const host::FoundJournal journal = host::LookForJournal(journalPath);
            EXPECT_EQ(journal.present, nth > 1 || after);
            ASSERT_FALSE(journal.refused.Failed()) << journal.refused.note;
            std::vector<std::string> notes;
            if (journal.present) {
                ASSERT_FALSE(host::RepairFromJournal(journalPath, journal, notes).Failed());
                // Done again, it finds nothing left to do.
                std::vector<std::string> again;
                EXPECT_FALSE(host::RepairFromJournal(journalPath, journal, again).Failed());
                EXPECT_TRUE(again.empty());
            }
            const int renamed = std::max(0, nth - 2 + (after ? 1 : 0));
            EXPECT_EQ(notes.size(), static_cast<size_t>(renamed));
            for (const auto& o : b.outputs) {
                if (o.old.empty()) {
                    EXPECT_FALSE(testing_support::PathExists(o.path));
                } else {
                    EXPECT_EQ(ReadText(o.path), o.old) << o.path;
                }
            }
            // No link, no journal: the old set exactly.
            EXPECT_EQ(b.Names(), (std::vector<std::string>{"board", "other", b.longName + "1",
                                                           b.longName + "2", "CONFIG.BBS"}));
        }
    }
}

// Counts the flushes of directories, by each directory's identity.
class CountDirectoryFlushes : public host::SystemCalls {
  public:
    CountDirectoryFlushes() { host::UseSystemCalls(this); }
    ~CountDirectoryFlushes() override { host::UseSystemCalls(nullptr); }
    CountDirectoryFlushes(const CountDirectoryFlushes&) = delete;
    CountDirectoryFlushes& operator=(const CountDirectoryFlushes&) = delete;
    int Fsync(int fd) override {
        struct stat st;
        if (SystemCalls::Fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) ++flushes[{st.st_dev, st.st_ino}];
        return SystemCalls::Fsync(fd);
    }
    std::map<std::pair<dev_t, ino_t>, int> flushes;
};

// After the renames each directory is flushed once, however many of the set's outputs it
// holds: the board's three and the other's one; the journal's directory once, as the journal
// is made.
TEST(CommitJournal, ACommitFlushesEachDirectoryOfItsOutputsOnce) {
    CrashBoard b;
    host::ReplacementSet set;
    ASSERT_TRUE(b.MakeSet(set));
    std::map<std::pair<dev_t, ino_t>, int> flushes;
    {
        CountDirectoryFlushes counting;
        ASSERT_FALSE(set.Commit().result.Failed());
        flushes = counting.flushes;
    }
    for (const auto& o : b.outputs)
        EXPECT_EQ(ReadText(o.path), CrashBoard::NewBytes(o));
    const auto identity = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return std::pair{st.st_dev, st.st_ino};
    };
    const std::map<std::pair<dev_t, ino_t>, int> once = {
        {identity(b.dir.Path()), 1}, {identity(b.board), 1}, {identity(b.other), 1}};
    EXPECT_EQ(flushes, once);
}

// The same whether the directory's longest name is asked at every name or kept for the
// directory (the second name made from what the first kept).
TEST(CommitJournal, CutNamesOfTwoTargetsThatShareALongBeginningDiffer) {
    TempDir dir;
    const struct stat here = [] {
        struct stat st {};
        EXPECT_EQ(::stat(".", &st), 0);
        return st;
    }();
    const std::string shared(250, 'L');
    for (const struct stat* dirSeen : {static_cast<const struct stat*>(nullptr), &here}) {
        SCOPED_TRACE(dirSeen != nullptr ? "kept for the directory" : "asked every time");
        std::string first, second;
        ASSERT_FALSE(host::SiblingName(AT_FDCWD, shared + "1", "old", first, dirSeen).Failed());
        ASSERT_FALSE(host::SiblingName(AT_FDCWD, shared + "2", "old", second, dirSeen).Failed());
        EXPECT_LE(first.size(), 255u);
        EXPECT_TRUE(host::IsSiblingName(AT_FDCWD, first, shared + "1", "old"));
        EXPECT_TRUE(host::IsSiblingName(AT_FDCWD, second, shared + "2", "old"));
        EXPECT_FALSE(host::IsSiblingName(AT_FDCWD, first, shared + "2", "old"));
        EXPECT_FALSE(host::IsSiblingName(AT_FDCWD, second, shared + "1", "old"));
    }
}

// A journal that this run may not act on: 5, its path and its owner named, and the journal
// and every output left as they are.
TEST(CommitJournal, AJournalThatIsNotTheRunsOwnIsRefusedAndLeftAlone) {
    const struct {
        const char* what;
        const char* reason;
        bool needsRoot;
    } cases[] = {
        {"another user's", "is not this run's user's", true},
        {"mode 0644", "has mode 0644, not 0600", false},
        {"a second name", "has 2 names (hard links), not one", false},
        {"a symbolic link", "is a symbolic link", false},
        {"not a journal", "cannot be read as a journal", false},
        {"cut short", "cannot be read as a journal", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0) continue;
        TempDir dir;
        WriteText(dir.File("MESSAGES.RA"), "the boards");
        const std::string journalPath = host::JournalPath(dir.File("keelswap"));
        host::JournalEntry entry;
        entry.directory = dir.Path();
        entry.target = "MESSAGES.RA";
        ASSERT_FALSE(host::WriteJournal(journalPath, {entry}).Failed());
        const std::string text = ReadText(journalPath);
        std::string shown = journalPath;
        const std::string what = c.what;
        if (what == "another user's") {
            ASSERT_EQ(::chown(journalPath.c_str(), 65534, 65534), 0);
        } else if (what == "mode 0644") {
            ASSERT_EQ(::chmod(journalPath.c_str(), 0644), 0);
        } else if (what == "a second name") {
            ASSERT_EQ(::link(journalPath.c_str(), dir.File("elsewhere").c_str()), 0);
        } else if (what == "a symbolic link") {
            ASSERT_EQ(::rename(journalPath.c_str(), dir.File("real").c_str()), 0);
            ASSERT_EQ(::symlink("real", journalPath.c_str()), 0);
        } else if (what == "not a journal") {
            WriteText(journalPath, "MESSAGES.RA.keelswap-0123456789abcdef.old\n");
        } else {
            WriteText(journalPath, text.substr(0, text.size() - 4));
        }
        const auto before = ListDir(dir.Path());
        const host::FoundJournal found = host::LookForJournal(journalPath);
        EXPECT_TRUE(found.present);
        EXPECT_EQ(found.refused.code, 5);
        EXPECT_EQ(found.refused.note.rfind("the commit journal " + journalPath + " of an interrupted run " +
                                               c.reason + "; it belongs to ",
                                           0),
                  0u)
            << found.refused.note;
        const std::string owner = host::UserWords(what == "another user's" ? 65534 : ::geteuid());
        EXPECT_NE(found.refused.note.find("belongs to " + owner), std::string::npos) << found.refused.note;
        EXPECT_EQ(ListDir(dir.Path()), before);
        EXPECT_EQ(ReadText(dir.File("MESSAGES.RA")), "the boards");
    }
}

// Names that look like a run's, with no journal that records them, are nobody's to act on:
// a commit neither puts them back nor removes them, and no journal is left.
TEST(CommitJournal, SiblingNamesThatNoJournalRecordsAreLeftAlone) {
    TempDir dir;
    WriteText(dir.File("MESSAGES.RA"), "old boards");
    const std::vector<std::string> planted = {"MESSAGES.RA.keelswap-0123456789abcdef.old",
                                              "MESSAGES.RA.keelswap-0123456789abcdef.bak"};
    for (const std::string& name : planted)
        WriteText(dir.File(name), "planted");
    const std::string journalPath = host::JournalPath(dir.File("keelswap"));
    EXPECT_FALSE(host::LookForJournal(journalPath).present);
    host::ReplacementSet set;
    set.JournalAt(journalPath);
    auto file = std::make_unique<host::ReplacingFile>();
    ASSERT_FALSE(file->BeginHostPath(dir.File("MESSAGES.RA")).Failed());
    ASSERT_FALSE(file->Write("new boards", 10).Failed());
    ASSERT_FALSE(file->Finish().Failed());
    set.Add(std::move(file), "MESSAGES.RA", "Test");
    ASSERT_FALSE(set.Commit(true).result.Failed());
    EXPECT_EQ(ReadText(dir.File("MESSAGES.RA")), "new boards");
    for (const std::string& name : planted)
        EXPECT_EQ(ReadText(dir.File(name)), "planted");
    EXPECT_FALSE(host::LookForJournal(journalPath).present);
}

// An output that is neither the interrupted run's old nor its new file (another put it
// there since) is left as it is, and so is the link to the old file; the run says so.
TEST(CommitJournal, AnOutputChangedSinceTheCrashIsLeftAsItIsAndNamed) {
    CrashBoard b;
    const int status = b.CommitKilledAt(3, false);  // after the first output's rename
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    const std::string first = b.outputs[0].path;
    WriteText(b.board + "/third", "a third file");
    ASSERT_EQ(::rename((b.board + "/third").c_str(), first.c_str()), 0);
    const std::string journalPath = host::JournalPath(b.program);
    std::vector<std::string> notes;
    ASSERT_FALSE(host::RepairFromJournal(journalPath, host::LookForJournal(journalPath), notes).Failed());
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(
        notes[0].rfind("an earlier run was interrupted between its renames; " + first +
                           " is left as it is: it is neither the old nor the new file of that run, and the "
                           "old file stays as " +
                           b.board + "/",
                       0),
        0u)
        << notes[0];
    EXPECT_EQ(ReadText(first), "a third file");
    EXPECT_FALSE(testing_support::PathExists(journalPath));
}

// The repair goes on from a directory the run has reached already where its identity is the
// one the journal records, whatever its path is now, and walks to the others: the directory
// moved away after the crash is repaired where the run reached it, and one made in its place
// is not acted on, reached or not.
TEST(CommitJournal, TheRepairGoesOnFromAReachedDirectoryOnlyOfTheRecordedIdentity) {
    enum class Reached { Nothing, TheMovedOne, TheOneInItsPlace };
    for (const Reached reached : {Reached::Nothing, Reached::TheMovedOne, Reached::TheOneInItsPlace}) {
        SCOPED_TRACE(static_cast<int>(reached));
        CrashBoard b;
        const int status = b.CommitKilledAt(5, false);  // three outputs renamed, NEW.BBS not
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        const std::string moved = b.dir.File("moved");
        ASSERT_EQ(::rename(b.board.c_str(), moved.c_str()), 0);
        ASSERT_EQ(::mkdir(b.board.c_str(), 0755), 0);
        host::SharedWalks walks;
        if (reached != Reached::Nothing) {
            // As the lock's walk to an output's directory reaches it.
            host::FilePlace place;
            const std::string output = (reached == Reached::TheMovedOne ? moved : b.board) + "/Out.Bbs";
            ASSERT_EQ(host::WalkToPlace(output, host::PathStyle::Dos, "lock", place).code, 0);
        }
        const std::string journalPath = host::JournalPath(b.program);
        std::vector<std::string> notes;
        ASSERT_FALSE(host::RepairFromJournal(journalPath, host::LookForJournal(journalPath), notes).Failed());
        // CONFIG.BBS, in the directory that stayed, is put back in every case.
        EXPECT_EQ(ReadText(b.outputs[2].path), b.outputs[2].old);
        const bool repaired = reached == Reached::TheMovedOne;
        for (size_t i : {0u, 1u}) {
            const std::string inMoved = moved + "/" + b.longName + std::to_string(i + 1);
            EXPECT_EQ(ReadText(inMoved), repaired ? b.outputs[i].old : CrashBoard::NewBytes(b.outputs[i]));
        }
        size_t leftAlone = 0;
        for (const std::string& note : notes)
            leftAlone +=
                note.find("its directory is not the one that run's journal recorded") != std::string::npos;
        EXPECT_EQ(leftAlone, repaired ? 0u : 3u) << testing::PrintToString(notes);
        EXPECT_EQ(ListDir(b.board), std::vector<std::string>{});
    }
}

// The temporary files of as many outputs as a run has: a terminating signal removes all.
TEST(CommitJournal, ASignalRemovesEveryPendingTemporaryFileHoweverMany) {
    TempDir dir;
    const std::vector<std::string> names = {"A.BBS", "B.BBS", "C.BBS", "D.BBS", "E.BBS", "F.BBS"};
    for (const std::string& name : names)
        WriteText(dir.File(name), "old");
    const pid_t child = ::fork();
    if (child == 0) {
        host::RemoveTempFilesOnTerminatingSignals();
        std::vector<std::unique_ptr<host::ReplacingFile>> files;
        for (const std::string& name : names) {
            files.push_back(std::make_unique<host::ReplacingFile>());
            if (files.back()->BeginHostPath(dir.File(name)).Failed()) ::_exit(3);
        }
        if (host::PendingTempFileCount() != names.size()) ::_exit(4);
        ::raise(SIGTERM);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(ListDir(dir.Path()), names);
}

}  // namespace
