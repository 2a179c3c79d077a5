// SPDX-License-Identifier: MIT
// How often a run reaches each of its files, counted through the table of system calls: the
// table of docs/layout.md ("How a run reaches its files"), held here. A run that walks a file
// once more, or looks at, opens or locks it once more, changes a count.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "convert/output_run.h"
#include "host/system/system_calls.h"
#include "support/system_faults.h"
#include "support/test_support.h"

namespace {

struct Reached {
    int walked = 0;  // walks that end at the name: their look at it (fstatat) from a directory they opened,
                     // or the run's first look at it, from a directory an earlier walk reached
    int looked = 0;  // every other fstatat of the name
    int opened = 0;  // openat of the name to read or write it (not a step of a walk)
    int locked = 0;  // flock of a descriptor opened at the name
    bool operator==(const Reached&) const = default;
};

[[maybe_unused]] void PrintTo(const Reached& r, std::ostream* os) {
    *os << "walked " << r.walked << ", looked " << r.looked << ", opened " << r.opened << ", locked "
        << r.locked;
}

// Passes every call on and counts, by the name it was made at, the calls of the run's files.
// A directory that a walk opens (O_PATH) is fresh until its first look: that look is the walk's
// step to the next name, or at the end its look at the final name. A walk that begins in a
// directory that an earlier walk of the run reached opens none: its look is the first at the
// name; a later use of the place it found looks again, from the same directory.
class FileReach : public host::SystemCalls {
  public:
    FileReach() { host::UseSystemCalls(this); }
    ~FileReach() override { host::UseSystemCalls(nullptr); }
    FileReach(const FileReach&) = delete;
    FileReach& operator=(const FileReach&) = delete;

    int Fstatat(int dirFd, const char* name, struct stat* st, int flags) override {
        const bool first = lookedAt_.insert(name).second;
        Reached& reached = counts[name];
        ++(fresh_.erase(dirFd) > 0 || first ? reached.walked : reached.looked);
        return SystemCalls::Fstatat(dirFd, name, st, flags);
    }
    int Openat(int dirFd, const char* name, int flags, mode_t mode) override {
        const int fd = SystemCalls::Openat(dirFd, name, flags, mode);
        if ((flags & O_PATH) != 0 && fd >= 0) fresh_.insert(fd);
        if ((flags & O_PATH) == 0 && std::string(name) != ".") {
            ++counts[name].opened;
            if (fd >= 0) names_[fd] = name;
        }
        return fd;
    }
    int Flock(int fd, int operation) override {
        if ((operation & LOCK_UN) == 0) {
            const auto it = names_.find(fd);
            ++counts[it == names_.end() ? "(a new file without a name)" : it->second].locked;
        }
        return SystemCalls::Flock(fd, operation);
    }
    int Close(int fd) override {
        names_.erase(fd);
        fresh_.erase(fd);
        return SystemCalls::Close(fd);
    }

    std::map<std::string, Reached> counts;

  private:
    std::map<int, std::string> names_;
    std::set<int> fresh_;
    std::set<std::string> lookedAt_;
};

TEST(FileReach, ARunAtOneAreaWithAllFourOutputsReachesEachFileAsTheTableSays) {
    output_test::OutputRun run(output_test::MessagesRa | output_test::ConfigBbs | output_test::FolderSys |
                               output_test::AreasBbs);
    run.programFile = run.File("keelswap");
    testing_support::WriteText(run.programFile, "the program");
    run.WriteAreas({output_test::MakeArea({1, "ECHO.ONE"})});
    ASSERT_EQ(run.Run(), 0);  // the first run makes every output
    std::map<std::string, Reached> counts;
    {
        FileReach reach;
        ASSERT_EQ(run.Run(), 0);  // the second finds them all there
        counts = reach.counts;
    }
    // The directories on the way to the files are not counted.
    for (std::string dir = run.Dir(); dir.size() > 1; dir = dir.substr(0, dir.rfind('/')))
        counts.erase(dir.substr(dir.rfind('/') + 1));
    const std::map<std::string, Reached> expected = {
        {"IMAIL.AR", {1, 2, 1, 1}},
        {"IMAIL.CF", {1, 0, 0, 0}},
        {".keelswap.lock", {1, 0, 1, 1}},
        {"MESSAGES.RA", {1, 2, 1, 0}},
        {"CONFIG.BBS", {1, 2, 1, 0}},
        {"FOLDER.SYS", {1, 2, 1, 0}},
        {"AREAS.BBS", {1, 1, 1, 0}},
        {"keelswap", {1, 0, 0, 0}},
        {"keelswap.lock", {1, 0, 1, 1}},
        {"keelswap.journal", {1, 2, 0, 0}},
        // The new outputs' temporary files, locked before they have a name, and the journal's.
        {"(a new file without a name)", {0, 0, 0, 5}},
    };
    EXPECT_EQ(counts, expected);
}

// The tags' second look opens IMAIL.AR once more, only where two tags are equal but for case:
// the same tag twice is told apart from twins without it.
TEST(FileReach, IMailArIsReadAgainOnlyForTagsEqualButForCase) {
    const auto opensOfImailAr = [](const std::vector<std::string>& tags) {
        output_test::OutputRun run(output_test::AreasBbs);
        std::vector<convert::ImailArea> areas;
        for (size_t i = 0; i < tags.size(); ++i)
            areas.push_back(output_test::MakeArea({static_cast<int>(i + 1), tags[i]}));
        run.WriteAreas(areas);
        FileReach reach;
        EXPECT_EQ(run.Run(), 0);
        return reach.counts["IMAIL.AR"].opened;
    };
    const int once = opensOfImailAr({"ECHO.ONE", "ECHO.TWO", "ECHO.THREE"});
    const struct Case {
        const char* what;
        std::vector<std::string> tags;
        bool readAgain;
    } cases[] = {
        {"the same tag twice", {"ECHO.ONE", "ECHO.TWO", "ECHO.ONE"}, false},
        {"the same tag three times", {"ECHO.ONE", "ECHO.ONE", "ECHO.ONE"}, false},
        {"twins", {"ECHO.ONE", "ECHO.TWO", "echo.one"}, true},
        {"twins and the same tag twice", {"Echo.One", "ECHO.ONE", "Echo.One"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(opensOfImailAr(c.tags), once + (c.readAgain ? 1 : 0));
    }
}

// The calls that a 1-area run with all four outputs makes itself through the table, its
// program file beside the outputs, counted by kind (the clock's reads not among them), for a
// board at the test's directory and at one and two directories below it.
struct RunCalls {
    int depth = 0;  // the board's directories below /
    int total = 0;
    std::string byKind;  // "openat 12, fstatat 30, ..." for a message
};

RunCalls CountARun(const std::string& below) {
    using testing_support::Call;
    output_test::OutputRun run(output_test::MessagesRa | output_test::ConfigBbs | output_test::FolderSys |
                               output_test::AreasBbs);
    std::string board = run.Dir();
    for (size_t at = 0; at < below.size();) {
        const size_t end = below.find('/', at);
        board += "/" + below.substr(at, end - at);
        EXPECT_EQ(::mkdir(board.c_str(), 0755), 0) << board;
        at = end == std::string::npos ? below.size() : end + 1;
    }
    const auto place = [&](config::CountedString<config::PathCapacity>& field, const char* name) {
        field = {};
        field.Set(board + "/" + name);
    };
    place(run.settings.ImailArPath, "IMAIL.AR");
    place(run.settings.MessagesRaPath, "MESSAGES.RA");
    place(run.settings.ConfigBbsPath, "CONFIG.BBS");
    place(run.settings.FolderSysPath, "FOLDER.SYS");
    place(run.settings.AreasBbsPath, "AREAS.BBS");
    run.programFile = board + "/keelswap";
    testing_support::WriteText(run.programFile, "the program");
    run.WriteAreas({output_test::MakeArea({1, "ECHO.ONE"})});
    EXPECT_EQ(::rename(run.File("IMAIL.AR").c_str(), (board + "/IMAIL.AR").c_str()), 0);
    EXPECT_EQ(run.Run(), 0);  // the first run makes every output
    RunCalls calls;
    calls.depth = static_cast<int>(std::count(board.begin(), board.end(), '/'));
    testing_support::FaultySystem counting({Call::Clock, 1, 0});  // the clock cannot fail: counts only
    EXPECT_EQ(run.Run(), 0);
    for (size_t kind = 0; kind < testing_support::CallKinds; ++kind) {
        const auto call = static_cast<Call>(kind);
        // How many getdents64 calls a listing takes depends on how full the directory is (the
        // test's temporary directory among them), not on the run: the listings are counted by
        // their openat.
        if (call == Call::Clock || call == Call::Getdents || counting.Count(call) == 0) continue;
        calls.total += counting.Count(call);
        calls.byKind += (calls.byKind.empty() ? "" : ", ") +
                        (testing::Message() << call << " " << counting.Count(call)).GetString();
    }
    return calls;
}

// The run's fixed cost: what it calls for one area is bounded, and each directory deeper adds a
// few calls, not a walk of every file's path again.
TEST(FileReach, ARunAtOneAreaMakesABoundedNumberOfCallsAndFewMoreADirectoryDeeper) {
    // The run's own calls through the table (strace counts the loader's, the memory's and the
    // signals' besides), for a board right below / and for each directory more.
    constexpr int MostCallsBelowTheRoot = 127;
    constexpr int MostMoreADirectoryDeeper = 5;
    for (const char* below : {"", "board", "bbs/board"}) {
        SCOPED_TRACE(below);
        const RunCalls calls = CountARun(below);
        EXPECT_LE(calls.total, MostCallsBelowTheRoot + MostMoreADirectoryDeeper * (calls.depth - 1))
            << calls.byKind;
    }
}

}  // namespace
